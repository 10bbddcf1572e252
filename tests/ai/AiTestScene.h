#pragma once
// Small scenes for the creature AI tests: a ground box, creatures with a character
// controller, status, clip player and audio source, plain targets, payload templates.

#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/components/Animation.h"
#include "engine/components/AudioSource.h"
#include "engine/components/Physics.h"
#include "engine/core/World.h"
#include "level/BulletStatusC.h"
#include "level/StatusC.h"
#include "tests/support/TestWorld.h"

namespace prowl::test {

struct AiScene {
    eng::test::TestWorld tw;

    AiScene() {
        auto& g = tw.object("Ground", {0, -0.5f, 0});
        g.addComponent<eng::BoxCollider>().size = {2000, 1, 2000};
    }

    // A creature standing on the ground, with the clips the AI components name.
    eng::GameObject& creature(std::string name, eng::Vec3 pos) {
        auto& o = tw.object(std::move(name), pos);
        o.addComponent<eng::CharacterController>();
        o.addComponent<StatusC>();
        o.addComponent<eng::AudioSource>();
        auto& a = o.addComponent<eng::Animation>();
        for (const char* c : {"Idle", "Run", "Walk", "Chase", "Bite", "Hurt", "Swiming Leg", "Swiming Attack", "Hit1",
                              "Hit2", "Hit3", "Calm"})
            a.addClip(clip(c));
        return o;
    }

    // Something to chase: a capsule with a tag, so overlap queries find it.
    eng::GameObject& target(std::string tag, eng::Vec3 pos, std::string name = "Target") {
        auto& o = tw.object(std::move(name), pos);
        o.setTag(std::move(tag));
        o.addComponent<eng::CapsuleCollider>();
        return o;
    }

    // An inert payload template (no trigger: it never hits anything in these tests).
    eng::GameObject* payload(std::string name = "Payload") {
        auto& t = tw.world().createInert(std::move(name));
        t.addComponent<BulletStatusC>();
        return &t;
    }

    static eng::ClipRef clip(const std::string& name) {
        if (auto c = eng::clips().get(name)) return c;
        eng::clips().add(eng::makeClip(name, 1));
        return eng::clips().get(name);
    }

    std::vector<BulletStatusC*> payloads() {
        std::vector<BulletStatusC*> out;
        eng::findObjectsOfType(out);
        return out;
    }

    static bool played(eng::GameObject& o, const std::string& clipName) {
        for (const auto& e : o.getComponent<eng::Animation>()->player().events())
            if (e.clip == clipName) return true;
        return false;
    }
    static int layerOf(eng::GameObject& o, const std::string& clipName) {
        return o.getComponent<eng::Animation>()->state(clipName)->layer;
    }
};

}  // namespace prowl::test
