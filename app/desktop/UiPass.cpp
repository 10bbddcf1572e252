#include "app/desktop/UiPass.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "app/desktop/InputMapper.h"
#include "app/render/Renderer2D.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"

namespace desk {

namespace {

const char* kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"};

using gfx::rgba;

eng::Color mul(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
eng::Color brighten(eng::Color c, float k) {
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}

gfx::Box box(const eng::Rect& r) { return gfx::Box::xywh(r.x, r.y, r.width, r.height); }

}  // namespace

UiPass::UiPass() = default;
UiPass::~UiPass() = default;

bool UiPass::init(std::string& error) {
    gpu_ = std::make_unique<gfx::Renderer2D>();
    if (!gpu_->init(error)) {
        error = "UI renderer: " + error;
        gpu_.reset();
        return false;
    }
    std::string why = "none of the DejaVu fonts is installed";
    for (const char* f : kFontFiles) {
        std::error_code ec;
        if (std::filesystem::exists(f, ec) && font_.load(f, why)) break;
    }
    if (font_.ready()) {
        gfx::Texture atlas = gpu_->createTexture(font_.atlasWidth(), font_.atlasHeight(), font_.atlas().data(), true);
        list_.setFont(&font_, atlas);
        font_.releaseAtlas();  // on the GPU now; layout needs only the metrics
    } else {
        eng::Log::warning("desktop: no font (" + why + "); the UI is drawn without text");
        list_.setSolid(gpu_->white(), 0.5f, 0.5f);
    }
    return true;
}

void UiPass::shutdown() { gpu_.reset(); }

int UiPass::drawCalls() const { return gpu_ ? gpu_->drawCalls() : 0; }

void UiPass::begin(int width, int height) {
    width_ = width;
    height_ = height;
    list_.clear();
}

void UiPass::end() {
    if (gpu_) gpu_->draw(list_, width_, height_);
}

void UiPass::text(const std::string& s, eng::Rect r, float size, eng::Color c, int hAlign, bool vCentre, bool wrap) {
    if (s.empty() || size <= 0 || !list_.font()) return;
    const std::vector<gfx::TextLine> lines = font_.lines(s, size, wrap && r.width > 0 ? r.width : 0);
    const float lineH = size * 1.15f;
    const float total = lineH * static_cast<float>(lines.size());
    float y = vCentre ? r.y + (r.height - total) * 0.5f : r.y;
    list_.pushClip(gfx::Box::xywh(r.x - size, r.y - size, r.width + 2 * size, r.height + 2 * size));
    const gfx::Rgba shadow = rgba({0, 0, 0, c.a * 0.5f}), colour = rgba(c);
    for (const gfx::TextLine& line : lines) {
        const std::string_view v = std::string_view(s).substr(line.begin, line.end - line.begin);
        const float x = hAlign == 1   ? r.x + (r.width - line.width) * 0.5f
                        : hAlign == 2 ? r.x + r.width - line.width
                                      : r.x;
        // A soft shadow keeps light text readable over the bright sky.
        list_.text(v, {x + 1, y + 1}, size, shadow);
        list_.text(v, {x, y}, size, colour);
        y += lineH;
    }
    list_.popClip();
}

void UiPass::drawUi(const std::vector<UiItem>& items, float scale, const eng::GameObject* hovered,
                    const eng::GameObject* pressed) {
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
            if (img->filled) list_.rect(box(r), rgba({0, 0, 0, 0.35f * c.a}), 4 * scale);
            if (w > 0) list_.rect(gfx::Box::xywh(r.x, r.y, w, r.height), rgba(c), (isButton ? 8 : 2) * scale);
            if (isButton) list_.rectOutline(box(r), rgba({0, 0, 0, 0.35f}), 8 * scale, 2 * scale);
        } else if (isButton) {
            // A button made only of a label still looks pressable.
            eng::Color c{0.12f, 0.14f, 0.18f, dim ? 0.35f : 0.7f};
            if (light > 0) c = brighten(c, light);
            list_.rect(box(r), rgba(c), 8 * scale);
        }
        if (auto* t = o.getComponent<eng::Text>(); t && t->enabled())
            text(t->text, r, static_cast<float>(t->fontSize) * scale, t->color, t->alignment, true, true);
    }
}

void UiPass::drawGui(const std::vector<eng::DrawCommand>& commands) {
    for (const eng::DrawCommand& c : commands) {
        const eng::Rect& r = c.rect;
        if (c.kind == eng::DrawCommand::Kind::Texture) {
            eng::Color tc = c.texture ? c.texture->color : eng::Color::white();
            list_.rect(box(r), rgba(tc));
        } else {
            text(c.text, r, static_cast<float>(c.style.fontSize), c.style.color, c.style.alignment,
                 c.style.alignment == 1, true);
        }
    }
}

void UiPass::drawPad(const TouchPad& pad) {
    if (!pad.visible) return;
    const auto& cs = pad.controls();
    for (size_t i = 0; i < cs.size(); ++i) {
        const TouchPad::Control& c = cs[i];
        bool on = pad.active == static_cast<int>(i);
        list_.circle(c.centre, c.radius, rgba({1, 1, 1, on ? 0.35f : 0.18f}), 40);
        list_.circleOutline(c.centre, c.radius, rgba({1, 1, 1, 0.6f}), 2, 40);
        if (c.input.empty()) {
            eng::Vec2 k = c.centre + eng::Vec2{pad.stick.x, -pad.stick.y} * c.radius;
            list_.circle(k, c.radius * 0.42f, rgba({1, 1, 1, 0.55f}), 32);
        } else {
            float size = std::max(12.f, c.radius * 0.42f);
            text(c.label, {c.centre.x - c.radius, c.centre.y - c.radius, 2 * c.radius, 2 * c.radius}, size,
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
    float W = static_cast<float>(width), H = static_cast<float>(height);
    list_.rect({0, 0, W, H}, rgba({0.05f, 0.05f, 0.08f, 0.92f}));
    bool video = s->kind == HostOverlay::Kind::Video;
    eng::Rect title{0, H * 0.5f - 170 * scale, W, 60 * scale};
    text(video ? "Rewarded video" : "Advertisement", title, 48 * scale, {1, 0.85f, 0.3f, 1}, 1, true, false);
    eng::Rect body{W * 0.2f, H * 0.5f - 90 * scale, W * 0.6f, 120 * scale};
    if (video) {
        float t = std::clamp(s->elapsed / overlay.videoSeconds(), 0.f, 1.f);
        bool done = overlay.watched();
        text(done ? "Watched to the end: closing pays the reward."
                  : "Watch to the end for the reward. Closing now pays nothing.",
             body, 26 * scale, {1, 1, 1, 1}, 1, true, true);
        eng::Rect bar{W * 0.25f, H * 0.5f + 60 * scale, W * 0.5f, 22 * scale};
        list_.rect(box(bar), rgba({1, 1, 1, 0.2f}), 6 * scale);
        list_.rect(gfx::Box::xywh(bar.x, bar.y, bar.width * t, bar.height), rgba({0.3f, 0.85f, 0.4f, 1}), 6 * scale);
    } else {
        text("A short break from the hunt.", body, 26 * scale, {1, 1, 1, 1}, 1, true, true);
    }
    eng::Color bc = video && !overlay.watched() ? eng::Color{0.55f, 0.3f, 0.3f, 1} : eng::Color{0.25f, 0.6f, 0.3f, 1};
    list_.rect(box(close), rgba(bc), 10 * scale);
    text(video && !overlay.watched() ? "Close (no reward)" : "Close", close, 26 * scale, {1, 1, 1, 1}, 1, true, false);
    return close;
}

void UiPass::drawHelp(int width, int height, float scale) {
    const auto& rows = InputMapper::help();
    float W = static_cast<float>(width), H = static_cast<float>(height);
    float rowH = 34 * scale, boxW = std::min(W - 40 * scale, 1000 * scale);
    float boxH = rowH * (static_cast<float>(rows.size()) + 2.5f);
    float x = (W - boxW) * 0.5f, y = std::max(10.f, (H - boxH) * 0.5f);
    list_.rect(gfx::Box::xywh(x, y, boxW, boxH), rgba({0.04f, 0.06f, 0.08f, 0.88f}), 12 * scale);
    text("Controls (F1 closes)", {x, y + 8 * scale, boxW, rowH}, 30 * scale, {1, 0.85f, 0.3f, 1}, 1, true, false);
    float ry = y + rowH * 1.6f;
    for (const auto& r : rows) {
        text(r.action, {x + 24 * scale, ry, boxW * 0.38f, rowH}, 22 * scale, {1, 1, 1, 1}, 0, true, false);
        text(r.keys, {x + boxW * 0.4f, ry, boxW * 0.58f, rowH}, 22 * scale, {0.75f, 0.9f, 1, 1}, 0, true, false);
        ry += rowH;
    }
}

void UiPass::drawPaused(int width, int height, float scale) {
    float W = static_cast<float>(width), H = static_cast<float>(height);
    list_.rect({0, 0, W, H}, rgba({0, 0, 0, 0.45f}));
    text("Paused", {0, H * 0.5f - 60 * scale, W, 60 * scale}, 52 * scale, {1, 1, 1, 1}, 1, true, false);
    text("The game goes on when the window has focus again.", {0, H * 0.5f + 10 * scale, W, 40 * scale}, 24 * scale,
         {1, 1, 1, 0.85f}, 1, true, false);
}

void UiPass::drawNotice(const std::string& s, int width, int height, float scale) {
    float W = static_cast<float>(width);
    (void)height;
    eng::Rect r{W * 0.5f - 320 * scale, 12 * scale, 640 * scale, 40 * scale};
    list_.rect(box(r), rgba({0, 0, 0, 0.55f}), 8 * scale);
    text(s, r, 20 * scale, {1, 1, 1, 0.95f}, 1, true, false);
}

}  // namespace desk
