/*
 * Reads a clip or state name as an action by keywords, then turns that action into rigid motion of
 * a creature's parts. playingAction finds the animation that speaks for a shape, and its result
 * goes through makePose, which sets the whole-body offset, rotation and pivot. settleOnGround may
 * then add a lift, which it finds by trial calls to placePart, so it has to run after makePose and
 * before the parts are placed for good. Nothing is kept between calls: the Pose carries all the
 * state.
 */
#include "app/desktop/ShapePose.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/components/Animation.h"
#include "engine/components/Animator.h"

namespace desk {

namespace {

constexpr float kPi = 3.14159265f;

// The cast to unsigned char matters: std::tolower is undefined for negative values other than EOF,
// which a plain char can hold for bytes outside ASCII.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

}  // namespace

// Words are matched anywhere in the lowercased name and the first test that succeeds wins.
// "RunAttack" becomes "runattack" and gives Attack, since the attack words are tried before "run".
Action classifyAction(std::string_view name) {
    if (name.empty()) return Action::None;
    std::string s = lower(name);
    // Order matters: "death" before "eat", "swim" before "idle" in "swimidle".
    if (has(s, "die") || has(s, "death") || has(s, "dead")) return Action::Die;
    if (has(s, "sleep") || has(s, "rest") || has(s, "lie") || has(s, "lying")) return Action::Sleep;
    if (has(s, "swim") || has(s, "water")) return Action::Swim;
    // "gethit" and "hitted" both contain "hit", so they land in this branch and have to be told
    // apart here; the Flinch test further down would come too late for them.
    if (has(s, "attack") || has(s, "atk") || has(s, "strike") || has(s, "bite") || has(s, "combo") || has(s, "skill") ||
        has(s, "claw") || has(s, "hit") || has(s, "fire"))
        return has(s, "gethit") || has(s, "hitted") ? Action::Flinch : Action::Attack;
    if (has(s, "eat") || has(s, "feed")) return Action::Eat;
    if (has(s, "flinch") || has(s, "hurt") || has(s, "damage") || has(s, "knock")) return Action::Flinch;
    if (has(s, "roll") || has(s, "dodge") || has(s, "evade")) return Action::Dodge;
    if (has(s, "jump") || has(s, "leap")) return Action::Jump;
    if (has(s, "run") || has(s, "sprint") || has(s, "gallop")) return Action::Run;
    if (has(s, "walk") || has(s, "move") || has(s, "strife") || has(s, "turn") || has(s, "crawl")) return Action::Walk;
    // An unrecognised name still means something is playing, so it is Idle. None is left for an
    // empty name, which fromAnimator passes over.
    return Action::Idle;
}

const char* actionName(Action a) {
    switch (a) {
        case Action::None: return "none";
        case Action::Idle: return "idle";
        case Action::Walk: return "walk";
        case Action::Run: return "run";
        case Action::Attack: return "attack";
        case Action::Eat: return "eat";
        case Action::Sleep: return "sleep";
        case Action::Swim: return "swim";
        case Action::Jump: return "jump";
        case Action::Die: return "die";
        case Action::Dodge: return "dodge";
        case Action::Flinch: return "flinch";
    }
    return "none";
}

namespace {

// Writes to `out` only once success is certain, so after a false result the caller can try the
// next source with the same object. fromAnimator keeps the same rule.
bool fromAnimation(const eng::Animation& an, PlayingAction& out) {
    const eng::ClipState* s = an.player().topState();
    if (!s || !s->clip) return false;
    out.name = s->clip->name;
    out.time = s->time;
    // A clip without a positive length counts as one second long, which keeps the divisions below
    // from dividing by zero.
    float len = s->clip->length > 0 ? s->clip->length : 1.f;
    // At 5 s into a 2 s clip, time / len is 2.5: a looping clip is at phase 0.5, while the other
    // wrap modes stay at 1 and hold the end of the pose.
    out.phase = s->clip->wrap == eng::AnimationClip::Wrap::Loop ? std::fmod(s->time / len, 1.f)
                                                                : std::clamp(s->time / len, 0.f, 1.f);
    out.action = classifyAction(out.name);
    return true;
}

bool fromAnimator(eng::Animator& an, PlayingAction& out) {
    if (!an.controller) return false;
    eng::StateMachine& sm = an.sm();
    // The highest weighted layer whose state means something beyond standing about.
    int best = -1;
    // Runs from the top layer down and stops at the first action other than Idle. An idle layer is
    // only remembered as a fallback, so "Idle" on layer 1 over "Run" on layer 0 gives Run. Layer 0
    // counts whatever its weight.
    for (int l = sm.layerCount() - 1; l >= 0; --l) {
        if (l > 0 && sm.layerWeight(l) <= 0) continue;
        Action a = classifyAction(sm.currentState(l));
        if (a != Action::None && a != Action::Idle) {
            best = l;
            break;
        }
        if (best < 0 && a != Action::None) best = l;
    }
    if (best < 0) return false;
    out.name = sm.currentState(best);
    out.action = classifyAction(out.name);
    float nt = sm.normalizedTime(best);
    out.phase = nt - std::floor(nt);
    // Normalised time goes on counting past 1, and its fraction would drop back to 0. Pinning the
    // phase keeps a dead or sleeping body down instead of letting it stand up and fall again.
    if (nt >= 1 && (out.action == Action::Die || out.action == Action::Sleep)) out.phase = 1;
    // Time is rebuilt from the passes made: 1.5 passes of a 2 s clip give 3 s. The minimum length
    // keeps it advancing for a clip of zero length.
    out.time = nt * std::max(sm.currentClipLength(best), 0.01f);
    return true;
}

bool fromObject(const eng::GameObject& o, PlayingAction& out) {
    auto* an = o.getComponent<eng::Animation>();
    if (an && an->isActiveAndEnabled() && fromAnimation(*an, out)) return true;
    auto* am = o.getComponent<eng::Animator>();
    if (am && am->isActiveAndEnabled() && fromAnimator(*am, out)) return true;
    return false;
}

// Depth first, parent before children. An inactive child is skipped together with everything below
// it.
bool fromTree(const eng::Transform& t, PlayingAction& out) {
    if (fromObject(t.gameObject(), out)) return true;
    for (eng::Transform* c : t.children())
        if (c->gameObject().activeInHierarchy() && fromTree(*c, out)) return true;
    return false;
}

}  // namespace

PlayingAction playingAction(const eng::GameObject& shapeObject) {
    PlayingAction out;
    for (const eng::Transform* t = &shapeObject.transform(); t; t = t->parent())
        if (fromObject(t->gameObject(), out)) return out;
    const eng::Transform* root = &shapeObject.transform();
    while (root->parent()) root = root->parent();
    // The result can be ignored: if the search finds nothing, `out` still holds its defaults, with
    // Action::None.
    fromTree(*root, out);
    return out;
}

// Offsets are fractions of the height, so small and large creatures move in proportion. One-off
// moves follow the phase, while repeating ones such as strides and breathing follow the time in
// seconds, so they don't depend on the clip's length.
Pose makePose(const PlayingAction& a, float minY, float maxY) {
    Pose p;
    p.action = a.action;
    p.phase = a.phase;
    p.time = a.time;
    p.minY = minY;
    p.maxY = maxY;
    float h = std::max(maxY - minY, 0.1f);
    p.pivot = {0, minY + h * 0.5f, 0};
    float out = std::sin(kPi * std::clamp(a.phase, 0.f, 1.f));  // 0 -> 1 -> 0 over the clip
    float settle = std::clamp(a.phase * 3.f, 0.f, 1.f);         // eases into a held pose
    switch (a.action) {
        case Action::None: break;
        case Action::Idle: p.bodyOffset.y = 0.02f * h * std::sin(2 * kPi * a.time * 0.5f); break;
        case Action::Walk:
        case Action::Run: {
            float rate = a.action == Action::Run ? 3.f : 1.8f;
            // The absolute value makes the body bob only upwards, twice per leg cycle. placePart
            // swings the legs at these same rates, so change both together or the bob drifts from
            // the stride.
            p.bodyOffset.y =
                (a.action == Action::Run ? 0.06f : 0.03f) * h * std::fabs(std::sin(2 * kPi * a.time * rate));
            if (a.action == Action::Run) p.bodyRotation = eng::Quat::euler(6, 0, 0);
            break;
        }
        case Action::Attack:
            // Lunge: the whole body darts forward, nose down, and comes back.
            p.bodyOffset = {0, 0.05f * h * out, 0.45f * h * out};
            p.bodyRotation = eng::Quat::euler(18 * out, 0, 0);
            break;
        case Action::Eat:
            // Bow: nose to the ground, bobbing while chewing.
            p.bodyRotation = eng::Quat::euler(22 * settle + 4 * std::sin(2 * kPi * a.time * 2), 0, 0);
            // The pivot is on the ground and behind the centre, since +z is forward, so the front
            // of the body sinks as it bows.
            p.pivot = {0, minY, -0.25f * h};
            break;
        case Action::Sleep:
            // Lying on the side, breathing slowly.
            p.bodyRotation = eng::Quat::euler(0, 0, 80 * settle);
            p.pivot = {0, minY, 0};
            p.bodyOffset.y = 0.015f * h * std::sin(2 * kPi * a.time * 0.3f);
            break;
        case Action::Die:
            // At phase 0.2, settle is 0.6 and the body has rolled 54 degrees; from a third of the
            // clip onwards it lies at the full 90.
            p.bodyRotation = eng::Quat::euler(0, 0, 90 * settle);
            p.pivot = {0, minY, 0};
            break;
        case Action::Swim:
            // Low in the water, nose up, rolling gently with the strokes.
            p.bodyOffset.y = -0.45f * h + 0.04f * h * std::sin(2 * kPi * a.time * 1.2f);
            p.bodyRotation = eng::Quat::euler(-12, 0, 6 * std::sin(2 * kPi * a.time * 1.2f));
            break;
        case Action::Jump:
            p.bodyOffset.y = 0.5f * h * out;
            p.bodyRotation = eng::Quat::euler(-10 * out, 0, 0);
            break;
        case Action::Dodge:
            // A whole turn ends in the orientation it started from, so there is no jump when the
            // action ends.
            p.bodyRotation = eng::Quat::euler(360 * std::clamp(a.phase, 0.f, 1.f), 0, 0);
            p.bodyOffset.y = 0.1f * h * out;
            break;
        case Action::Flinch:
            p.bodyOffset.z = -0.15f * h * out;
            p.bodyRotation = eng::Quat::euler(-14 * out, 0, 0);
            break;
    }
    return p;
}

// Applies the swing for the part's role first, then the body's motion. A swing multiplies from the
// left, so it turns about the object's axes after the part's own rotation, and it leaves the
// part's offset where it was.
PlacedPart placePart(const Pose& pose, const eng::ShapePart& part, int index) {
    eng::Vec3 off = part.offset;
    eng::Quat rot = eng::Quat::euler(part.rotation);
    float h = std::max(pose.maxY - pose.minY, 0.1f);
    const std::string& role = part.role;
    float t = pose.time;
    // Diagonal legs move together.
    float side = ((off.x >= 0) != (off.z >= 0)) ? 1.f : -1.f;
    // Parts on the centre line can't be told apart by quadrant and would all get -1, so odd
    // indices are flipped to make them alternate.
    if (index % 2 && off.x == 0 && off.z == 0) side = -side;

    switch (pose.action) {
        case Action::Walk:
        case Action::Run:
        case Action::Swim: {
            float rate = pose.action == Action::Run ? 3.f : pose.action == Action::Swim ? 1.2f : 1.8f;
            float swing = pose.action == Action::Run ? 35.f : pose.action == Action::Swim ? 45.f : 22.f;
            float s = std::sin(2 * kPi * t * rate);
            if (role == "leg") rot = eng::Quat::euler(swing * s * side, 0, 0) * rot;
            if (role == "tail") rot = eng::Quat::euler(0, 20 * s, 0) * rot;
            if (role == "head") off.y += 0.02f * h * s;
            break;
        }
        case Action::Attack: {
            // The same half sine as in makePose, so head, front legs and tail reach furthest at
            // phase 0.5, together with the lunge.
            float out = std::sin(kPi * std::clamp(pose.phase, 0.f, 1.f));
            if (role == "head") off.z += 0.2f * h * out;
            if (role == "leg" && off.z > 0) rot = eng::Quat::euler(-40 * out, 0, 0) * rot;
            if (role == "tail") rot = eng::Quat::euler(-25 * out, 0, 0) * rot;
            break;
        }
        case Action::Eat:
            if (role == "head") {
                // The same ramp as `settle` in makePose, so the head goes down along with the bow.
                off.y -= 0.15f * h * std::clamp(pose.phase * 3.f, 0.f, 1.f);
                off.z += 0.05f * h * std::sin(2 * kPi * t * 2);
            }
            break;
        case Action::Idle:
            if (role == "tail") rot = eng::Quat::euler(0, 10 * std::sin(2 * kPi * t * 0.4f), 0) * rot;
            break;
        case Action::Sleep:
        case Action::Die:
            if (role == "leg") rot = eng::Quat::euler(0, 0, -30 * side) * rot;
            break;
        default: break;
    }
    // The whole-body part of the pose, about the pivot.
    off = pose.pivot + pose.bodyRotation * (off - pose.pivot) + pose.bodyOffset;
    // Added after the body's rotation, so it raises the part straight up however the body is
    // turned.
    off.y += pose.lift;
    rot = pose.bodyRotation * rot;
    return {off, rot};
}

// Only ever raises the body. The lift is cleared first because placePart adds it, and an old value
// would distort the measurement. With no parts, `lowest` stays huge and the lift stays 0.
void settleOnGround(Pose& pose, const std::vector<eng::ShapePart>& parts) {
    if (pose.action != Action::Eat && pose.action != Action::Sleep && pose.action != Action::Die) return;
    pose.lift = 0;
    float lowest = 1e9f;
    for (size_t k = 0; k < parts.size(); ++k) {
        PlacedPart p = placePart(pose, parts[k], static_cast<int>(k));
        // Half the height of the part's turned box.
        eng::Vec3 s = parts[k].size * 0.5f;
        // Sums how far each turned half axis reaches vertically. A 1 x 2 x 1 part rolled 90
        // degrees about z gives 0.5 + 0 + 0 = 0.5, where upright it would be 1.
        float half = std::fabs((p.rotation * eng::Vec3{s.x, 0, 0}).y) +
                     std::fabs((p.rotation * eng::Vec3{0, s.y, 0}).y) +
                     std::fabs((p.rotation * eng::Vec3{0, 0, s.z}).y);
        lowest = std::min(lowest, p.offset.y - half);
    }
    if (lowest < pose.minY) pose.lift = pose.minY - lowest;
}

}  // namespace desk
