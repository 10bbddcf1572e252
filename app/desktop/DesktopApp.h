#pragma once
// The desktop game: the front end (FrontEnd) in one SDL window with an OpenGL 3.3 core
// context, fed by SDL's keyboard, mouse, touch and game controller events and heard through
// an SDL audio device. Everything the game does on screen is the front end's; this is only
// the window.
//
// Window behaviour: resizable; F11 or Alt+Enter toggles fullscreen; vsync on by default
// with an optional frame-rate cap. Losing focus holds the game; closing the window ends
// the loop; the stores are saved and closed before the window goes.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/desktop/FrontEnd.h"

namespace desk {

class DesktopApp : public FrontEnd {
public:
    explicit DesktopApp(DesktopOptions o);
    ~DesktopApp() override;

    // The data folder's lock, then window, GL, audio, and the front end's boot.
    bool boot(std::string& error);
    // One frame, then the wait of --fps-cap; false once the game should end.
    bool step();
    int run();
    void shutdown() override;

    SDL_Window* window() const { return window_; }
    const char* videoDriver() const override;
    // Runs one frame and keeps its finished picture; writes a PNG when `pngPath` is not empty.
    Capture capture(const std::string& pngPath = {});
    static bool writePng(const Capture& c, const std::string& path);

protected:
    void pollEvents() override;
    void present() override;
    void toggleFullscreen() override;
    void confinePointer(bool confine) override;
    void keepAlive() override;

private:
    void handle(const SDL_Event& e);
    void openAudio();
    static void audioCallback(void* self, uint8_t* stream, int len);

    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    uint32_t audioDevice_ = 0;
    ToneOutput* tone_ = nullptr;
    std::vector<SDL_GameController*> pads_;
    bool sdl_ = false, fullscreen_ = false;
};

}  // namespace desk
