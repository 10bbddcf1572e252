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

eng::Color MotionLayer::EvaluateColor(float t) const { return mGradient.evaluate(eng::mathf::rem(mSpeed * t, 1.f)); }

float MotionLayer::EvaluateFloat(float t) const { return mAnimCurveX.evaluate(mSpeed * t); }

eng::Vec2 MotionLayer::EvaluateVector2(float t) const {
    return {mAnimCurveX.evaluate(mSpeed * t), mAnimCurveY.evaluate(mSpeed * t)};
}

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

void MaterialMotion::MaterialMotionStep() {
    if (mLayers.empty()) return;
    auto* renderer = getComponent<eng::Renderer>();
    if (!renderer) return;
    if (static_cast<int>(renderer->sharedMaterials.size()) != mMaterialCount && !ValidateMaterialIndices()) return;
    if (renderer->sharedMaterials.empty()) return;
    UpdateMaterials();
}

void MaterialMotion::AddLayer() {
    mLayers.emplace_back();
    UpdateMapping();
}

void MaterialMotion::RemoveLayer(const MotionLayer& pLayer) {
    for (size_t i = 0; i < mLayers.size(); ++i) {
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

void MaterialMotion::UpdateMaterials() {
    auto* renderer = getComponent<eng::Renderer>();
    if (!renderer || renderer->sharedMaterials.empty()) return;
    const auto& materials = renderer->sharedMaterials;
    const int last = static_cast<int>(materials.size()) - 1;
    const float t = static_cast<float>(eng::time().time);

    for (const auto& group : mMapping) {
        if (group.empty()) continue;
        const MotionLayer& head = group.front();
        // A layer added since the last validation may still point past the list.
        const eng::MaterialRef& mat = materials[static_cast<size_t>(eng::mathf::clamp(head.mMaterialID, 0, last))];
        if (!mat) continue;

        switch (head.mMotionProperty) {
            case MotionPropertyType::Color: {
                eng::Color sum{0, 0, 0, 0};
                for (const auto& l : group) sum = sum + l.EvaluateColor(t);
                mat->setColor(head.mShaderProperty, sum / static_cast<float>(group.size()));
                break;
            }
            case MotionPropertyType::Float:
            case MotionPropertyType::Range: {
                float sum = 0;
                for (const auto& l : group) sum += l.EvaluateFloat(t);
                mat->setFloat(head.mShaderProperty, sum);
                break;
            }
            case MotionPropertyType::TexEnv: {
                eng::Vec2 sum{0, 0};
                for (const auto& l : group) sum += l.EvaluateVector2(t);
                if (head.mTextureMotionType == TextureMotionType::scale)
                    mat->setTextureScale(head.mShaderProperty, sum);
                else mat->setTextureOffset(head.mShaderProperty, WrapVector2(sum));
                break;
            }
            case MotionPropertyType::Vector: break;
        }
    }
}

void MaterialMotion::Reset() {
    mLayers.clear();
    mLayers.emplace_back();
    UpdateMapping();
    ValidateMaterialIndices();
}

eng::Vec2 MaterialMotion::WrapVector2(eng::Vec2& pVector) {
    pVector.x = eng::mathf::rem(pVector.x, 1.f);
    pVector.y = eng::mathf::rem(pVector.y, 1.f);
    return pVector;
}

}  // namespace prowl
