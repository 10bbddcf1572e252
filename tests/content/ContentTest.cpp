// Every scene of the build list and every template loads, and every reference a component
// needs is set in the data: all but the fields whose registration says they are filled at
// run time, in templates those it leaves to the scene, and the clip of an "attack" object's
// audio source, which the civilians need silent.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/data/SceneLoader.h"
#include "tests/support/ShippedContent.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

struct ContentFixture : ::testing::Test {
    eng::test::TestWorld tw;
    std::string error;
    void SetUp() override { ASSERT_TRUE(eng::test::installShippedContent(tw.world())); }
    void TearDown() override { eng::content().setRoot("content"); }
};

// Empty slots of one value dumped from a field: null itself, or nulls inside arrays and records.
void emptySlots(const eng::Json& v, const std::string& at, std::vector<std::string>& out) {
    if (v.is_null()) {
        out.push_back(at);
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) emptySlots(v[i], at + "[" + std::to_string(i) + "]", out);
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) emptySlots(it.value(), at + "." + it.key(), out);
    }
}

std::string lines(const std::vector<std::string>& items) {
    std::string all;
    for (const auto& e : items) all += e + "\n";
    return all;
}

void collectEmpty(const eng::GameObject& o, const std::string& file, bool isTemplate, std::vector<std::string>& out) {
    for (const auto& c : o.components()) {
        const eng::TypeInfo* t = c->typeInfo();
        if (!t) continue;
        for (const eng::FieldInfo& f : t->fields) {
            // The registration says which fields the data may leave empty.
            if (f.fill == eng::FieldFill::AtRunTime || (isTemplate && f.fill == eng::FieldFill::ByScene)) continue;
            // An "attack" object's audio source is silent on purpose: civilians scream while it is.
            if (o.compareTag("attack") && t->name == "AudioSource" && f.name == "clip") continue;
            std::string key = t->name + "." + f.name;
            std::vector<std::string> slots;
            emptySlots(eng::dumpField(*c, f.name), key, slots);
            for (const std::string& s : slots) out.push_back(file + ": " + o.path() + ": " + s);
        }
    }
    for (const eng::Transform* child : o.transform().children())
        collectEmpty(child->gameObject(), file, isTemplate, out);
}

TEST_F(ContentFixture, EverySceneOfTheBuildListLoadsWithItsReferencesSet) {
    ASSERT_FALSE(eng::content().buildList().empty());
    std::vector<std::string> empty;
    for (const std::string& scene : eng::content().buildList()) {
        ASSERT_TRUE(eng::content().loadScene(tw.world(), scene, error)) << error;
        for (const auto& o : tw.world().objects())
            if (o->isLive() && !o->transform().parent() && !o->isDestroyed() &&
                o->sceneId() == tw.world().activeScene().id)
                collectEmpty(*o, scene, false, empty);
    }
    EXPECT_TRUE(empty.empty()) << lines(empty);
}

TEST_F(ContentFixture, EveryTemplateLoadsWithItsReferencesSet) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("content/templates"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    ASSERT_FALSE(names.empty());
    std::sort(names.begin(), names.end());
    std::vector<std::string> empty;
    for (const std::string& name : names) {
        eng::GameObject* root = eng::content().templateRoot(tw.world(), name, error);
        ASSERT_NE(root, nullptr) << error;
        collectEmpty(*root, name, true, empty);
    }
    EXPECT_TRUE(empty.empty()) << lines(empty);
}

}  // namespace
}  // namespace prowl
