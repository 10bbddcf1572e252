#pragma once
// Keyboard and game-controller use of the UI: which control has the focus, how the
// arrows, Tab and the D-pad move it, which control Enter presses, which control Escape
// presses to back out of what is open, and the desktop's wording of touch prompts.
// Only decisions live here; the desktop turns keys into these calls and presses the
// controls the way a pointer does.
//
// A control can take the focus when a person could press it now: an interactable Button
// or a control of its own (hold-to-fill, touch control) whose centre is not covered by
// another raycast target. Tab goes through them in reading order (rows top to bottom,
// left to right within a row); an arrow goes to the nearest control whose centre lies
// that way, preferring ones straight ahead.

#include <string>
#include <vector>

#include "app/desktop/UiLayout.h"
#include "engine/core/Ref.h"

namespace desk {

struct Focusable {
    eng::GameObject* control = nullptr;
    eng::Rect rect;  // window pixels
};

// The controls that can take the focus now, in reading order.
std::vector<Focusable> focusables(const std::vector<UiItem>& items);

enum class NavMove { Next, Previous, Left, Right, Up, Down };

class FocusNav {
public:
    // The focused control, if it can still take the focus in `items`.
    eng::GameObject* focused(const std::vector<UiItem>& items) const;
    // Its rectangle, for the focus ring; false when no ring is to be drawn.
    bool ring(const std::vector<UiItem>& items, eng::Rect& out) const;
    // Moves the focus (the first control when none has it) and shows the ring.
    void move(const std::vector<UiItem>& items, NavMove m);
    // What Enter presses: the focused control; with none focused, the screen's only
    // control, else nothing (the first control takes the focus instead).
    eng::GameObject* pressTarget(const std::vector<UiItem>& items);
    // The pointer was used: the ring hides until the next navigation key.
    void hideRing() { ring_ = false; }
    void clear() {
        focus_ = {};
        ring_ = false;
    }

private:
    eng::Ref<eng::GameObject> focus_;
    bool ring_ = false;
};

// The control Escape presses: the topmost close or back control of an open panel (a
// button that hides one of its own ancestors, or one that resumes, closes or declines),
// else the level's pause control; null when nothing is open and there is no pause.
eng::GameObject* backControl(const std::vector<UiItem>& items);

// True for a button whose click pays a video reward without asking the host for a video:
// the desktop shows a video screen first and clicks it only when the video was watched.
bool paysUnwatchedVideo(const eng::Button& b);

// The desktop's wording of a touch prompt ("Tap to continue" reads "Press Enter or click
// to continue"); other texts come back as they are.
const std::string& desktopPrompt(const std::string& text);

}  // namespace desk
