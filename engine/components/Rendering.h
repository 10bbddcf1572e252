#pragma once
// What the front end draws: primitive shapes (creatures and props without model
// files), meshes with their renderers and shared materials.

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldTypes.h"
#include "engine/render/Curve.h"
#include "engine/render/Gradient.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shape.h"

namespace eng {

// The parts of a shape, shared by every copy of the object they were read for: a copy
// of a template takes the same list instead of copying it, and writing gives the object
// a list of its own first (edit()), so the others keep theirs. Reads like a const vector.
class ShapeParts {
public:
    using List = std::vector<ShapePart>;

    ShapeParts() = default;
    ShapeParts(List parts) { *this = std::move(parts); }
    ShapeParts& operator=(List parts) {
        list_ = parts.empty() ? nullptr : std::make_shared<List>(std::move(parts));
        return *this;
    }
    ShapeParts& operator=(std::initializer_list<ShapePart> parts) { return *this = List(parts); }

    const List& list() const { return list_ ? *list_ : none(); }
    operator const List&() const { return list(); }
    bool empty() const { return list().empty(); }
    size_t size() const { return list().size(); }
    const ShapePart& operator[](size_t i) const { return list()[i]; }
    List::const_iterator begin() const { return list().begin(); }
    List::const_iterator end() const { return list().end(); }

    // The list to change, this object's own: copied first while other objects share it.
    // The reference holds until this object is copied or assigned again.
    List& edit();
    // Whether both read the same list in memory (copies of one template do).
    bool sharesWith(const ShapeParts& o) const { return list_ && list_ == o.list_; }

private:
    static const List& none();
    std::shared_ptr<List> list_;
};

// A drawable description made of boxes, spheres, capsules and cylinders.
class PrimitiveShape : public Component {
public:
    ShapeParts parts;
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
const FieldType& fieldTypeOf<ShapeParts>();
template <>
const FieldType& fieldTypeOf<Gradient>();
template <>
const FieldType& fieldTypeOf<AnimationCurve>();

}  // namespace eng
