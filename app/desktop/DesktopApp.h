#pragma once
// The desktop game: one SDL window with an OpenGL 3.3 core context, the engine's world
// loaded from content/, drawn every frame (world, UI, GUI pass, the desktop's own screens)
// and fed by keyboard, mouse, game controllers and the on-screen pad.
//
// Window behaviour: resizable; F11 or Alt+Enter toggles fullscreen; vsync on by default
// with an optional frame-rate cap. Losing focus holds the game (no frames run) and saves
// the stores and the level journal; advert screens of the simulated host hold it the same
// way, and so do a resumed mission until the player goes on and the failure panel's replay
// while it plays. The main menu's quit (guimenu::onQuit) and closing the window end the
// loop; the stores and the journal are saved and closed on the way out.
//
// Keys and controllers work the UI too: Tab and Shift+Tab (and, where nothing is being
// played, the arrows and the D-pad) move a visible focus ring, Enter (and there Space or A)
// presses the focused control, Escape (or Start) backs out of the open panel or pauses the
// level. The scene's touch controls show only after a touch, F2 or --touch-controls.

#include <SDL.h>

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

namespace eng {
class DataLock;
}

namespace desk {

class WorldRenderer;
class UiPass;
class SdlAudioOut;

struct FrameTimes {
    std::vector<float> work;  // ms per frame: events, game frame, drawing, swap
    std::vector<float> game;  // ms in World::frame
    std::vector<float> draw;  // ms handing the world and the UI to GL
    std::vector<float> swap;  // ms presenting (a software rasteriser finishes the frame here)
};

struct Capture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;        // top row first
    uint32_t at(int x, int y) const;  // 0xRRGGBB
};

class DesktopApp {
public:
    explicit DesktopApp(DesktopOptions o);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Window, GL, renderers, audio, stores, content and the first scene.
    bool boot(std::string& error);
    // One frame; false once the game should end.
    bool step();
    int run();
    void shutdown();

    void requestQuit() { quit_ = true; }
    bool quitting() const { return quit_; }

    // The level journal (app/headless/LevelJournal.h): everything the player does reaches the
    // game through an input feed whose recording the journal keeps, so a mission the game
    // was killed in can be resumed on its last frame, and a death watched again.
    const prowl::headless::JournalRecorder* journal() const { return journal_.get(); }
    int64_t gameFrames() const { return gameFrames_; }
    // Built again from the journal and held on the frame it ends on, until a key or a click.
    bool heldAfterResume() const { return heldAfterResume_; }
    // The failure panel's "Watch": offered while the panel shows and the journal holds the
    // death; the replay shows the last seconds before it from the follow camera.
    bool watchOffered() const;
    eng::Rect watchButton() const;
    bool replaying() const { return replay_ != nullptr; }
    const prowl::headless::DeathReplay* replay() const { return replay_.get(); }

    // For tests and tools.
    eng::World& world() { return *world_; }
    SDL_Window* window() const { return window_; }
    const char* videoDriver() const;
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
    // Runs one frame and keeps its finished picture; writes a PNG when `pngPath` is not empty.
    Capture capture(const std::string& pngPath = {});
    static bool writePng(const Capture& c, const std::string& path);
    std::string statsJson() const;
    std::string uiJson() const;

private:
    void handle(const SDL_Event& e);
    void pointerDown(uint8_t button, eng::Vec2 p);
    void pointerUp(uint8_t button, eng::Vec2 p);
    void pointerMove(eng::Vec2 p, eng::Vec2 delta);
    // A control held by the pointer or a key: pressed, then released (clicked when the
    // release is on the same button).
    void pressControl(eng::GameObject& control);
    void releaseControl(bool click);
    // A click as the player meant it: a reward button named for a video gets its video first.
    void clickButton(eng::Button& b);
    // Escape / Start: closes what is on top, or presses the back control (see backControl).
    void back();
    // Enter / Space / A down and up on the UI.
    void uiPressKey(int key, bool down);
    void setFocus(bool focused);
    void toggleFullscreen();
    void draw();
    bool bootContent(std::string& error);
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
    // One picture of a long job (a resume, a replay being prepared), events read on the way.
    void showProgress(const std::string& title, double fraction);

    DesktopOptions opt_;
    // Held from boot until the stores are closed: one game per data folder.
    std::unique_ptr<eng::DataLock> dataLock_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<eng::World> world_;
    std::unique_ptr<WorldRenderer> renderer_;
    std::unique_ptr<UiPass> uiPass_;
    std::unique_ptr<SdlAudioOut> audio_;
    InputMapper input_;
    HostOverlay overlay_;
    TouchPad pad_;
    CanvasFit fit_;
    std::vector<UiItem> ui_;
    eng::Ref<eng::GameObject> pressedUi_;
    FocusNav nav_;
    FightView fight_;
    int uiKey_ = 0;  // the key or controller button holding a UI control (0: none)
    bool touchControls_ = false;
    bool pressedWorld_ = false;
    eng::Vec2 pointer_{-1, -1};
    std::vector<SDL_GameController*> pads_;
    int drawW_ = 0, drawH_ = 0;
    bool quit_ = false, focusLost_ = false, help_ = false, booted_ = false, fullscreen_ = false;
    bool captureNext_ = false;
    Capture captured_;
    uint64_t lastTick_ = 0;
    int64_t frames_ = 0;
    FrameTimes times_;
    int sceneId_ = -1;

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
    uint64_t lastProgress_ = 0;
    std::string notice_;
    double noticeUntil_ = 0;
    std::optional<ViewPose> pathView_;  // this frame's view on --camera-path
    prowl::cli::RunLogs logs_;          // --log and --host-log; last, so it closes while the world is there
};

}  // namespace desk
