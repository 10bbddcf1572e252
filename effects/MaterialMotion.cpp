/*
 * Turns motion layers into shader property values on a renderer's shared materials, in two phases.
 * At start the layers are grouped by target and their material indices clamped to the renderer's
 * list; each update then only records the game time, looks up each group's material and marks it
 * as pending. The values are computed later, when a marked material calls back into `produce`,
 * from the recorded time and the groups as they then stand. A change to the layer list has to be
 * followed by UpdateMapping, because the groups hold copies of the layers.
 */
#include "effects/MaterialMotion.h"

#include <algorithm>

#include "engine/components/Rendering.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/math/Mathf.h"

namespace prowl {

// The comma expression registers both enums during static initialisation; the names stand in the
// order of the enumerators' values, from 0 upwards.
static const bool kMotionEnumNames =
    (eng::registerEnum<MotionPropertyType>({"Color", "Vector", "Float", "Range", "TexEnv"}),
     eng::registerEnum<TextureMotionType>({"scroll", "scale", "flipbook"}), true);

PROWL_RECORD(MotionLayer) {
    r.field<&MotionLayer::mMaterialID>("mMaterialID");
    r.field<&MotionLayer::mShaderProperty>("mShaderProperty");
    r.field<&MotionLayer::mMotionProperty>("mMotionProperty");
    r.field<&MotionLayer::mAnimCurveX>("mAnimCurveX");
    r.field<&MotionLayer::mAnimCurveY>("mAnimCurveY");
    r.field<&MotionLayer::mTextureMotionType>("mTextureMotionType");
    r.field<&MotionLayer::mSpeed>("mSpeed");
    r.field<&MotionLayer::mRows>("mRows");
    r.field<&MotionLayer::mCollumns>("mCollumns");
    r.field<&MotionLayer::mStartFrame>("mStartFrame");
    r.field<&MotionLayer::mEndFrame>("mEndFrame");
    r.field<&MotionLayer::mGradient>("mGradient");
}

PROWL_COMPONENT(MaterialMotion) {
    r.field<&MaterialMotion::mUpdate>("mUpdate");
    r.field<&MaterialMotion::mLayers>("mLayers");
    r.field<&MaterialMotion::mMapping>("mMapping");
    r.field<&MaterialMotion::mMaterialCount>("mMaterialCount");
    r.method<&MaterialMotion::AddLayer>("AddLayer");
    r.method<static_cast<void (MaterialMotion::*)(int)>(&MaterialMotion::RemoveLayer)>("RemoveLayer");
    r.method<&MaterialMotion::UpdateMapping>("UpdateMapping");
    r.method<&MaterialMotion::UpdateMaterials>("UpdateMaterials");
    r.method<&MaterialMotion::Reset>("Reset");
}

eng::AnimationCurve MotionLayer::defaultCurve() {
    eng::AnimationCurve c = eng::AnimationCurve::linear(0, 0, 1, 1);
    c.preWrap = c.postWrap = eng::WrapMode::Loop;
    return c;
}

// Folds the phase into one cycle before sampling: with mSpeed 0.5 and t = 3, 1.5 becomes 0.5. The
// curves below rely on their wrap modes instead.
eng::Color MotionLayer::EvaluateColor(float t) const { return mGradient.evaluate(eng::mathf::rem(mSpeed * t, 1.f)); }

float MotionLayer::EvaluateFloat(float t) const { return mAnimCurveX.evaluate(mSpeed * t); }

eng::Vec2 MotionLayer::EvaluateVector2(float t) const {
    return {mAnimCurveX.evaluate(mSpeed * t), mAnimCurveY.evaluate(mSpeed * t)};
}

// Speed, curves and gradient are not compared, so layers that differ in them still share a group
// and get combined.
bool MotionLayer::sameTarget(const MotionLayer& o) const {
    return mMaterialID == o.mMaterialID && mMotionProperty == o.mMotionProperty &&
           mShaderProperty == o.mShaderProperty && mTextureMotionType == o.mTextureMotionType;
}

void MaterialMotion::start() {
    // Only the first MaterialMotion of an object animates it; a later one would
    // fight it for the same materials.
    if (gameObject().getComponent<MaterialMotion>() != this) {
        eng::Log::warning(std::string(kDuplicateWarning) + gameObject().name());
        eng::destroy(this);
        return;
    }
    UpdateMapping();
    ValidateMaterialIndices();
}

void MaterialMotion::update() { MaterialMotionStep(); }

// Materials were handed a raw `this` by markPending, so those still alive must drop it before the
// object goes.
MaterialMotion::~MaterialMotion() {
    for (auto& w : marked_)
        if (auto m = w.lock()) m->forgetPending(this);
}

void MaterialMotion::onDestroy() {
    // The last frame's values stay on the shared materials.
    for (auto& w : marked_)
        if (auto m = w.lock()) m->settle();
}

void MaterialMotion::MaterialMotionStep() {
    if (mLayers.empty()) return;
    auto* renderer = getComponent<eng::Renderer>();
    if (!renderer) return;
    // Validation runs again only when the material count has changed; if it fails, the frame is
    // skipped.
    if (static_cast<int>(renderer->sharedMaterials.size()) != mMaterialCount && !ValidateMaterialIndices()) return;
    // Still needed after the check above: a count of 0 that matches mMaterialCount skips
    // validation, and an empty mapping passes it.
    if (renderer->sharedMaterials.empty()) return;
    time_ = static_cast<float>(eng::time().time);
    targets_.resize(mMapping.size());
    for (size_t i = 0; i < mMapping.size(); ++i) {
        eng::Material* mat = targets_[i] = targetOf(mMapping[i], *renderer);
        if (!mat) continue;
        mat->markPending(this);
        // An expired entry locks to null and so never equals `mat`, even if a new material reuses
        // the old address.
        auto same = [&](const std::weak_ptr<eng::Material>& w) { return w.lock().get() == mat; };
        if (std::none_of(marked_.begin(), marked_.end(), same))
            for (const eng::MaterialRef& m : renderer->sharedMaterials)
                if (m.get() == mat) marked_.push_back(m);
    }
}

// Uses time_, not the current time, so a late read gets the values of the marked frame. Both
// bounds are checked because the mapping may have been rebuilt since targets_ was filled.
void MaterialMotion::produce(eng::Material& target) {
    for (size_t i = 0; i < targets_.size() && i < mMapping.size(); ++i)
        if (targets_[i] == &target) applyGroup(mMapping[i], target, time_);
}

void MaterialMotion::AddLayer() {
    mLayers.emplace_back();
    UpdateMapping();
}

void MaterialMotion::RemoveLayer(const MotionLayer& pLayer) {
    for (size_t i = 0; i < mLayers.size(); ++i) {
        // Compares addresses, so an equal copy removes nothing. After the erase `pLayer` no longer
        // refers to the removed layer, hence the immediate return.
        if (&mLayers[i] == &pLayer) {
            mLayers.erase(mLayers.begin() + static_cast<std::ptrdiff_t>(i));
            UpdateMapping();
            return;
        }
    }
}

void MaterialMotion::RemoveLayer(int pIndex) {
    if (pIndex < 0 || pIndex >= static_cast<int>(mLayers.size())) return;
    mLayers.erase(mLayers.begin() + pIndex);
    UpdateMapping();
}

// Groups keep the order of their first layers: A, B, A' with A and A' alike gives {A, A'} and {B}.
// Indices are copied unclamped from mLayers.
void MaterialMotion::UpdateMapping() {
    mMapping.clear();
    std::vector<bool> grouped(mLayers.size(), false);
    for (size_t i = 0; i < mLayers.size(); ++i) {
        if (grouped[i]) continue;
        std::vector<MotionLayer> group{mLayers[i]};
        grouped[i] = true;
        for (size_t j = i + 1; j < mLayers.size(); ++j) {
            if (!grouped[j] && mLayers[j].sameTarget(mLayers[i])) {
                group.push_back(mLayers[j]);
                grouped[j] = true;
            }
        }
        mMapping.push_back(std::move(group));
    }
}

// Only the first layer of a group is clamped, since targetOf reads no other. On failure
// mMaterialCount keeps its old value, so a later step can still notice the mismatch.
bool MaterialMotion::ValidateMaterialIndices() {
    auto* renderer = getComponent<eng::Renderer>();
    if (!renderer) return false;
    int count = static_cast<int>(renderer->sharedMaterials.size());
    for (auto& group : mMapping) {
        if (group.empty()) continue;
        if (count == 0) return false;
        group.front().mMaterialID = eng::mathf::clamp(group.front().mMaterialID, 0, count - 1);
    }
    mMaterialCount = count;
    return true;
}

// Writes at once with the current time, without marking anything as pending.
void MaterialMotion::UpdateMaterials() {
    auto* renderer = getComponent<eng::Renderer>();
    if (!renderer || renderer->sharedMaterials.empty()) return;
    const float t = static_cast<float>(eng::time().time);
    for (const auto& group : mMapping)
        if (eng::Material* mat = targetOf(group, *renderer)) applyGroup(group, *mat, t);
}

eng::Material* MaterialMotion::targetOf(const std::vector<MotionLayer>& group, const eng::Renderer& renderer) {
    const auto& materials = renderer.sharedMaterials;
    if (group.empty() || materials.empty()) return nullptr;
    // A layer added since the last validation may still point past the list.
    const int last = static_cast<int>(materials.size()) - 1;
    return materials[static_cast<size_t>(eng::mathf::clamp(group.front().mMaterialID, 0, last))].get();
}

void MaterialMotion::applyGroup(const std::vector<MotionLayer>& group, eng::Material& mat, float t) {
    const MotionLayer& head = group.front();
    switch (head.mMotionProperty) {
        case MotionPropertyType::Color: {
            eng::Color sum{0, 0, 0, 0};
            for (const auto& l : group) sum = sum + l.EvaluateColor(t);
            // The mean covers alpha too: opaque red and opaque blue give (0.5, 0, 0.5, 1).
            mat.setColor(head.mShaderProperty, sum / static_cast<float>(group.size()));
            break;
        }
        case MotionPropertyType::Float:
        case MotionPropertyType::Range: {
            float sum = 0;
            for (const auto& l : group) sum += l.EvaluateFloat(t);
            mat.setFloat(head.mShaderProperty, sum);
            break;
        }
        case MotionPropertyType::TexEnv: {
            eng::Vec2 sum{0, 0};
            for (const auto& l : group) sum += l.EvaluateVector2(t);
            // Scale is written as summed, while scroll and flipbook go to the offset, folded by 1:
            // 0.75 + 0.5 = 1.25 becomes 0.25.
            if (head.mTextureMotionType == TextureMotionType::scale) mat.setTextureScale(head.mShaderProperty, sum);
            else mat.setTextureOffset(head.mShaderProperty, WrapVector2(sum));
            break;
        }
        case MotionPropertyType::Vector: break;
    }
}

void MaterialMotion::Reset() {
    mLayers.clear();
    mLayers.emplace_back();
    UpdateMapping();
    ValidateMaterialIndices();
}

// Changes its argument in place as well as returning the result.
eng::Vec2 MaterialMotion::WrapVector2(eng::Vec2& pVector) {
    pVector.x = eng::mathf::rem(pVector.x, 1.f);
    pVector.y = eng::mathf::rem(pVector.y, 1.f);
    return pVector;
}

}  // namespace prowl
