#pragma once
// What the front end draws: primitive shapes (creatures and props without model
// files), meshes with their renderers and shared materials.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldTypes.h"
#include "engine/render/Curve.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shape.h"

namespace eng {

// A drawable description made of boxes, spheres, capsules and cylinders.
class PrimitiveShape : public Component {
public:
    std::vector<ShapePart> parts;
};

// The mesh of an object. Reading `mesh()` gives the object its own copy of the
// shared mesh, so changing it leaves other objects alone.
class MeshFilter : public Component {
public:
    MeshRef sharedMesh;
    MeshRef mesh();

private:
    bool ownCopy_ = false;
};

// Draws the object's mesh (or shape) with shared materials; writing a shared
// material shows on every object that uses it.
class Renderer : public Component {
public:
    std::vector<MaterialRef> sharedMaterials;
};

template <>
const FieldType& fieldTypeOf<Gradient>();
template <>
const FieldType& fieldTypeOf<AnimationCurve>();

}  // namespace eng
