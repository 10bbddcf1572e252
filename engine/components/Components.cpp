// Registration and behaviour of the engine's small scene components.
#include "engine/components/Animation.h"
#include "engine/components/Animator.h"
#include "engine/components/AudioSource.h"
#include "engine/components/Camera.h"
#include "engine/components/Rendering.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/gui/Gui.h"

namespace eng {

PROWL_COMPONENT(Animation) {
    r.field<&Animation::clips>("clips");
    r.field<&Animation::clip>("clip");
    r.field<&Animation::playAutomatically>("playAutomatically");
    // The clip on show (highest layer with weight), its normalised time and weight.
    r.property("playing", [](const Animation& a) -> Json { return a.player().topClip(); });
    r.property("normalizedTime",
               [](const Animation& a) -> Json { return a.player().normalizedTime(a.player().topClip()); });
    // No clip on show means no top state, which reads as weight 0 rather than null.
    r.property("weight", [](const Animation& a) -> Json {
        const ClipState* s = a.player().topState();
        return s ? s->weight : 0.f;
    });
    r.property("lastPlayed", [](const Animation& a) -> Json { return a.player().lastPlayed(); });
}

// Every non-const way into the player comes through here, so a run-time addClip() also finds the
// data's clips already in place. The data is taken over once: later changes to `clips` or `clip`
// are not picked up.
ClipPlayer& Animation::ready() {
    if (!dataClipsAdded_) {
        dataClipsAdded_ = true;
        // The first clip of a name wins. With clips named walk, run, walk and a default clip run,
        // the player gets walk and run, and the second walk and the default are skipped.
        for (const ClipRef& c : clips)
            if (c && !player_.has(c->name)) player_.addClip(c);
        if (clip && !player_.has(clip->name)) player_.addClip(clip);
    }
    return player_;
}

void Animation::awake() {
    // Has to come before the play below, which finds the default clip by name in the player.
    ready();
    if (playAutomatically && clip) player_.play(clip->name);
}

void Animation::update() { player_.update(time().deltaTime); }

namespace {

// The parameters of a running machine by name, each as its declared type.
Json machineParameters(const StateMachine& m) {
    // Starts as an object, so a machine without parameters gives {} and stays distinct from the
    // null of a machine that does not exist yet.
    Json out = Json::object();
    for (const ParamDef& p : m.definition().params) {
        switch (p.type) {
            case ParamDef::Bool:
            case ParamDef::Trigger: out[p.name] = m.getBool(p.name); break;
            case ParamDef::Int: out[p.name] = m.getInteger(p.name); break;
            case ParamDef::Float: out[p.name] = m.getFloat(p.name); break;
        }
    }
    return out;
}

}  // namespace

PROWL_COMPONENT(Animator) {
    r.field<&Animator::controller>("controller");
    r.field<&Animator::speed>("speed");
    // Live state of the machine (null before it runs): the state and normalised time of the
    // first layer, every parameter, every layer's weight, and each layer in full.
    r.property("state",
               [](const Animator& a) -> Json { return a.machine() ? Json(a.machine()->currentState(0)) : Json(); });
    r.property("normalizedTime",
               [](const Animator& a) -> Json { return a.machine() ? Json(a.machine()->normalizedTime(0)) : Json(); });
    r.property("parameters",
               [](const Animator& a) -> Json { return a.machine() ? machineParameters(*a.machine()) : Json(); });
    r.property("layerWeights", [](const Animator& a) -> Json {
        if (!a.machine()) return Json();
        // As with the parameters, a machine without layers gives an empty array, not null.
        Json w = Json::array();
        for (int l = 0; l < a.machine()->layerCount(); ++l) w.push_back(a.machine()->layerWeight(l));
        return w;
    });
    r.property("layers", [](const Animator& a) -> Json {
        const StateMachine* m = a.machine();
        if (!m) return Json();
        Json layers = Json::array();
        for (int l = 0; l < m->layerCount(); ++l)
            layers.push_back({{"name", m->definition().layers[static_cast<size_t>(l)].name},
                              {"state", m->currentState(l)},
                              {"normalizedTime", m->normalizedTime(l)},
                              {"weight", m->layerWeight(l)}});
        return layers;
    });
}

// Makes the machine on first use, so another object can set parameters before this component
// wakes. The machine keeps the definition it was made with: `controller` must be set before the
// first call, as a later change is not looked at.
StateMachine& Animator::sm() {
    if (!sm_) {
        // Without a controller the machine runs on one empty definition shared by all such
        // animators, so callers always get a machine back and need no null test.
        static const auto kEmpty = std::make_shared<const StateMachineDef>();
        sm_.emplace(controller ? controller : kEmpty);
        sm_->speed = speed;
    }
    return *sm_;
}

void Animator::awake() { sm(); }

void Animator::update() {
    // Copies the public field every frame, so a new `speed` counts from the next update. The call
    // to sm() also makes the machine if needed, which is what allows the plain sm_ access after
    // it.
    sm().speed = speed;
    sm_->update(time().deltaTime);
}

PROWL_COMPONENT(AudioSource) {
    r.field<&AudioSource::clip>("clip");
    r.field<&AudioSource::playOnAwake>("playOnAwake");
    r.field<&AudioSource::loop>("loop");
    r.field<&AudioSource::volume>("volume");
    r.property("isPlaying", [](const AudioSource& a) -> Json { return a.isPlaying(); });
}

// Hands the fields to the player even when nothing is to play. From then on update() can tell a
// clip that was taken away from one that was never set.
void AudioSource::awake() {
    player_.clip = clip;
    player_.loop = loop;
    player_.volume = volume;
    if (playOnAwake && clip) player_.play();
}

// The player works on copies of the fields, taken here and in awake(). A `loop` or `volume` set on
// the component afterwards reaches the player with the next play().
void AudioSource::play() {
    player_.clip = clip;
    player_.loop = loop;
    player_.volume = volume;
    player_.play();
}

void AudioSource::stop() { player_.stop(); }

void AudioSource::playOneShot(const AudioClipRef& c) { player_.playOneShot(c); }

void AudioSource::update() {
    // True only when the player still has a clip and the component's was cleared. Swapping one
    // clip for another does not stop the sound; the new one is taken over by the next play().
    if (player_.clip != clip && !clip) player_.stop();
    // Unscaled time, unlike the animation components: slowing or pausing the game's time does not
    // hold back the playback clock.
    player_.update(time().unscaledDeltaTime);
}

PROWL_COMPONENT(Camera) {
    r.field<&Camera::fieldOfView>("fieldOfView");
    r.field<&Camera::nearClip>("nearClip");
    r.field<&Camera::farClip>("farClip");
    r.field<&Camera::background>("background");
}

// Builds a fresh snapshot on each call, so a moved camera or a resized screen shows at once. Code
// that needs several points from the same view can keep one snapshot instead of rebuilding it for
// each point.
CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fovDeg = fieldOfView;
    v.nearClip = nearClip;
    v.farClip = farClip;
    v.screenW = static_cast<float>(screen::width());
    v.screenH = static_cast<float>(screen::height());
    return v;
}

// Searches anew on each call, in the order the world lists the tagged objects. A tagged object
// that is inactive, has no camera or has a disabled one is passed over, and null comes back when
// none is left, so callers must test for it.
Camera* Camera::main() {
    for (GameObject* o : world().taggedObjects("MainCamera"))
        if (o->activeInHierarchy())
            if (auto* c = o->getComponent<Camera>(); c && c->enabled()) return c;
    return nullptr;
}

// --- render data ---------------------------------------------------------------

static const bool kShapeKinds = (registerEnum<ShapePart::Kind>({"Box", "Sphere", "Capsule", "Cylinder"}),
                                 registerEnum<WrapMode>({"Clamp", "Loop", "PingPong"}), true);

PROWL_RECORD(ShapePart) {
    r.field<&ShapePart::kind>("kind");
    r.field<&ShapePart::offset>("offset");
    r.field<&ShapePart::size>("size");
    r.field<&ShapePart::rotation>("rotation");
    r.field<&ShapePart::color>("color");
    r.field<&ShapePart::role>("role");
}

PROWL_RECORD(Keyframe) {
    r.field<&Keyframe::time>("time");
    r.field<&Keyframe::value>("value");
    r.field<&Keyframe::inTangent>("inTangent");
    r.field<&Keyframe::outTangent>("outTangent");
}

PROWL_RECORD(GradientColorKey) {
    r.field<&GradientColorKey::color>("color");
    r.field<&GradientColorKey::time>("time");
}

PROWL_RECORD(GradientAlphaKey) {
    r.field<&GradientAlphaKey::alpha>("alpha");
    r.field<&GradientAlphaKey::time>("time");
}

namespace {

// Curves read as {"keys": [...], "preWrap": "Loop", "postWrap": "Loop"}.
class CurveField final : public FieldType {
public:
    // Reads over the curve's present value: a key left out keeps what it had, so {"preWrap":
    // "Loop"} changes only that one setting. An unknown key throws, but the keys handled before it
    // have already been stored.
    void read(void* f, const Json& j, LoadContext& ctx) const override {
        auto& c = *static_cast<AnimationCurve*>(f);
        if (!j.is_object()) detail::typeError("a curve {\"keys\": [...]}", j);
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "keys") fieldTypeOf<std::vector<Keyframe>>().read(&c.keys, it.value(), ctx);
            else if (it.key() == "preWrap") fieldTypeOf<WrapMode>().read(&c.preWrap, it.value(), ctx);
            else if (it.key() == "postWrap") fieldTypeOf<WrapMode>().read(&c.postWrap, it.value(), ctx);
            else throw DataError("a curve has no field '" + it.key() + "'");
        }
    }
    Json write(const void* f) const override {
        const auto& c = *static_cast<const AnimationCurve*>(f);
        return Json{{"keys", fieldTypeOf<std::vector<Keyframe>>().write(&c.keys)},
                    {"preWrap", fieldTypeOf<WrapMode>().write(&c.preWrap)},
                    {"postWrap", fieldTypeOf<WrapMode>().write(&c.postWrap)}};
    }
    // A curve is plain data with no references to other objects, so assignment is enough and the
    // clone context is not needed.
    void copy(void* d, const void* s, const CloneContext&) const override {
        *static_cast<AnimationCurve*>(d) = *static_cast<const AnimationCurve*>(s);
    }
    std::string_view typeName() const override { return "curve"; }
};

// Gradients read as {"colors": [{"color":[r,g,b],"time":0}], "alphas": [...], "mode": "Blend"}.
class GradientField final : public FieldType {
public:
    void read(void* f, const Json& j, LoadContext& ctx) const override {
        auto& g = *static_cast<Gradient*>(f);
        if (!j.is_object()) detail::typeError("a gradient {\"colors\": [...], \"alphas\": [...]}", j);
        // Begins from the present keys because setKeys() takes both lists together. Data that
        // gives only "colors" thereby keeps the alphas the gradient already had.
        std::vector<GradientColorKey> colors = g.colorKeys();
        std::vector<GradientAlphaKey> alphas = g.alphaKeys();
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "colors") fieldTypeOf<std::vector<GradientColorKey>>().read(&colors, it.value(), ctx);
            else if (it.key() == "alphas") fieldTypeOf<std::vector<GradientAlphaKey>>().read(&alphas, it.value(), ctx);
            else if (it.key() == "mode") g.mode = it.value() == "Fixed" ? Gradient::Mode::Fixed : Gradient::Mode::Blend;
            else throw DataError("a gradient has no field '" + it.key() + "'");
        }
        // Set once after the loop, so the order of "colors" and "alphas" in the data does not
        // matter, and an unknown field that throws leaves the old keys in place.
        g.setKeys(std::move(colors), std::move(alphas));
    }
    Json write(const void* f) const override {
        const auto& g = *static_cast<const Gradient*>(f);
        return Json{{"colors", fieldTypeOf<std::vector<GradientColorKey>>().write(&g.colorKeys())},
                    {"alphas", fieldTypeOf<std::vector<GradientAlphaKey>>().write(&g.alphaKeys())}};
    }
    void copy(void* d, const void* s, const CloneContext&) const override {
        *static_cast<Gradient*>(d) = *static_cast<const Gradient*>(s);
    }
    std::string_view typeName() const override { return "gradient"; }
};

// Shape parts read and write as an array of parts; a copy shares the source's list.
class ShapePartsField final : public FieldType {
public:
    // Reads into a new list and replaces the old one whole, without merging. The old list may be
    // shared with copies, which must not change, and a failed read leaves the field as it was.
    void read(void* f, const Json& j, LoadContext& ctx) const override {
        ShapeParts::List parts;
        list().read(&parts, j, ctx);
        *static_cast<ShapeParts*>(f) = std::move(parts);
    }
    // The outer list() is the field type of a plain vector of parts, from the helper below; the
    // inner one is the parts' own list.
    Json write(const void* f) const override { return list().write(&static_cast<const ShapeParts*>(f)->list()); }
    void copy(void* d, const void* s, const CloneContext&) const override {
        *static_cast<ShapeParts*>(d) = *static_cast<const ShapeParts*>(s);
    }
    std::string_view typeName() const override { return list().typeName(); }
    void check(const Json& j) const override { list().check(j); }

private:
    static const FieldType& list() { return fieldTypeOf<ShapeParts::List>(); }
};

}  // namespace

// Copy on write. With three holders of one list, the caller gets its own copy and the other two go
// on sharing the old one; a sole holder is edited in place. Do not keep the reference across a
// copy of the ShapeParts: the copy shares the list again, and writes through the old reference
// would show in both. Call edit() again instead.
ShapeParts::List& ShapeParts::edit() {
    if (!list_ || list_.use_count() > 1) list_ = std::make_shared<List>(list());
    return *list_;
}

const ShapeParts::List& ShapeParts::none() {
    // One constant list that lives as long as the process, so references to it stay valid.
    static const List kNone;
    return kNone;
}

// This specialisation and the two below must be declared before any use that would instantiate the
// general template for their type. Each field type is a local static made on the first call, so
// registration that runs during static initialisation does not depend on the order of the files.
template <>
const FieldType& fieldTypeOf<ShapeParts>() {
    static const ShapePartsField f;
    return f;
}

template <>
const FieldType& fieldTypeOf<Gradient>() {
    static const GradientField f;
    return f;
}

template <>
const FieldType& fieldTypeOf<AnimationCurve>() {
    static const CurveField f;
    return f;
}

PROWL_COMPONENT(PrimitiveShape) { r.field<&PrimitiveShape::parts>("parts"); }

PROWL_COMPONENT(MeshFilter) { r.field<&MeshFilter::sharedMesh>("sharedMesh"); }

// The first call swaps `sharedMesh` for the result of ownCopy(), and later calls return that same
// mesh, so repeated access does not copy again. With no mesh set it returns null and leaves the
// flag alone, so a mesh assigned later is still copied on the next call.
MeshRef MeshFilter::mesh() {
    if (!ownCopy_ && sharedMesh) {
        sharedMesh = ownCopy(sharedMesh);
        ownCopy_ = true;
    }
    return sharedMesh;
}

PROWL_COMPONENT(Renderer) { r.field<&Renderer::sharedMaterials>("sharedMaterials"); }

}  // namespace eng
