/*
 * Records the frame's flat drawing as shapes and text in one draw list and hands it to the GPU in
 * a single step. init comes first; then each frame runs begin, which empties the list, the draw
 * methods, and end, which submits it. Later calls land on top of earlier ones, so the order of the
 * calls is the layering. Text from the draw methods goes through text(), which relies on placeText
 * for line positions, so measuring with textBox agrees with what is drawn.
 */
#include "app/desktop/UiPass.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "app/desktop/FocusNav.h"
#include "app/desktop/InputMapper.h"
#include "app/render/Renderer2D.h"
#include "engine/audio/Listener.h"
#include "engine/log/Log.h"
#include "engine/math/Elementary.h"
#include "engine/ui/UI.h"

namespace desk {

namespace {

// Tried in this order; the first file that exists and loads is used.
const char* kFontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf"};

using gfx::rgba;

eng::Color mul(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Moves each colour channel the fraction k of the way to 1 and leaves alpha alone: 0.5 with k =
// 0.18 becomes 0.59.
eng::Color brighten(eng::Color c, float k) {
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}

gfx::Box box(const eng::Rect& r) { return gfx::Box::xywh(r.x, r.y, r.width, r.height); }

}  // namespace

// Defined here because the header only forward-declares Renderer2D, and unique_ptr needs the
// complete type to delete it.
UiPass::UiPass() = default;
UiPass::~UiPass() = default;

// Only a renderer failure returns false, and it drops gpu_ again so that end() and drawCalls()
// keep working as no-ops. A missing font is logged and still counts as success.
bool UiPass::init(std::string& error) {
    gpu_ = std::make_unique<gfx::Renderer2D>();
    if (!gpu_->init(error)) {
        error = "UI renderer: " + error;
        gpu_.reset();
        return false;
    }
    // This text stands as the reason when neither file exists; otherwise load is given it to fill
    // in.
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
        // With no font atlas to draw from, the list is pointed at the renderer's white texture, so
        // plain shapes still have something to sample.
        list_.setSolid(gpu_->white(), 0.5f, 0.5f);
    }
    return true;
}

// Later frames may still record into the list; end() skips the submission once the renderer is
// gone.
void UiPass::shutdown() { gpu_.reset(); }

int UiPass::drawCalls() const { return gpu_ ? gpu_->drawCalls() : 0; }

// The size is kept for end() and for drawGui, which places skill icons by their distance from the
// right and bottom edges.
void UiPass::begin(int width, int height) {
    width_ = width;
    height_ = height;
    list_.clear();
}

void UiPass::end() {
    if (gpu_) gpu_->draw(list_, width_, height_);
}

// The begin and end of a result are byte offsets into `s`, so they are meaningful only with that
// same string. Empty text, a size of zero or less, or a font that isn't ready gives no lines.
std::vector<PlacedLine> placeText(const gfx::Font& font, const std::string& s, const eng::Rect& r, float size,
                                  int hAlign, bool vCentre, bool wrap) {
    std::vector<PlacedLine> out;
    if (s.empty() || size <= 0 || !font.ready()) return out;
    const std::vector<gfx::TextLine> lines = font.lines(s, size, wrap && r.width > 0 ? r.width : 0);
    // Lines are 1.15 sizes apart. Two lines at size 20 take 46 pixels, so centred in a height of
    // 100 they start at 27 and 50. A block taller than the rectangle gets a negative offset and
    // sticks out equally above and below.
    const float lineH = size * 1.15f;
    const float total = lineH * static_cast<float>(lines.size());
    float y = vCentre ? r.y + (r.height - total) * 0.5f : r.y;
    for (const gfx::TextLine& line : lines) {
        const float x = hAlign == 1   ? r.x + (r.width - line.width) * 0.5f
                        : hAlign == 2 ? r.x + r.width - line.width
                                      : r.x;
        out.push_back({line.begin, line.end, {x, y}, line.width});
        y += lineH;
    }
    return out;
}

eng::Rect textBox(const gfx::Font& font, const std::string& s, const eng::Rect& r, float size, int hAlign, bool vCentre,
                  bool wrap) {
    const std::vector<PlacedLine> lines = placeText(font, s, r, size, hAlign, vCentre, wrap);
    if (lines.empty()) return {};
    // The first line fixes the top even when it is blank, while blank lines are skipped below and
    // add no extent. If they are all blank, the result has a position but no size.
    float x0 = lines[0].at.x, x1 = x0, y0 = lines[0].at.y, y1 = y0;
    for (const PlacedLine& l : lines) {
        if (l.width <= 0) continue;
        x0 = std::min(x0, l.at.x);
        x1 = std::max(x1, l.at.x + l.width);
        // The last line counts its size, not its line spacing: two lines at size 20 are 23 + 20 =
        // 43 pixels high.
        y1 = std::max(y1, l.at.y + size);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void UiPass::text(const std::string& s, eng::Rect r, float size, eng::Color c, int hAlign, bool vCentre, bool wrap) {
    // Both early returns come before pushClip, so the clip stack stays balanced.
    if (!list_.font()) return;
    const std::vector<PlacedLine> lines = placeText(font_, s, r, size, hAlign, vCentre, wrap);
    if (lines.empty()) return;
    // The clip is one text size larger than the rectangle on each side, which leaves room for the
    // shadow and slight overflow but cuts off text that runs further.
    list_.pushClip(gfx::Box::xywh(r.x - size, r.y - size, r.width + 2 * size, r.height + 2 * size));
    // The shadow has half the text's alpha, so fading text takes its shadow along.
    const gfx::Rgba shadow = rgba({0, 0, 0, c.a * 0.5f}), colour = rgba(c);
    for (const PlacedLine& line : lines) {
        const std::string_view v = std::string_view(s).substr(line.begin, line.end - line.begin);
        // A soft shadow keeps light text readable over the bright sky.
        list_.text(v, {line.at.x + 1, line.at.y + 1}, size, shadow);
        list_.text(v, line.at, size, colour);
    }
    list_.popClip();
}

// Draws the items in the order given, which collectUi has already made back to front. Hover and
// press are matched by object address, so both must name the button's own object, not its label or
// another child.
void UiPass::drawUi(const std::vector<UiItem>& items, float scale, const eng::GameObject* hovered,
                    const std::vector<const eng::GameObject*>& pressed, bool desktopPrompts) {
    for (const UiItem& it : items) {
        const eng::GameObject& o = *it.object;
        const eng::Rect& r = it.rect;
        auto* btn = o.getComponent<eng::Button>();
        bool isButton = btn && btn->enabled();
        bool dim = isButton && !btn->interactable;
        // The sign of `light` picks the look: negative darkens for a press, positive brightens for
        // hover, zero leaves the colour as it is. A press wins over hover, and a button that is
        // not interactable shows neither.
        float light = 0;
        if (isButton && !dim && std::find(pressed.begin(), pressed.end(), &o) != pressed.end()) light = -0.25f;
        else if (isButton && !dim && &o == hovered) light = 0.18f;
        if (auto* img = o.getComponent<eng::Image>(); img && img->enabled()) {
            eng::Color c = img->color;
            // The sprite's colour multiplies the image's, so a white sprite leaves the tint
            // unchanged.
            if (img->sprite) c = mul(c, img->sprite->color);
            if (light > 0) c = brighten(c, light);
            if (light < 0) c = {c.r * 0.75f, c.g * 0.75f, c.b * 0.75f, c.a};
            // Halved after the tints, so the backdrop of a filled image, whose alpha is derived
            // from this one, fades with it.
            if (dim) c.a *= 0.5f;
            // A filled image is a gauge growing from the left: 200 pixels wide at a fill of 0.25
            // shows 50. The dark backdrop goes first at full width to show the empty part, and at
            // zero no bar is drawn.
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
        // Before the text, so a label on the same object ends up over the icon.
        if (isButton) controlIcon(o, r, scale);
        if (auto* t = o.getComponent<eng::Text>(); t && t->enabled())
            text(desktopPrompts ? desktopPrompt(t->text) : t->text, r, static_cast<float>(t->fontSize) * scale,
                 t->color, t->alignment, true, true);
    }
}

// Relies on `o` having a Button, which drawUi has checked before the call.
void UiPass::controlIcon(const eng::GameObject& o, const eng::Rect& r, float scale) {
    auto* b = o.getComponent<eng::Button>();
    bool sound = false;
    // The sound toggle is recognised by the method its click calls; one such binding among several
    // is enough.
    for (const eng::ButtonBinding& bind : b->onClick) sound = sound || bind.method == "triggerAudio";
    if (!sound) return;
    // A speaker: a box and a cone, then sound waves, or a cross when muted.
    const float s = std::min(r.width, r.height);
    // Everything below is measured in fractions of the shorter side, so the icon keeps its shape
    // in a wide button. The origin sits 0.12 of that side left of the middle, since the waves or
    // cross take up room on the right.
    const eng::Vec2 c{r.x + r.width * 0.5f - s * 0.12f, r.y + r.height * 0.5f};
    const gfx::Rgba ink = rgba({0.08f, 0.1f, 0.12f, 0.9f});
    list_.rect(gfx::Box::xywh(c.x - s * 0.22f, c.y - s * 0.1f, s * 0.12f, s * 0.2f), ink);
    // The cone is a four-cornered shape, narrow at the box and wide on the right, made of two
    // triangles that share a diagonal.
    list_.triangle({c.x - s * 0.1f, c.y - s * 0.1f}, {c.x + s * 0.08f, c.y - s * 0.26f},
                   {c.x + s * 0.08f, c.y + s * 0.26f}, ink);
    list_.triangle({c.x - s * 0.1f, c.y - s * 0.1f}, {c.x + s * 0.08f, c.y + s * 0.26f},
                   {c.x - s * 0.1f, c.y + s * 0.1f}, ink);
    const float t = std::max(1.5f, s * 0.05f);
    // The volume is read at drawing time, so the icon follows the sound state without being told
    // of a change.
    if (eng::Listener::volume() > 0) {
        // Two arcs of eight straight pieces, each spanning -0.8 to 0.8 radians around the
        // rightward direction. The first point of an arc only seeds `prev`, so the arcs aren't
        // joined to each other.
        for (float k : {0.16f, 0.28f}) {
            const int n = 8;
            eng::Vec2 prev{};
            for (int i = 0; i <= n; ++i) {
                float a = (-0.8f + 1.6f * static_cast<float>(i) / n);
                eng::Vec2 p{c.x + s * 0.1f + s * k * eng::mathf::cos(a), c.y + s * k * eng::mathf::sin(a)};
                if (i > 0) list_.line(prev, p, ink, t);
                prev = p;
            }
        }
    } else {
        const eng::Vec2 x0{c.x + s * 0.16f, c.y - s * 0.12f}, x1{c.x + s * 0.4f, c.y + s * 0.12f};
        list_.line(x0, x1, ink, t);
        list_.line({x0.x, x1.y}, {x1.x, x0.y}, ink, t);
    }
    (void)scale;
}

void UiPass::drawFocusRing(const eng::Rect& r, float scale) {
    const float pad = 4 * scale;
    const gfx::Box b = gfx::Box::xywh(r.x - pad, r.y - pad, r.width + 2 * pad, r.height + 2 * pad);
    // Wide dark outline first, narrower yellow one on the same box after it: the dark that remains
    // visible keeps the ring apart from a bright background.
    list_.rectOutline(b, rgba({0, 0, 0, 0.7f}), 10 * scale, 5 * scale);
    list_.rectOutline(b, rgba({1, 0.85f, 0.2f, 1}), 10 * scale, 3 * scale);
}

void UiPass::drawFightMarks(const FightView& f, float scale) {
    for (const FightView::Marker& m : f.markers()) {
        // A downward arrow over the creature, with a dark rim so it reads on any ground.
        const float s = m.size;
        const eng::Vec2 tip = m.at;
        // The tip is the marked point and the body rises 1.6 sizes above it. The rim is the same
        // triangle pushed out by 2 pixels, so it has to be drawn first.
        list_.triangle({tip.x - s - 2, tip.y - 1.6f * s - 2}, {tip.x + s + 2, tip.y - 1.6f * s - 2}, {tip.x, tip.y + 2},
                       rgba({0, 0, 0, 0.6f}));
        list_.triangle({tip.x - s, tip.y - 1.6f * s}, {tip.x + s, tip.y - 1.6f * s}, tip,
                       rgba(FightView::colour(m.kind)));
    }
    if (const auto& bar = f.enemyBar()) {
        const eng::Rect& r = bar->rect;
        list_.rect(gfx::Box::xywh(r.x - 2, r.y - 2, r.width + 4, r.height + 4), rgba({0, 0, 0, 0.75f}), 3 * scale);
        list_.rect(box(r), rgba({0.3f, 0.05f, 0.05f, 0.9f}), 2 * scale);
        if (bar->fraction > 0)
            list_.rect(gfx::Box::xywh(r.x, r.y, r.width * bar->fraction, r.height), rgba({0.92f, 0.16f, 0.12f, 1}),
                       2 * scale);
        // The name never goes below 11 pixels: at scale 0.5 the scaled 16 would be 8. Its box is
        // 40 scaled pixels wider than the bar on both sides, so a name longer than a short bar
        // still fits.
        const float ts = std::max(11.f, 16 * scale);
        text(bar->name, {r.x - 40 * scale, r.y - ts * 1.3f, r.width + 80 * scale, ts * 1.2f}, ts, {1, 1, 1, 1}, 1, true,
             false);
    }
}

void UiPass::drawFightHud(const FightView& f, int width, int height, float scale) {
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    if (const auto& map = f.minimap()) {
        const eng::Rect& r = map->rect;
        // Marks near the border may reach past the map's rectangle; the clip trims them there and
        // is popped once the player's arrow is drawn.
        list_.pushClip(box(r));
        for (const FightView::MapMark& m : map->marks) {
            // The base size of the marks has a floor of 3 pixels, so they stay visible in a small
            // window.
            const float d = std::max(3.f, 5 * scale);
            switch (m.kind) {
                case FightView::MapKind::Water: {
                    const float c = eng::mathf::cos(m.turn), s = eng::mathf::sin(m.turn);
                    // Turns a corner given relative to the mark's centre by the water's angle.
                    // After a quarter turn, (10, 4) lands at (-4, 10).
                    auto corner = [&](float x, float y) {
                        return eng::Vec2{m.at.x + x * c - y * s, m.at.y + x * s + y * c};
                    };
                    const float hx = m.halfSize.x, hy = m.halfSize.y;
                    const gfx::Rgba blue = rgba({0.2f, 0.5f, 0.95f, 0.85f});
                    // The two triangles share the diagonal from (-hx, -hy) to (hx, hy) and
                    // together cover the turned rectangle.
                    list_.triangle(corner(-hx, -hy), corner(hx, -hy), corner(hx, hy), blue);
                    list_.triangle(corner(-hx, -hy), corner(hx, hy), corner(-hx, hy), blue);
                    break;
                }
                case FightView::MapKind::Den:
                    list_.rect(gfx::Box::xywh(m.at.x - 1.4f * d, m.at.y - 1.4f * d, 2.8f * d, 2.8f * d),
                               rgba({0.55f, 0.36f, 0.2f, 1}), d * 0.5f);
                    break;
                case FightView::MapKind::Teleporter:
                    // Right half, then left half, of a diamond standing on its point.
                    list_.triangle({m.at.x, m.at.y - 1.6f * d}, {m.at.x + 1.6f * d, m.at.y},
                                   {m.at.x, m.at.y + 1.6f * d}, rgba({0.72f, 0.45f, 1, 1}));
                    list_.triangle({m.at.x, m.at.y - 1.6f * d}, {m.at.x, m.at.y + 1.6f * d},
                                   {m.at.x - 1.6f * d, m.at.y}, rgba({0.72f, 0.45f, 1, 1}));
                    break;
                case FightView::MapKind::Civilian:
                    list_.circle(m.at, d * 0.7f, rgba(FightView::colour(FightView::Kind::Wildlife)), 12);
                    break;
                case FightView::MapKind::Companion:
                    list_.circle(m.at, d, rgba(FightView::colour(FightView::Kind::Companion)), 12);
                    break;
                case FightView::MapKind::Enemy:
                    // A black disc one pixel larger makes a rim that the other round marks don't
                    // have.
                    list_.circle(m.at, d + 1, rgba({0, 0, 0, 0.6f}), 12);
                    list_.circle(m.at, d, rgba(FightView::colour(FightView::Kind::Hunter)), 12);
                    break;
            }
        }
        // The animal: an arrow at the centre, pointing where it faces.
        const eng::Vec2 mid{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        const float a = map->playerTurn, s = std::max(7.f, 12 * scale);
        // Converts steps forward and sideways from the middle into window points. Since y grows
        // downwards, an angle of 0 points up and a quarter turn points right.
        auto at = [&](float fwd, float side) {
            return eng::Vec2{mid.x + eng::mathf::sin(a) * fwd + eng::mathf::cos(a) * side,
                             mid.y - eng::mathf::cos(a) * fwd + eng::mathf::sin(a) * side};
        };
        list_.triangle(at(1.3f * s, 0), at(-s, 0.9f * s), at(-s, -0.9f * s), rgba({0, 0, 0, 0.7f}));
        list_.triangle(at(s, 0), at(-0.7f * s, 0.65f * s), at(-0.7f * s, -0.65f * s), rgba({1, 0.82f, 0.25f, 1}));
        list_.popClip();
    }
    if (float k = f.flash(); k > 0) {
        // Red at the window's edges, fading inwards.
        const float band = std::min(W, H) * 0.06f;
        // Four frames, each inset by one more band, with strengths 1, 0.75, 0.5 and 0.25. In a
        // 1280x720 window a band is 43.2 pixels, so the insets are 0, 43.2, 86.4 and 129.6.
        for (int i = 0; i < 4; ++i) {
            const float inset = band * static_cast<float>(i);
            list_.rectOutline(gfx::Box::xywh(inset, inset, W - 2 * inset, H - 2 * inset),
                              rgba({0.9f, 0.05f, 0.05f, 0.45f * k * (1 - 0.25f * static_cast<float>(i))}), 0, band);
        }
    }
    if (float k = f.cue(); k > 0) {
        // A wedge on a ring around the centre, pointing toward the attacker.
        const float a = f.cueAngle(), rad = std::min(W, H) * 0.3f, s = 22 * scale;
        // Angle 0 is straight up and grows clockwise; `side` is `dir` turned by a right angle and
        // spreads the wedge's base.
        const eng::Vec2 mid{W * 0.5f, H * 0.5f}, dir{eng::mathf::sin(a), -eng::mathf::cos(a)}, side{-dir.y, dir.x};
        // At 1280x720 and scale 1 the base lies 216 pixels from the centre and the tip 30.8
        // further out.
        const eng::Vec2 tip = mid + dir * (rad + 1.4f * s), base = mid + dir * rad;
        list_.triangle(tip + dir * 3.f, base + side * (s + 3) - dir * 3.f, base - side * (s + 3) - dir * 3.f,
                       rgba({0, 0, 0, 0.5f * k}));
        list_.triangle(tip, base + side * s, base - side * s, rgba({1, 0.2f, 0.15f, 0.95f * k}));
    }
}

// Textures become plain rectangles in the texture's colour, apart from skill icons, which are
// moved and labelled. Text is drawn at the font size its command gives, with no UI scale applied
// here.
void UiPass::drawGui(const std::vector<eng::DrawCommand>& commands, const FightView* fight, float scale) {
    for (const eng::DrawCommand& c : commands) {
        const eng::Rect& r = c.rect;
        if (c.kind == eng::DrawCommand::Kind::Texture) {
            eng::Color tc = c.texture ? c.texture->color : eng::Color::white();
            // Recognised by a part of the texture's name; a command without a texture is drawn as
            // a plain white rectangle.
            const bool skill = c.texture && c.texture->name.find("SkillIcon") != std::string::npos;
            if (!skill) {
                list_.rect(box(r), rgba(tc));
                continue;
            }
            // A skill icon keeps its corner but takes the UI's scale, so it stays clear of the
            // HUD's controls in a small window, and names its key, so it reads as the skill.
            const float W = static_cast<float>(width_), H = static_cast<float>(height_);
            const float w = r.width * scale, h = r.height * scale;
            // The gaps to the right and bottom edges shrink with the icon. In a 640x360 window at
            // scale 0.5, an 80x80 icon at (540, 260) has gaps of 20; it becomes 40x40 at (590,
            // 310) with gaps of 10.
            const eng::Rect at{W - (W - r.x - r.width) * scale - w, H - (H - r.y - r.height) * scale - h, w, h};
            list_.rect(box(at), rgba(tc));
            list_.rectOutline(box(at), rgba({0, 0, 0, 0.5f}), 0, 2);
            // Under 16 pixels high there is no label, from 16 the key alone, and from 56 the word
            // above it.
            if (at.height >= 16)
                text(at.height >= 56 ? "Skill\nL" : "L", at, std::min(at.height * 0.3f, 24.f), {0.05f, 0.05f, 0.05f, 1},
                     1, true, false);
            continue;
        }
        // Both start from the command's own style and are handed to damageStyle, whose true result
        // marks the text as a damage number.
        eng::Color colour = c.style.color;
        float size = static_cast<float>(c.style.fontSize);
        if (fight && fight->damageStyle(c, scale, colour, size)) {
            // Damage numbers: centred over the hit and outlined.
            eng::Rect at{r.x - r.width * 0.5f + 6, r.y, r.width, size * 1.3f};
            // Two dark copies, left and right and slightly lower, must precede the coloured text
            // or they would cover it.
            for (float dx : {-1.5f, 1.5f})
                text(c.text, {at.x + dx, at.y + 1.5f, at.width, at.height}, size, {0, 0, 0, 0.8f}, 1, true, false);
            text(c.text, at, size, colour, 1, true, false);
            continue;
        }
        // Centred text is also centred in height; other alignments start at the top of the
        // rectangle.
        text(c.text, r, size, c.style.color, c.style.alignment, c.style.alignment == 1, true);
    }
}

void UiPass::drawPad(const TouchPad& pad) {
    if (!pad.visible) return;
    const auto& cs = pad.controls();
    // The index is shared: pad.held(i) refers to the same control as controls()[i].
    for (size_t i = 0; i < cs.size(); ++i) {
        const TouchPad::Control& c = cs[i];
        bool on = pad.held(i);
        list_.circle(c.centre, c.radius, rgba({1, 1, 1, on ? 0.35f : 0.18f}), 40);
        list_.circleOutline(c.centre, c.radius, rgba({1, 1, 1, 0.6f}), 2, 40);
        if (c.input.empty()) {
            // The stick's y points up and the window's down, hence the minus. With radius 100 and
            // the stick at (0, 1), the knob's centre is 100 pixels above the pad's, right on the
            // ring.
            eng::Vec2 k = c.centre + eng::Vec2{pad.stick.x, -pad.stick.y} * c.radius;
            list_.circle(k, c.radius * 0.42f, rgba({1, 1, 1, 0.55f}), 32);
        } else {
            float size = std::max(12.f, c.radius * 0.42f);
            text(c.label, {c.centre.x - c.radius, c.centre.y - c.radius, 2 * c.radius, 2 * c.radius}, size,
                 {1, 1, 1, 0.95f}, 1, true, false);
        }
    }
}

// drawOverlay takes its button from here too, so the spot that is tested and the spot that is
// drawn can't drift apart. At 1280x720 and scale 1 it is 220x64 at (530, 510).
eng::Rect UiPass::overlayCloseRect(int width, int height, float scale) {
    float w = 220 * scale, h = 64 * scale;
    return {width * 0.5f - w * 0.5f, height * 0.5f + 150 * scale, w, h};
}

eng::Rect UiPass::drawOverlay(const HostOverlay& overlay, int width, int height, float scale) {
    eng::Rect close = overlayCloseRect(width, height, scale);
    const HostOverlay::Screen* s = overlay.current();
    // With no screen showing nothing is drawn, yet the rectangle is still returned, so the result
    // doesn't tell whether an advert is open.
    if (!s) return close;
    float W = static_cast<float>(width), H = static_cast<float>(height);
    list_.rect({0, 0, W, H}, rgba({0.05f, 0.05f, 0.08f, 0.92f}));
    bool video = s->kind == HostOverlay::Kind::Video;
    eng::Rect title{0, H * 0.5f - 170 * scale, W, 60 * scale};
    text(video ? "Rewarded video" : "Advertisement", title, 48 * scale, {1, 0.85f, 0.3f, 1}, 1, true, false);
    eng::Rect body{W * 0.2f, H * 0.5f - 90 * scale, W * 0.6f, 120 * scale};
    if (video) {
        // Clamped so that time running past the video's length doesn't push the bar out of its
        // frame. The wording and the button's colour follow watched(), not this fraction.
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
    // Reddish while closing a video would forfeit the reward; green once it is watched, and for
    // the plain advert.
    eng::Color bc = video && !overlay.watched() ? eng::Color{0.55f, 0.3f, 0.3f, 1} : eng::Color{0.25f, 0.6f, 0.3f, 1};
    list_.rect(box(close), rgba(bc), 10 * scale);
    text(video && !overlay.watched() ? "Close (no reward)" : "Close", close, 26 * scale, {1, 1, 1, 1}, 1, true, false);
    return close;
}

void UiPass::drawHelp(int width, int height, float scale) {
    const auto& rows = InputMapper::help();
    float W = static_cast<float>(width), H = static_cast<float>(height);
    // Rows shrink to fit a short window rather than run off it.
    float rowH = std::min(34 * scale, (H - 20) / (static_cast<float>(rows.size()) + 2.5f));
    float boxW = std::min(W - 40 * scale, 1000 * scale);
    float boxH = rowH * (static_cast<float>(rows.size()) + 2.5f);
    float x = (W - boxW) * 0.5f, y = std::max(10.f, (H - boxH) * 0.5f);
    list_.rect(gfx::Box::xywh(x, y, boxW, boxH), rgba({0.04f, 0.06f, 0.08f, 0.88f}), 12 * scale);
    text("Controls (F1 closes)", {x, y + 8 * scale, boxW, rowH}, 30 * scale, {1, 0.85f, 0.3f, 1}, 1, true, false);
    // The rows begin 1.6 row heights down, below the title, which leaves 0.9 of a row free at the
    // bottom.
    float ry = y + rowH * 1.6f;
    for (const auto& r : rows) {
        // The text shrinks along with its row, so lines don't run into each other when the window
        // is short.
        const float ts = std::min(22 * scale, rowH * 0.65f);
        // Actions stay within the left 40 percent of the box and keys take the rest. Neither
        // wraps, since a second line would fall into the next row.
        text(r.action, {x + 24 * scale, ry, boxW * 0.38f, rowH}, ts, {1, 1, 1, 1}, 0, true, false);
        text(r.keys, {x + boxW * 0.4f, ry, boxW * 0.58f, rowH}, ts, {0.75f, 0.9f, 1, 1}, 0, true, false);
        ry += rowH;
    }
}

void UiPass::drawPaused(int width, int height, float scale, const std::string& detail) {
    float W = static_cast<float>(width), H = static_cast<float>(height);
    // Less than half opaque, so the held game stays visible behind the words, unlike the nearly
    // solid screen of drawProgress.
    list_.rect({0, 0, W, H}, rgba({0, 0, 0, 0.45f}));
    text("Paused", {0, H * 0.5f - 60 * scale, W, 60 * scale}, 52 * scale, {1, 1, 1, 1}, 1, true, false);
    text(detail, {0, H * 0.5f + 10 * scale, W, 40 * scale}, 24 * scale, {1, 1, 1, 0.85f}, 1, true, false);
}

void UiPass::drawProgress(const std::string& title, float fraction, int width, int height, float scale) {
    float W = static_cast<float>(width), H = static_cast<float>(height);
    list_.rect({0, 0, W, H}, rgba({0.05f, 0.05f, 0.08f, 0.92f}));
    text(title, {0, H * 0.5f - 90 * scale, W, 60 * scale}, 40 * scale, {1, 0.85f, 0.3f, 1}, 1, true, false);
    eng::Rect bar{W * 0.25f, H * 0.5f, W * 0.5f, 26 * scale};
    // One clamped value feeds both the bar and the number, so a fraction outside 0 to 1 shows as
    // 0% or 100%.
    const float t = std::clamp(fraction, 0.f, 1.f);
    list_.rect(box(bar), rgba({1, 1, 1, 0.2f}), 6 * scale);
    list_.rect(gfx::Box::xywh(bar.x, bar.y, bar.width * t, bar.height), rgba({0.3f, 0.85f, 0.4f, 1}), 6 * scale);
    // Adding 0.5 before the cut to an integer rounds to the nearest percent, so 0.996 already
    // reads 100% while the bar is just short of full.
    text(std::to_string(static_cast<int>(t * 100 + 0.5f)) + "%", {0, bar.y + 40 * scale, W, 40 * scale}, 24 * scale,
         {1, 1, 1, 0.9f}, 1, true, false);
}

// Keeps no state: the caller decides whether the pointer is over `r` and has to use the same
// rectangle for its own hit test.
void UiPass::drawButton(const eng::Rect& r, const std::string& label, bool hovered, float scale) {
    list_.rect(box(r), rgba(hovered ? eng::Color{0.35f, 0.7f, 0.95f, 1} : eng::Color{0.2f, 0.5f, 0.8f, 1}), 10 * scale);
    list_.rectOutline(box(r), rgba({1, 1, 1, 0.8f}), 10 * scale, 2 * scale);
    text(label, r, 26 * scale, {1, 1, 1, 1}, 1, true, false);
}

void UiPass::drawNotice(const std::string& s, int width, int height, float scale) {
    float W = static_cast<float>(width);
    (void)height;
    // Hangs from the top edge, so the height plays no part. At a width of 1280 and scale 1 it runs
    // from 320 to 960; the text doesn't wrap, so a longer notice is cut off shortly beyond those
    // ends.
    eng::Rect r{W * 0.5f - 320 * scale, 12 * scale, 640 * scale, 40 * scale};
    list_.rect(box(r), rgba({0, 0, 0, 0.55f}), 8 * scale);
    text(s, r, 20 * scale, {1, 1, 1, 0.95f}, 1, true, false);
}

}  // namespace desk
