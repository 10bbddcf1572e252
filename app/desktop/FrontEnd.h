#pragma once
// The game as a player sees and works it, with no window system in it: boot (the data
// folder's lock, the stores, the simulated host with its advert screens, the content and the
// first scene), the frame (the game at the real frame time, then the world, the fight view,
// the UI, the GUI pass and the front end's own screens, drawn through the shared GL layer),
// pointer, finger, key and controller routing to the UI, the touch controls, the on-screen
// pad and the input mapper, keyboard focus, help, and the game's sound mixed into a buffer.
//
// A window layer derives from it. It opens a window with a GL context (OpenGL 3.3 core on
// the desktop, WebGL2 in a browser), translates its events into the calls below in
// InputMapper's vocabulary with positions in drawable pixels, says how large the drawable
// is, feeds its sound device from the ToneOutput it asks for, and presents each frame.
// DesktopApp is the SDL one; app/web/GameModule.cpp is the browser's.
//
// Pointers: the mouse, and any number of fingers at once, each with an id of its own. A
// left press goes, in this order, to the advert screen (only its close button), the help
// (any press closes it), the on-screen pad, the topmost UI control under it, else the world:
// the mouse's left button attacks there and its right button looks around; a finger on the
// world looks around as it moves. A finger holding one of the scene's touch controls that
// slides onto another holds that one instead, so the arrows work as a stick.
//
// Keys and controllers work the UI too: Tab and Shift+Tab (and, where nothing is being
// played, the arrows and the D-pad) move a visible focus ring, Enter (and there Space or A)
// presses the focused control, Escape (or Start) backs out of the open panel or pauses the
// level. The scene's touch controls show only after a touch, F2 or --touch-controls.
// Losing focus holds the game (no frames run) and saves the stores and the level journal;
// advert screens hold it the same way, and so do a resumed mission until the player goes on
// and the failure panel's replay while it plays. The main menu's quit ends the loop.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/RunLogs.h"
#include "app/desktop/CameraPath.h"
#include "app/desktop/DesktopOptions.h"
#include "app/desktop/FightView.h"
#include "app/desktop/FocusNav.h"
#include "app/desktop/HostOverlay.h"
#include "app/desktop/InputMapper.h"
#include "app/desktop/TouchPad.h"
#include "app/desktop/UiLayout.h"
#include "app/headless/InputScript.h"
#include "app/headless/JournalReplay.h"
#include "app/headless/LevelJournal.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/host/SimulatedHost.h"

namespace eng {
class DataLock;
}

namespace desk {

class WorldRenderer;
class UiPass;
class ToneOutput;

struct FrameTimes {
    std::vector<float> work;  // ms per frame: events, game frame, drawing, presenting
    std::vector<float> game;  // ms in World::frame
    std::vector<float> draw;  // ms handing the world and the UI to GL
    std::vector<float> swap;  // ms presenting (a software rasteriser finishes the frame here)
};

struct Capture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;        // top row first
    uint32_t at(int x, int y) const;  // 0xRRGGBB
};

enum class PointerKind { Mouse, Touch };

class FrontEnd {
public:
    // Pointer ids: the mouse's; fingers bring the window system's own (0 or more).
    static constexpr int64_t kMouse = -1;

    explicit FrontEnd(DesktopOptions o);
    virtual ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // One frame: the window's events, the game, the picture; false once the game should end.
    bool step();
    // The world gone, the stores saved and closed, the data folder let go, the GL objects
    // freed (while the context is still current). The window layer's own follow.
    virtual void shutdown();

    void requestQuit() { quit_ = true; }
    bool quitting() const { return quit_; }

    // --- input from the window layer (positions in drawable pixels) --------------------
    void key(const KeyEvent& e);
    void controllerButton(int controller, PadButton b, bool down);
    void controllerAxis(PadAxis a, float value);
    void pointerDown(int64_t pointer, PointerKind kind, PointerButton b, eng::Vec2 p);
    void pointerUp(int64_t pointer, PointerButton b, eng::Vec2 p);
    void pointerMove(int64_t pointer, eng::Vec2 p, eng::Vec2 delta);
    // A finger the system took over (a gesture, a call): let go of what it held, no click.
    void pointerCancel(int64_t pointer);
    void wheel(float notches);
    void setFocus(bool focused);

    // The game's sound at the device's rate, for the window layer to pull mixes from; null
    // with --no-audio. Asked for once the device is there (later asks get the same one).
    ToneOutput* startAudio(int sampleRate);
    ToneOutput* audio() const { return audio_.get(); }

    // The level journal (app/headless/LevelJournal.h): everything the player does reaches the
    // game through an input feed whose recording the journal keeps, so a mission the game
    // was killed in can be resumed on its last frame, and a death watched again.
    const prowl::headless::JournalRecorder* journal() const { return journal_.get(); }
    int64_t gameFrames() const { return gameFrames_; }
    // Built again from the journal and held on the frame it ends on, until a key, a click or
    // a touch.
    bool heldAfterResume() const { return heldAfterResume_; }
    // The failure panel's "Watch": offered while the panel shows and the journal holds the
    // death; the replay shows the last seconds before it from the follow camera.
    bool watchOffered() const;
    eng::Rect watchButton() const;
    bool replaying() const { return replay_ != nullptr; }
    const prowl::headless::DeathReplay* replay() const { return replay_.get(); }
    // An input script's event played through the input feed before the next frame, as a
    // recording plays it, so the journal holds it too (test hooks and tools). False with
    // `error` set when it cannot be carried out.
    bool feedEvent(const prowl::headless::InputEvent& e, std::string& error);

    // --- for window layers, tests and tools ------------------------------------------------
    eng::World& world() { return *world_; }
    const DesktopOptions& options() const { return opt_; }
    virtual const char* videoDriver() const { return ""; }
    int drawableWidth() const { return drawW_; }
    int drawableHeight() const { return drawH_; }
    const CanvasFit& canvasFit() const { return fit_; }
    const std::vector<UiItem>& uiItems() const { return ui_; }
    const WorldRenderer& renderer() const { return *renderer_; }
    HostOverlay& overlay() { return overlay_; }
    TouchPad& pad() { return pad_; }
    bool paused() const { return focusLost_; }
    bool helpShown() const { return help_; }
    bool touchControls() const { return touchControls_; }
    const FocusNav& focus() const { return nav_; }
    const FightView& fight() const { return fight_; }
    // Nothing is being played: no animal has the "Player" tag, or the game's time stands.
    // Arrows, Space and the controller's A then work the UI instead of the animal.
    bool menuMode() const;
    const FrameTimes& frameTimes() const { return times_; }
    int64_t frames() const { return frames_; }
    // The next frame's finished picture is kept (captured()).
    void captureNextFrame() { captureNext_ = true; }
    const Capture& captured() const { return captured_; }
    std::string statsJson() const;
    std::string uiJson() const;

protected:
    // Before any window opens: one game per data folder.
    bool lockData(std::string& error);
    // With the GL context current: renderers, stores, host, content and the first scene.
    bool start(std::string& error);
    void setDrawableSize(int width, int height);

    // The window layer's part of a frame: deliver what happened since the last one (and the
    // drawable size), and show the drawn picture.
    virtual void pollEvents() {}
    virtual void present() {}
    virtual void toggleFullscreen() {}
    // The game locked the cursor: keep the pointer inside the window (it stays free).
    virtual void confinePointer(bool confine) { (void)confine; }
    // In the middle of a long job (a resume, a replay being prepared): keep the window
    // system answering and the drawable size current, delivering no events.
    virtual void keepAlive() {}

private:
    // What a pointer, a finger or a key holds down.
    struct Press {
        enum class On { Pad, Control, World, Look };
        int64_t pointer = kMouse;
        On on = On::World;
        int pad = -1;                       // Pad: the control's index
        eng::Ref<eng::GameObject> control;  // Control: the UI control it holds
        bool finger = false;
    };
    // The pseudo pointer of a key or controller button holding a UI control.
    static constexpr int64_t kKeyPointer = -2;

    Press* pressOf(int64_t pointer);
    bool controlHeld() const;
    // A control held by a pointer or a key: pressed (its pointer-down runs unless another
    // holds it already), then released (its pointer-up once the last holder lets go, and a
    // click when asked for).
    void pressControl(int64_t pointer, bool finger, eng::GameObject& control);
    void releaseControl(int64_t pointer, bool click);
    void release(const Press& p);
    void releaseAll();
    // A click as the player meant it: a reward button named for a video gets its video first.
    void clickButton(eng::Button& b);
    // Escape / Start: closes what is on top, or presses the back control (see backControl).
    void back();
    // Enter / Space / A down and up on the UI; `slot` tells the keys and buttons apart.
    void uiPressKey(int slot, bool down);
    void draw();
    bool bootContent(std::string& error);
    // A press while a replay plays or a resumed mission is held: it ends the replay (Escape
    // or a pointer) or lets the mission go on, and reaches nothing else. True when taken.
    bool pressTakenByHold(bool endsReplay);
    // The journal: offered or resumed at boot, carried on by the main menu's button.
    void openJournal();
    void resumeJournal();
    void replaceWorld();
    void installHooks();
    void installHost(const eng::SimulatedHost::Config& config);
    void afterGameFrame();
    void startReplay();
    void stopReplay();
    void replayStep(float real);
    void notice(const std::string& text, double seconds);
    // One picture of a long job, drawn and presented on the way.
    void showProgress(const std::string& title, double fraction);

    DesktopOptions opt_;
    // Held from boot until the stores are closed: one game per data folder.
    std::unique_ptr<eng::DataLock> dataLock_;
    std::unique_ptr<eng::World> world_;
    std::unique_ptr<WorldRenderer> renderer_;
    std::unique_ptr<UiPass> uiPass_;
    std::unique_ptr<ToneOutput> audio_;
    InputMapper input_;
    HostOverlay overlay_;
    TouchPad pad_;
    CanvasFit fit_;
    std::vector<UiItem> ui_;
    std::vector<Press> presses_;
    FocusNav nav_;
    FightView fight_;
    int uiKey_ = 0;  // the key or controller button holding a UI control (0: none)
    bool touchControls_ = false;
    eng::Vec2 pointer_{-1, -1};  // the mouse
    int drawW_ = 0, drawH_ = 0;
    bool quit_ = false, focusLost_ = false, help_ = false, booted_ = false, storesOpen_ = false;
    bool captureNext_ = false;
    Capture captured_;
    std::chrono::steady_clock::time_point lastTick_;
    int64_t frames_ = 0;
    FrameTimes times_;
    int sceneId_ = -1;
    std::optional<ViewPose> pathView_;  // this frame's view on --camera-path

    std::unique_ptr<prowl::headless::InputFeed> feed_;
    std::ostringstream fed_;  // what the feed recorded since the last game frame
    std::unique_ptr<prowl::headless::JournalRecorder> journal_;
    std::filesystem::path journalFile_;
    std::string contentVersion_;
    uint64_t seed_ = 0;
    int64_t gameFrames_ = 0;
    bool resumeAsked_ = false;
    bool heldAfterResume_ = false;
    prowl::headless::DeathWatch death_;
    std::unique_ptr<prowl::headless::DeathReplay> replay_;
    float replayClock_ = 0;
    std::chrono::steady_clock::time_point lastProgress_;
    std::string notice_;
    double noticeUntil_ = 0;
    prowl::cli::RunLogs logs_;  // --log and --host-log; last, so it closes while the world is there
};

}  // namespace desk
