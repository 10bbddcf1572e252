/*
 * Reads the game world and works out what is laid over the fight: creature markers, the target's
 * health bar, the hurt flash and direction cue, damage numbers and the minimap. update() rebuilds
 * the lists from scratch on each call; what carries over is the last player and health, the two
 * countdowns with the cue's angle, and who each damage number belongs to. damageStyle() then
 * matches GUI labels against the popups of the latest update(), so it has to be asked about the
 * same frame. Screen positions are in pixels with y growing downward.
 */
#include "app/desktop/FightView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeindex>

#include "ai/AIsetC.h"
#include "engine/components/Camera.h"
#include "engine/components/Physics.h"
#include "engine/components/Rendering.h"
#include "engine/math/Elementary.h"
#include "level/DamagePopupC.h"
#include "level/ShowEnemyHealthC.h"
#include "level/StatusC.h"
#include "level/TeleporterC.h"
#include "level/gameplay.h"
#include "level/minimap.h"
#include "survival/Enterwater.h"
#include "survival/enterINDen.h"

namespace desk {

namespace {

// An active object without a StatusC counts as alive; callers that need health must check for the
// component themselves.
bool alive(const eng::GameObject& o) {
    if (!o.activeInHierarchy()) return false;
    const auto* s = o.getComponent<prowl::StatusC>();
    return !s || (!s->dead && s->health > 0);
}

// Height of the top of a creature over its position, in metres.
float topOf(const eng::GameObject& o) {
    const eng::Vec3 s = o.transform().lossyScale();
    // A controller centred at 1 with height 2 and scale 1.5 ends at (1 + 1) * 1.5 = 3.
    if (const auto* cc = o.getComponent<eng::CharacterController>()) return (cc->center.y + 0.5f * cc->height) * s.y;
    if (const auto* ps = o.getComponent<eng::PrimitiveShape>(); ps && !ps->parts.empty()) {
        float top = 0;
        for (const eng::ShapePart& p : ps->parts) top = std::max(top, p.offset.y + 0.5f * p.size.y);
        return top * s.y;
    }
    // Used when neither a controller nor shape parts give a height.
    return 1.5f;
}

// The view's heading on the ground: forward and right, unit length in x/z.
struct Heading {
    eng::Vec2 forward{0, 1}, right{1, 0};
};

// From the view's own axes, so the map and the cue turn exactly as the picture does.
Heading headingOf(const eng::Transform& view) {
    const eng::Vec3 fw = view.forward(), rt = view.right();
    eng::Vec2 f{fw.x, fw.z}, r{rt.x, rt.z};
    const float fm = f.magnitude(), rm = r.magnitude();
    // A view looking straight up or down has almost no forward on the ground; the default heading,
    // +z ahead, avoids dividing by nearly zero.
    if (fm < 1e-4f || rm < 1e-4f) return {};
    return {f / fm, r / rm};
}

// Ground offset d in the view's frame: x to the right, y ahead.
eng::Vec2 inView(const Heading& h, eng::Vec2 d) {
    // Two dot products. With the view facing +x, forward is (1, 0) and right is (0, -1), so an
    // offset of (3, 0) becomes (0, 3): three metres ahead.
    return {d.x * h.right.x + d.y * h.right.y, d.x * h.forward.x + d.y * h.forward.y};
}

// Drops the height; the result's y holds the world's z.
eng::Vec2 ground(eng::Vec3 p) { return {p.x, p.z}; }

// The creature with one of `tags` nearest to `at` within `range` that `ok` accepts, or null.
template <class Ok>
const eng::GameObject* nearest(const eng::World& w, std::initializer_list<const char*> tags, eng::Vec3 at, float range,
                               Ok ok) {
    const eng::GameObject* best = nullptr;
    // Starting at `range` with a strict comparison leaves out a creature exactly that far away,
    // and on a tie the first one found stays, in the order of `tags`.
    float bestD = range;
    for (const char* tag : tags)
        for (const eng::GameObject* o : w.taggedObjects(tag)) {
            if (!ok(*o)) continue;
            const float d = eng::Vec3::distance(o->transform().position(), at);
            if (d < bestD) {
                bestD = d;
                best = o;
            }
        }
    return best;
}

}  // namespace

eng::Color FightView::colour(Kind k) {
    switch (k) {
        case Kind::Hunter: return {0.95f, 0.18f, 0.15f, 1};
        case Kind::Enemy: return {1.0f, 0.62f, 0.12f, 1};
        case Kind::Wildlife: return {0.85f, 0.88f, 0.92f, 1};
        case Kind::Companion: return {0.3f, 0.9f, 0.4f, 1};
    }
    return eng::Color::white();
}

void FightView::clear() {
    markers_.clear();
    bar_.reset();
    map_.reset();
    popups_.clear();
    victims_.clear();
    player_ = nullptr;
    // -1 means no health is known yet, so the next update() can't take the first reading for a
    // loss.
    lastHealth_ = -1;
    flash_ = cue_ = 0;
}

void FightView::update(const eng::World& w, const std::vector<UiItem>& items, int width, int height, float scale,
                       float dt) {
    // Emptied before the early return below, so a frame without a camera or player shows nothing
    // stale. The countdowns run on in either case.
    markers_.clear();
    bar_.reset();
    map_.reset();
    popups_.clear();
    flash_ = std::max(0.f, flash_ - dt);
    cue_ = std::max(0.f, cue_ - dt);
    const eng::Camera* cam = eng::Camera::main();
    const eng::GameObject* player = w.findWithTag("Player");
    if (player && !player->activeInHierarchy()) player = nullptr;
    if (!cam || !player || width <= 0 || height <= 0) {
        // Forgetting the player and its health means that one who comes back with less health
        // doesn't set off the flash.
        player_ = nullptr;
        lastHealth_ = -1;
        return;
    }
    const float H = static_cast<float>(height);
    const eng::Vec3 me = player->transform().position();
    const Heading view = headingOf(cam->transform());
    // Flips y, as the camera measures it from the bottom: at height 720, 700 becomes 20. A point
    // behind the camera has z <= 0 and is refused before `out` is written.
    auto toScreen = [&](eng::Vec3 p, eng::Vec2& out) {
        eng::Vec3 s = cam->worldToScreenPoint(p);
        if (s.z <= 0) return false;
        out = {s.x, H - s.y};
        return out.x >= 0 && out.y >= 0 && out.x < static_cast<float>(width) && out.y < H;
    };

    // Markers over the creatures near the animal.
    const auto* myStatus = player->getComponent<prowl::StatusC>();
    auto mark = [&](const char* tag, auto kindOf) {
        for (const eng::GameObject* o : w.taggedObjects(tag)) {
            if (o == player || !alive(*o) || eng::Vec3::distance(o->transform().position(), me) > kMarkRange) continue;
            eng::Vec2 at;
            // The marker floats 0.35 m above the creature's top, and is skipped if that point is
            // off the screen.
            const eng::Vec3 top = o->transform().position() + eng::Vec3{0, topOf(*o) + 0.35f, 0};
            if (!toScreen(top, at)) continue;
            const Kind k = kindOf(*o);
            markers_.push_back({at, (k == Kind::Hunter || k == Kind::Enemy ? 13.f : 9.f) * scale, k});
        }
    };
    // An enemy whose AI is following this player is a Hunter; any other, including one without an
    // AIsetC, is a plain Enemy.
    mark("Enemy", [&](const eng::GameObject& o) {
        const auto* ai = o.getComponent<prowl::AIsetC>();
        return ai && ai->followTarget.get() == player ? Kind::Hunter : Kind::Enemy;
    });
    mark("innocent", [](const eng::GameObject&) { return Kind::Wildlife; });
    mark("Ally", [](const eng::GameObject&) { return Kind::Companion; });

    // The enemy-health display of the animal's last target, over that creature.
    if (const auto* show = player->getComponent<prowl::ShowEnemyHealthC>(); show && show->show && show->target) {
        const eng::GameObject& t = *show->target;
        const auto* st = t.getComponent<prowl::StatusC>();
        eng::Vec2 at;
        if (alive(t) && st && toScreen(t.transform().position() + eng::Vec3{0, topOf(t) + 0.35f, 0}, at)) {
            // Takes the display's own maximum when it is positive, otherwise the creature's, and
            // never less than 1, so the division below is defined.
            const float max = static_cast<float>(std::max(1, show->maxHp > 0 ? show->maxHp : st->maxHealth));
            const float bw = 120 * scale, bh = 12 * scale;
            // Centred over the point: at scale 1 and (400, 300) the bar starts at x 340, y 270,
            // and its lower edge is 18 pixels above the point.
            bar_ = HealthBar{{at.x - bw * 0.5f, at.y - 18 * scale - bh, bw, bh},
                             std::clamp(static_cast<float>(st->health) / max, 0.f, 1.f),
                             show->enemyName.empty() ? t.name() : show->enemyName};
        }
    }

    // Hurt: a flash, and a cue toward the nearest enemy if one stands close.
    if (myStatus) {
        // A loss counts only against the same player object's previous reading, so a change of
        // player doesn't flash. The reading is stored after this test, and player_ further down.
        if (player == player_ && lastHealth_ >= 0 && myStatus->health < lastHealth_) {
            flash_ = kFlashSeconds;
            if (const eng::GameObject* near = nearest(w, {"Enemy"}, me, kCueRange, alive)) {
                const eng::Vec2 v = inView(view, ground(near->transform().position()) - ground(me));
                // 0 is straight ahead and positive angles turn right: an enemy at (5, 0) in the
                // view gives a quarter turn.
                cueAngle_ = eng::mathf::atan2(v.x, v.y);
                cue_ = kCueSeconds;
            }
        }
        lastHealth_ = myStatus->health;
    }
    player_ = player;

    // Damage numbers: who took each, decided once when it first shows.
    std::unordered_map<const eng::GameObject*, std::pair<bool, bool>> seen;
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(prowl::DamagePopupC)))) {
        const auto* pop = static_cast<const prowl::DamagePopupC*>(c);
        const eng::GameObject* o = &pop->gameObject();
        auto it = victims_.find(o);
        std::pair<bool, bool> who;
        if (it != victims_.end()) {
            who = it->second;
        } else {
            // The filter asks for a StatusC rather than alive(), so the number of a killing blow
            // still finds its dead victim. The answer is kept for later frames, when someone else
            // may stand nearer.
            const eng::GameObject* best = nearest(w, {"Player", "Ally", "Enemy", "innocent"}, o->transform().position(),
                                                  std::numeric_limits<float>::max(), [](const eng::GameObject& v) {
                                                      return v.activeInHierarchy() && v.getComponent<prowl::StatusC>();
                                                  });
            // With no creature found both flags are false, as they are for allies and wildlife.
            who = {best == player, best && best->tag() == "Enemy"};
        }
        seen[o] = who;
        const eng::Vec3 s = pop->targetScreenPosition;
        // damageStyle() compares this rectangle exactly with the label's, so it has to be computed
        // just as the label's is. At height 720, s.y 500 and glide 12 put the top at 208.
        popups_.push_back({{s.x - prowl::DamagePopupC::kLeftOffset, H - s.y - static_cast<float>(pop->glide),
                            prowl::DamagePopupC::kBoxWidth, prowl::DamagePopupC::kBoxHeight},
                           pop->damage,
                           who.first,
                           who.second});
    }
    // Keeps only the popups seen in this pass, so entries for vanished objects don't build up or
    // get matched to a later object at the same address.
    victims_ = std::move(seen);

    // The minimap: the map component's object is the frame's centre, its camera the extent.
    const prowl::gameplay* gp = prowl::gameplay::ins.get();
    const eng::GameObject* mapUi = gp ? gp->Map.get() : nullptr;
    const prowl::minimap* mm = nullptr;
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(prowl::minimap))))
        if (c->isActiveAndEnabled()) mm = static_cast<const prowl::minimap*>(c);
    if (!mapUi || !mapUi->activeInHierarchy() || !mm) return;
    const UiItem* item = nullptr;
    for (const UiItem& it : items)
        if (it.object == mapUi) item = &it;
    // An empty frame is refused here because its smaller side is a divisor below.
    if (!item || item->rect.width <= 0 || item->rect.height <= 0) return;
    const eng::Vec3 centre = mm->transform().position();
    float half = 30;
    if (const auto* mc = mm->getComponent<eng::Camera>()) {
        const float above = centre.y - me.y;
        // Half the ground width the map camera sees at the player's height: 50 m above with a 60
        // degree view gives 50 * tan(30°), about 28.9 m. At 1 m or less above the player, the 30
        // stays.
        if (above > 1) half = above * eng::mathf::tan(mc->fieldOfView * 0.5f * 3.14159265f / 180.f);
    }
    Minimap m;
    m.rect = item->rect;
    // The frame's shorter side spans the whole extent: with half = 30 and a 200 by 150 frame, 60 /
    // 150 = 0.4 m per pixel.
    m.metresPerPixel = 2 * half / std::min(m.rect.width, m.rect.height);
    const eng::Vec2 mid{m.rect.x + m.rect.width * 0.5f, m.rect.y + m.rect.height * 0.5f};
    const eng::Vec2 c0 = ground(centre);
    // Writes `out` even when the point lies outside the frame, which the water marks rely on. At
    // 0.4 m per pixel, a place 20 m ahead of the centre is 50 pixels above the middle.
    auto onMap = [&](eng::Vec3 p, eng::Vec2& out) {
        eng::Vec2 v = inView(view, ground(p) - c0) / m.metresPerPixel;
        out = {mid.x + v.x, mid.y - v.y};
        return std::fabs(v.x) <= m.rect.width * 0.5f && std::fabs(v.y) <= m.rect.height * 0.5f;
    };
    // The map turns with the view, so the player's arrow is measured against it: 0 when both face
    // the same way.
    const eng::Vec2 pf = inView(view, ground(player->transform().forward()));
    m.playerTurn = eng::mathf::atan2(pf.x, pf.y);
    auto dots = [&](const char* tag, MapKind k) {
        for (const eng::GameObject* o : w.taggedObjects(tag)) {
            eng::Vec2 at;
            if (o != player && alive(*o) && onMap(o->transform().position(), at)) m.marks.push_back({k, at, {}, 0});
        }
    };
    // Places before creatures, so creatures are drawn on top.
    for (eng::Component* c : w.objectsOfType(std::type_index(typeid(prowl::Enterwater)))) {
        if (!c->isActiveAndEnabled()) continue;
        const eng::GameObject& o = c->gameObject();
        eng::Vec2 at;
        // The size assumed for water without a box collider.
        eng::Vec3 size{4, 1, 4};
        eng::Vec3 p = o.transform().position();
        if (const auto* box = o.getComponent<eng::BoxCollider>()) {
            const eng::Vec3 s = o.transform().lossyScale();
            size = {box->size.x * s.x, box->size.y * s.y, box->size.z * s.z};
            p = o.transform().transformPoint(box->center);
        }
        // Water has extent, so its centre may lie outside the frame by up to half its longer side
        // and still be marked.
        const float reach = 0.5f * std::max(size.x, size.z) / m.metresPerPixel;
        onMap(p, at);
        if (at.x < m.rect.x - reach || at.x > m.rect.x + m.rect.width + reach || at.y < m.rect.y - reach ||
            at.y > m.rect.y + m.rect.height + reach)
            continue;
        const eng::Vec2 f = inView(view, ground(o.transform().forward()));
        m.marks.push_back({MapKind::Water,
                           at,
                           {0.5f * size.x / m.metresPerPixel, 0.5f * size.z / m.metresPerPixel},
                           eng::mathf::atan2(f.x, f.y)});
    }
    // Places have no health, so being active and enabled is enough, unlike the creatures in
    // dots().
    auto places = [&](std::type_index type, MapKind k) {
        for (eng::Component* c : w.objectsOfType(type)) {
            eng::Vec2 at;
            if (c->isActiveAndEnabled() && onMap(c->transform().position(), at)) m.marks.push_back({k, at, {}, 0});
        }
    };
    places(std::type_index(typeid(prowl::enterINDen)), MapKind::Den);
    places(std::type_index(typeid(prowl::TeleporterC)), MapKind::Teleporter);
    dots("innocent", MapKind::Civilian);
    dots("Ally", MapKind::Companion);
    dots("Enemy", MapKind::Enemy);
    map_ = std::move(m);
}

// False leaves `colour` and `size` untouched, so the caller can keep the label's own style.
bool FightView::damageStyle(const eng::DrawCommand& c, float scale, eng::Color& colour, float& size) const {
    if (c.kind != eng::DrawCommand::Kind::Label) return false;
    for (const Popup& p : popups_) {
        if (p.text != c.text || !(p.rect == c.rect)) continue;
        // Font sizes below 20, including an unset 0, count as 20, and the scale never shrinks
        // below 0.75: on the player at scale 0.5 that gives 20 * 1.5 * 0.75 = 22.5.
        const float base = std::max(static_cast<float>(c.style.fontSize), 20.f);
        if (p.onPlayer) {
            colour = {1, 0.22f, 0.18f, 1};
            size = base * 1.5f * std::max(scale, 0.75f);
        } else if (p.onEnemy) {
            colour = {1, 0.9f, 0.3f, 1};
            size = base * 1.2f * std::max(scale, 0.75f);
        } else {
            colour = {1, 1, 1, 1};
            size = base * std::max(scale, 0.75f);
        }
        return true;
    }
    return false;
}

}  // namespace desk
