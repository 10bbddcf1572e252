#pragma once
// Creatures have no skeletons: their bodies are a few primitive shapes, and what they do
// shows by moving those shapes. The clip the creature's Animation plays on top, or the
// state its Animator is in, is read as an action ("attack", "eat", "sleep", "swim", ...)
// by its name, and the action with its phase gives a pose: a whole-body lift, lunge or
// roll plus swings of the parts by role ("head", "leg", "tail").

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Quat.h"
#include "engine/render/Shape.h"

namespace desk {

enum class Action { None, Idle, Walk, Run, Attack, Eat, Sleep, Swim, Jump, Die, Dodge, Flinch };

// The action a clip or state name stands for ("Attack2" -> Attack, "bear_eat" -> Eat).
Action classifyAction(std::string_view name);
const char* actionName(Action a);

struct PlayingAction {
    Action action = Action::None;
    std::string name;  // clip or state
    float time = 0;    // seconds since it started
    float phase = 0;   // 0..1 within the current pass of the clip
};

// What the creature that `shapeObject` belongs to is doing: the nearest Animation or
// Animator at or above the object, else one elsewhere in the same tree.
PlayingAction playingAction(const eng::GameObject& shapeObject);

// A pose for shapes whose parts span heights [minY, maxY] in the object's space.
struct Pose {
    Action action = Action::None;
    float phase = 0, time = 0;
    float minY = 0, maxY = 1;
    eng::Vec3 bodyOffset{};
    eng::Quat bodyRotation = eng::Quat::identity();
    eng::Vec3 pivot{};  // bodyRotation turns about this point
    float lift = 0;     // raises everything so a creature lying down stays on the ground
};

Pose makePose(const PlayingAction& a, float minY, float maxY);

// Where a part of the shapes goes under the pose (object space).
struct PlacedPart {
    eng::Vec3 offset;
    eng::Quat rotation;
};
PlacedPart placePart(const Pose& pose, const eng::ShapePart& part, int index);

// For poses that rest on the ground (eating, sleeping, dead): sets `lift` so the lowest
// point of the posed parts is where the lowest point of the shapes was standing.
void settleOnGround(Pose& pose, const std::vector<eng::ShapePart>& parts);

}  // namespace desk
