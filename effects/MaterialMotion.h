#pragma once
// Animates an object's shared materials from a list of layers, each driving one
// shader property (colour, float, or a texture slot's offset or scale) from a curve
// or gradient over game time. Layers aimed at the same property form a group and
// are combined: colours by their mean, floats by their sum, texture motions by
// their sum. Scene authors set it up; no game code calls it. Because the materials
// are shared, every object using one shows the same motion.
//
// A build has no editor, so the component always counts as playing and animates
// every frame whatever `mUpdate` says. Only a picture needs the result, so a frame
// records its game time and marks the materials it drives as waiting; the properties
// are written when a material is read (Material::settle), as that frame would have
// written them.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vec.h"
#include "engine/render/Curve.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"

namespace eng {
class Renderer;
}

namespace prowl {

enum class MotionPropertyType { Color = 0, Vector = 1, Float = 2, Range = 3, TexEnv = 4 };

enum class TextureMotionType { scroll = 0, scale = 1, flipbook = 2 };

// One driven property. Outside their keys the curves follow their own wrap modes;
// the defaults loop a 0→1 ramp once a second.
struct MotionLayer {
    int mMaterialID = 0;
    std::string mShaderProperty;
    MotionPropertyType mMotionProperty = MotionPropertyType::Color;
    eng::AnimationCurve mAnimCurveX = defaultCurve();
    eng::AnimationCurve mAnimCurveY = defaultCurve();
    TextureMotionType mTextureMotionType = TextureMotionType::scroll;
    float mSpeed = 1;
    // Flipbook grid: carried for the scene data, flipbook moves like scroll.
    int mRows = 0;
    int mCollumns = 0;
    int mStartFrame = 0;
    int mEndFrame = 0;
    eng::Gradient mGradient;

    eng::Color EvaluateColor(float t) const;
    float EvaluateFloat(float t) const;
    eng::Vec2 EvaluateVector2(float t) const;

    // Layers that drive the same property of the same material the same way.
    bool sameTarget(const MotionLayer& o) const;

    static eng::AnimationCurve defaultCurve();
};

class MaterialMotion : public eng::Component, public eng::Producer<eng::Material> {
public:
    static constexpr const char* kDuplicateWarning = "MaterialMotion script already added to gameobject: ";

    bool mUpdate = true;
    std::vector<MotionLayer> mLayers;
    std::vector<std::vector<MotionLayer>> mMapping;
    int mMaterialCount = 0;

    ~MaterialMotion();
    void start() override;
    void update() override;
    void onDestroy() override;
    // Writes the groups aimed at `target` as the last frame that ran would have.
    void produce(eng::Material& target) override;

    void AddLayer();
    // Removes that very layer (by identity) if it is one of ours.
    void RemoveLayer(const MotionLayer& pLayer);
    void RemoveLayer(int pIndex);
    void UpdateMapping();
    bool ValidateMaterialIndices();
    void UpdateMaterials();
    // The author's reset: one default layer.
    void Reset();

    static eng::Vec2 WrapVector2(eng::Vec2& pVector);

private:
    void MaterialMotionStep();
    // The material a group drives, or null.
    static eng::Material* targetOf(const std::vector<MotionLayer>& group, const eng::Renderer& renderer);
    static void applyGroup(const std::vector<MotionLayer>& group, eng::Material& mat, float t);

    float time_ = 0;                                    // game time of the last frame that ran
    std::vector<eng::Material*> targets_;               // per group: what the last frame that ran drove
    std::vector<std::weak_ptr<eng::Material>> marked_;  // every material ever marked
};

}  // namespace prowl
