#include "app/desktop/UiPass.h"

#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/desktop/InputMapper.h"
#include "engine/ui/UI.h"

namespace desk {

namespace {

constexpr float kBaseFontPixels = 40.f;
const char* kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"};

ImU32 col(eng::Color c, float alphaScale = 1) {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alphaScale));
}

eng::Color mul(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
eng::Color brighten(eng::Color c, float k) {
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}

ImVec2 v2(float x, float y) { return ImVec2(x, y); }

}  // namespace

bool UiPass::init(SDL_Window* window, void* glContext, std::string& error) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    for (const char* f : kFontFiles) {
        std::error_code ec;
        if (std::filesystem::exists(f, ec)) {
            font_ = io.Fonts->AddFontFromFileTTF(f, kBaseFontPixels);
            if (font_) break;
        }
    }
    if (!font_) font_ = io.Fonts->AddFontDefault();
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init("#version 330")) {
        error = "imgui: backend init failed";
        return false;
    }
    ready_ = true;
    return true;
}

void UiPass::shutdown() {
    if (!ready_) return;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    ready_ = false;
}

void UiPass::begin() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void UiPass::end() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void UiPass::text(ImDrawList* dl, const std::string& s, eng::Rect r, float size, eng::Color c, int hAlign, bool vCentre,
                  bool wrap) {
    if (s.empty() || size <= 0) return;
    const float k = size / font_->FontSize;
    std::vector<std::pair<const char*, const char*>> lines;
    const char* p = s.c_str();
    const char* e = p + s.size();
    while (p < e) {
        const char* nl = std::find(p, e, '\n');
        const char* q = p;
        while (q < nl) {
            const char* cut = wrap && r.width > 0 ? font_->CalcWordWrapPositionA(k, q, nl, r.width) : nl;
            if (cut == q) cut = q + 1;
            lines.emplace_back(q, cut);
            q = cut;
            while (q < nl && *q == ' ') ++q;
        }
        if (p == nl) lines.emplace_back(p, p);
        p = nl < e ? nl + 1 : e;
    }
    float lineH = size * 1.15f;
    float total = lineH * static_cast<float>(lines.size());
    float y = vCentre ? r.y + (r.height - total) * 0.5f : r.y;
    dl->PushClipRect(v2(r.x - size, r.y - size), v2(r.x + r.width + size, r.y + r.height + size), true);
    for (auto [a, b] : lines) {
        float w = font_->CalcTextSizeA(size, FLT_MAX, 0, a, b).x;
        float x = hAlign == 1 ? r.x + (r.width - w) * 0.5f : hAlign == 2 ? r.x + r.width - w : r.x;
        // A soft shadow keeps light text readable over the bright sky.
        dl->AddText(font_, size, v2(x + 1, y + 1), col({0, 0, 0, c.a * 0.5f}), a, b);
        dl->AddText(font_, size, v2(x, y), col(c), a, b);
        y += lineH;
    }
    dl->PopClipRect();
}

void UiPass::drawUi(const std::vector<UiItem>& items, float scale, const eng::GameObject* hovered,
                    const eng::GameObject* pressed) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (const UiItem& it : items) {
        const eng::GameObject& o = *it.object;
        const eng::Rect& r = it.rect;
        auto* btn = o.getComponent<eng::Button>();
        bool isButton = btn && btn->enabled();
        bool dim = isButton && !btn->interactable;
        float light = 0;
        if (isButton && !dim && &o == pressed) light = -0.25f;
        else if (isButton && !dim && &o == hovered) light = 0.18f;
        if (auto* img = o.getComponent<eng::Image>(); img && img->enabled()) {
            eng::Color c = img->color;
            if (img->sprite) c = mul(c, img->sprite->color);
            if (light > 0) c = brighten(c, light);
            if (light < 0) c = {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, c.a};
            if (dim) c.a *= 0.5f;
            float w = img->filled ? r.width * img->fillAmount() : r.width;
            if (img->filled)
                dl->AddRectFilled(v2(r.x, r.y), v2(r.x + r.width, r.y + r.height), col({0, 0, 0, 0.35f * c.a}),
                                  4 * scale);
            if (w > 0) dl->AddRectFilled(v2(r.x, r.y), v2(r.x + w, r.y + r.height), col(c), (isButton ? 8 : 2) * scale);
            if (isButton)
                dl->AddRect(v2(r.x, r.y), v2(r.x + r.width, r.y + r.height), col({0, 0, 0, 0.35f}), 8 * scale, 0,
                            2 * scale);
        } else if (isButton) {
            // A button made only of a label still looks pressable.
            eng::Color c{0.12f, 0.14f, 0.18f, dim ? 0.35f : 0.7f};
            if (light > 0) c = brighten(c, light);
            dl->AddRectFilled(v2(r.x, r.y), v2(r.x + r.width, r.y + r.height), col(c), 8 * scale);
        }
        if (auto* t = o.getComponent<eng::Text>(); t && t->enabled())
            text(dl, t->text, r, static_cast<float>(t->fontSize) * scale, t->color, t->alignment, true, true);
    }
}

void UiPass::drawGui(const std::vector<eng::DrawCommand>& commands) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (const eng::DrawCommand& c : commands) {
        const eng::Rect& r = c.rect;
        if (c.kind == eng::DrawCommand::Kind::Texture) {
            eng::Color tc = c.texture ? c.texture->color : eng::Color::white();
            dl->AddRectFilled(v2(r.x, r.y), v2(r.x + r.width, r.y + r.height), col(tc));
        } else {
            text(dl, c.text, r, static_cast<float>(c.style.fontSize), c.style.color, c.style.alignment,
                 c.style.alignment == 1, true);
        }
    }
}

void UiPass::drawPad(const TouchPad& pad) {
    if (!pad.visible) return;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const auto& cs = pad.controls();
    for (size_t i = 0; i < cs.size(); ++i) {
        const TouchPad::Control& c = cs[i];
        bool on = pad.active == static_cast<int>(i);
        dl->AddCircleFilled(v2(c.centre.x, c.centre.y), c.radius, col({1, 1, 1, on ? 0.35f : 0.18f}), 40);
        dl->AddCircle(v2(c.centre.x, c.centre.y), c.radius, col({1, 1, 1, 0.6f}), 40, 2);
        if (c.input.empty()) {
            eng::Vec2 k = c.centre + eng::Vec2{pad.stick.x, -pad.stick.y} * c.radius;
            dl->AddCircleFilled(v2(k.x, k.y), c.radius * 0.42f, col({1, 1, 1, 0.55f}), 32);
        } else {
            float size = std::max(12.f, c.radius * 0.42f);
            text(dl, c.label, {c.centre.x - c.radius, c.centre.y - c.radius, 2 * c.radius, 2 * c.radius}, size,
                 {1, 1, 1, 0.95f}, 1, true, false);
        }
    }
}

eng::Rect UiPass::overlayCloseRect(int width, int height, float scale) {
    float w = 220 * scale, h = 64 * scale;
    return {width * 0.5f - w * 0.5f, height * 0.5f + 150 * scale, w, h};
}

eng::Rect UiPass::drawOverlay(const HostOverlay& overlay, int width, int height, float scale) {
    eng::Rect close = overlayCloseRect(width, height, scale);
    const HostOverlay::Screen* s = overlay.current();
    if (!s) return close;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    float W = static_cast<float>(width), H = static_cast<float>(height);
    dl->AddRectFilled(v2(0, 0), v2(W, H), col({0.05f, 0.05f, 0.08f, 0.92f}));
    bool video = s->kind == HostOverlay::Kind::Video;
    eng::Rect title{0, H * 0.5f - 170 * scale, W, 60 * scale};
    text(dl, video ? "Rewarded video" : "Advertisement", title, 48 * scale, {1, 0.85f, 0.3f, 1}, 1, true, false);
    eng::Rect body{W * 0.2f, H * 0.5f - 90 * scale, W * 0.6f, 120 * scale};
    if (video) {
        float t = std::clamp(s->elapsed / overlay.videoSeconds(), 0.f, 1.f);
        bool done = overlay.watched();
        text(dl,
             done ? "Watched to the end: closing pays the reward."
                  : "Watch to the end for the reward. Closing now pays nothing.",
             body, 26 * scale, {1, 1, 1, 1}, 1, true, true);
        eng::Rect bar{W * 0.25f, H * 0.5f + 60 * scale, W * 0.5f, 22 * scale};
        dl->AddRectFilled(v2(bar.x, bar.y), v2(bar.x + bar.width, bar.y + bar.height), col({1, 1, 1, 0.2f}), 6 * scale);
        dl->AddRectFilled(v2(bar.x, bar.y), v2(bar.x + bar.width * t, bar.y + bar.height), col({0.3f, 0.85f, 0.4f, 1}),
                          6 * scale);
    } else {
        text(dl, "A short break from the hunt.", body, 26 * scale, {1, 1, 1, 1}, 1, true, true);
    }
    eng::Color bc = video && !overlay.watched() ? eng::Color{0.55f, 0.3f, 0.3f, 1} : eng::Color{0.25f, 0.6f, 0.3f, 1};
    dl->AddRectFilled(v2(close.x, close.y), v2(close.x + close.width, close.y + close.height), col(bc), 10 * scale);
    text(dl, video && !overlay.watched() ? "Close (no reward)" : "Close", close, 26 * scale, {1, 1, 1, 1}, 1, true,
         false);
    return close;
}

void UiPass::drawHelp(int width, int height, float scale) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const auto& rows = InputMapper::help();
    float W = static_cast<float>(width), H = static_cast<float>(height);
    float rowH = 34 * scale, boxW = std::min(W - 40 * scale, 1000 * scale);
    float boxH = rowH * (static_cast<float>(rows.size()) + 2.5f);
    float x = (W - boxW) * 0.5f, y = std::max(10.f, (H - boxH) * 0.5f);
    dl->AddRectFilled(v2(x, y), v2(x + boxW, y + boxH), col({0.04f, 0.06f, 0.08f, 0.88f}), 12 * scale);
    text(dl, "Controls (F1 closes)", {x, y + 8 * scale, boxW, rowH}, 30 * scale, {1, 0.85f, 0.3f, 1}, 1, true, false);
    float ry = y + rowH * 1.6f;
    for (const auto& r : rows) {
        text(dl, r.action, {x + 24 * scale, ry, boxW * 0.38f, rowH}, 22 * scale, {1, 1, 1, 1}, 0, true, false);
        text(dl, r.keys, {x + boxW * 0.4f, ry, boxW * 0.58f, rowH}, 22 * scale, {0.75f, 0.9f, 1, 1}, 0, true, false);
        ry += rowH;
    }
}

void UiPass::drawPaused(int width, int height, float scale, const std::string& detail) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    float W = static_cast<float>(width), H = static_cast<float>(height);
    dl->AddRectFilled(v2(0, 0), v2(W, H), col({0, 0, 0, 0.45f}));
    text(dl, "Paused", {0, H * 0.5f - 60 * scale, W, 60 * scale}, 52 * scale, {1, 1, 1, 1}, 1, true, false);
    text(dl, detail, {0, H * 0.5f + 10 * scale, W, 40 * scale}, 24 * scale, {1, 1, 1, 0.85f}, 1, true, false);
}

void UiPass::drawProgress(const std::string& title, float fraction, int width, int height, float scale) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    float W = static_cast<float>(width), H = static_cast<float>(height);
    dl->AddRectFilled(v2(0, 0), v2(W, H), col({0.05f, 0.05f, 0.08f, 0.92f}));
    text(dl, title, {0, H * 0.5f - 90 * scale, W, 60 * scale}, 40 * scale, {1, 0.85f, 0.3f, 1}, 1, true, false);
    eng::Rect bar{W * 0.25f, H * 0.5f, W * 0.5f, 26 * scale};
    const float t = std::clamp(fraction, 0.f, 1.f);
    dl->AddRectFilled(v2(bar.x, bar.y), v2(bar.x + bar.width, bar.y + bar.height), col({1, 1, 1, 0.2f}), 6 * scale);
    dl->AddRectFilled(v2(bar.x, bar.y), v2(bar.x + bar.width * t, bar.y + bar.height), col({0.3f, 0.85f, 0.4f, 1}),
                      6 * scale);
    text(dl, std::to_string(static_cast<int>(t * 100 + 0.5f)) + "%", {0, bar.y + 40 * scale, W, 40 * scale}, 24 * scale,
         {1, 1, 1, 0.9f}, 1, true, false);
}

void UiPass::drawButton(const eng::Rect& r, const std::string& label, bool hovered, float scale) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    eng::Color c = hovered ? eng::Color{0.35f, 0.7f, 0.95f, 1} : eng::Color{0.2f, 0.5f, 0.8f, 1};
    dl->AddRectFilled(v2(r.x, r.y), v2(r.x + r.width, r.y + r.height), col(c), 10 * scale);
    dl->AddRect(v2(r.x, r.y), v2(r.x + r.width, r.y + r.height), col({1, 1, 1, 0.8f}), 10 * scale, 0, 2 * scale);
    text(dl, label, r, 26 * scale, {1, 1, 1, 1}, 1, true, false);
}

void UiPass::drawNotice(const std::string& s, int width, int height, float scale) {
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    float W = static_cast<float>(width);
    (void)height;
    eng::Rect r{W * 0.5f - 320 * scale, 12 * scale, 640 * scale, 40 * scale};
    dl->AddRectFilled(v2(r.x, r.y), v2(r.x + r.width, r.y + r.height), col({0, 0, 0, 0.55f}), 8 * scale);
    text(dl, s, r, 20 * scale, {1, 1, 1, 0.95f}, 1, true, false);
}

}  // namespace desk
