/*
 * Follows scenes from JSON text to objects in a World: field values, references, template
 * instances, refusals, dumps that read back, and loading by name at the end of a frame. The field
 * tables at the top tie the test types' members to JSON keys, and both loading and dumping go by
 * those keys. The fixture registers a clip, writes two templates to a temporary root and gives
 * each test a World; its load() passes parsed text to content(), and the tests then inspect the
 * World and the error string. content() is shared between tests, so its root is set before each
 * one and put back afterwards.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/components/Rendering.h"
#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/log/LogCapture.h"
#include "tests/engine/data/DataTestSupport.h"

namespace eng::datatest {

// These strings are the keys allowed inside "stats"; another one, such as "lvl", makes the load
// fail with "no field 'lvl'".
PROWL_RECORD(DataStats) {
    r.field<&DataStats::level>("level");
    r.field<&DataStats::speed>("speed");
}

// back refers to an object while DataTestComp::other refers to this component, so a scene can tie
// the two types into a cycle that loading and copying have to get right.
PROWL_COMPONENT(DataTestOther) {
    r.field<&DataTestOther::value>("value");
    r.field<&DataTestOther::back>("back");
}

// Only members listed here can be set from a scene. The tests also read awakes, which is not
// listed and so is no key a scene may use.
PROWL_COMPONENT(DataTestComp) {
    r.field<&DataTestComp::health>("health");
    r.field<&DataTestComp::speed>("speed");
    r.field<&DataTestComp::label>("label");
    r.field<&DataTestComp::offset>("offset");
    r.field<&DataTestComp::flag>("flag");
    r.field<&DataTestComp::mood>("mood");
    r.field<&DataTestComp::target>("target");
    r.field<&DataTestComp::other>("other");
    r.field<&DataTestComp::counts>("counts");
    r.field<&DataTestComp::stats>("stats");
    r.field<&DataTestComp::clip>("clip");
}

// The comma expression calls registerEnum during static initialisation and then yields true for
// the constant to hold, so the names are known before a test body runs. The error for a bad mood
// lists these same names.
static const bool kMoodNames = (registerEnum<Mood>({"Calm", "Angry", "Sleepy"}), true);

namespace {

using nlohmann::json;

// Positions and directions pass through float rotations and scales, so an exact comparison could
// fail on rounding alone; after a yaw of 90 degrees a component that should be 0 may be a tiny
// fraction.
void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class DataSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clip has to be registered before a scene names "DataRun", because an unknown clip
        // name makes the load fail.
        clips().add(makeClip("DataRun", 0.8f));
        // The references inside this template form a loop: the root points at Model by path and by
        // bare name, and Model points back at the root. Each instance must end up with the same
        // loop among its own two objects.
        files.write("templates/DataWolf.json", R"({"object": {"name": "DataWolf", "tag": "DataEnemy",
            "components": [{"type": "DataTestComp", "health": 100, "target": "DataWolf/Model", "other": "Model"}],
            "children": [{"name": "Model", "position": [0, 1, 0],
                          "components": [{"type": "DataTestOther", "value": 1, "back": "DataWolf"}]}]}})");
        // Contains an instance of itself: must fail, not recurse forever.
        files.write("templates/DataLoop.json", R"({"object": {"children": [{"instance": "DataLoop"}]}})");
        content().setRoot(files.root());
    }
    void TearDown() override { content().setRoot("content"); }

    // json::parse throws on malformed text, so callers pass well-formed JSON and the error string
    // reports only what the loader refuses. Malformed text is tested through files further down.
    bool load(const std::string& scene, const std::string& text) {
        return content().loadSceneFromJson(w, scene, json::parse(text), "inline.json", error);
    }
    static DataTestComp& comp(GameObject* o) {
        EXPECT_NE(o, nullptr);
        return *o->getComponent<DataTestComp>();
    }

    // Members are destroyed in reverse order, so the log capture and the temporary files outlive
    // the World.
    LogCapture log;
    TempContent files;
    World w;
    std::string error;
};

// Player refers to Enemy and Enemy refers back to Player, so neither order of reading could
// resolve both on the spot; references have to wait until the objects of the file exist.
TEST_F(DataSceneTest, ReadsEveryFieldKindAndResolvesReferencesAcrossTheFile) {
    ASSERT_TRUE(load("Inline", R"({"objects": [
        {"name": "Player", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
         "scale": [2, 2, 2],
         "components": [{"type": "DataTestComp", "health": 100, "speed": 2.5, "label": "hero", "offset": [0, 1, 0],
                         "flag": true, "mood": "Angry", "target": "Player/Model", "other": "Enemy",
                         "counts": [1, 2, 3], "stats": {"level": 4}, "clip": "DataRun"}],
         "children": [{"name": "Model", "position": [0, 1, 0]}]},
        {"name": "Enemy", "active": false,
         "components": [{"type": "DataTestOther", "value": 9, "back": "Player"},
                        {"type": "DataTestComp", "enabled": false, "other": null}]}]})"))
        << error;
    EXPECT_EQ(w.activeScene().name, "Inline");

    GameObject* player = w.findWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name(), "Player");
    EXPECT_EQ(player->layer(), 3);
    expectNear(player->transform().position(), {1, 2, 3});
    expectNear(player->transform().forward(), {1, 0, 0});  // yaw 90 turns forward to +x
    GameObject* model = w.find("Player/Model");
    ASSERT_NE(model, nullptr);
    expectNear(model->transform().position(), {1, 4, 3});  // local [0,1,0] under scale 2

    DataTestComp& c = comp(player);
    EXPECT_EQ(c.health, 100);
    EXPECT_FLOAT_EQ(c.speed, 2.5f);
    EXPECT_EQ(c.label, "hero");
    expectNear(c.offset, {0, 1, 0});
    EXPECT_TRUE(c.flag);
    EXPECT_EQ(c.mood, Mood::Angry);
    EXPECT_EQ(c.counts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(c.stats.level, 4);
    EXPECT_FLOAT_EQ(c.stats.speed, 2.f);  // a record keeps fields the file leaves out
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.clip->name, "DataRun");
    EXPECT_EQ(c.target.get(), model);

    // A reference may point at an object later in the file, even an inactive one.
    ASSERT_NE(c.other.get(), nullptr);
    // Enemy is reached through the resolved reference because find() skips inactive objects, as
    // the null result below shows. Being live and being active are separate: this object is live
    // but not active.
    GameObject& enemy = c.other->gameObject();
    EXPECT_EQ(enemy.name(), "Enemy");
    EXPECT_TRUE(enemy.isLive());
    EXPECT_FALSE(enemy.activeSelf());
    EXPECT_EQ(w.find("Enemy"), nullptr);
    EXPECT_EQ(c.other->value, 9);
    EXPECT_EQ(c.other->back.get(), player);
    EXPECT_FALSE(enemy.getComponent<DataTestComp>()->enabled());

    // Lifecycle runs once, at commit, with every field already read.
    EXPECT_EQ(c.awakes, 1);
    // No awake has run for this component: its object is inactive and the component itself is
    // disabled.
    EXPECT_EQ(enemy.getComponent<DataTestComp>()->awakes, 0);
}

// One scene that must be refused; what labels the case in failure output, and every fragment in
// expected must occur in the error.
struct BadCase {
    const char* what;
    const char* scene;
    std::vector<const char*> expected;  // fragments of the error
};

TEST_F(DataSceneTest, BadDataIsReportedWithFileObjectAndFieldAndLeavesTheSceneAlone) {
    ASSERT_TRUE(load("Keep", R"({"objects": [{"name": "Keeper", "components": [{"type": "DataTestComp"}]}]})"))
        << error;
    const size_t objectsBefore = w.objects().size();
    // Some cases turn on a fine point. Two objects named Twin make the reference an error instead
    // of picking the first. Object P exists, but it has no DataTestOther for the field other to
    // point at. A bad override is reported under the instance's new name, 'W/Model', not under the
    // template's.
    const std::vector<BadCase> cases = {
        {"unknown field",
         R"({"objects": [{"name": "Player", "children": [{"name": "Model",
             "components": [{"type": "DataTestComp", "helth": 5}]}]}]})",
         {"inline.json: object 'Player/Model', component DataTestComp, field 'helth': no such field"}},
        {"unknown component",
         R"({"objects": [{"name": "Player", "components": [{"type": "NoSuchC"}]}]})",
         {"inline.json: object 'Player', component NoSuchC: no such component type"}},
        {"wrong value type",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "health": "lots"}]}]})",
         {"object 'P', component DataTestComp, field 'health': expected an integer"}},
        {"unknown resource",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "clip": "Nope"}]}]})",
         {"field 'clip': no animation clip named 'Nope'"}},
        {"dangling reference",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "target": "Nobody"}]}]})",
         {"field 'target': no object 'Nobody'"}},
        {"ambiguous name",
         R"({"objects": [{"name": "Twin"}, {"name": "Twin"},
             {"name": "P", "components": [{"type": "DataTestComp", "target": "Twin"}]}]})",
         {"field 'target'", "matches 2 objects"}},
        {"reference lacks the component",
         R"({"objects": [{"name": "P",
             "components": [{"type": "DataTestComp", "other": "P"}]}]})",
         {"field 'other'", "no component"}},
        {"bad enum name",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "mood": "Grumpy"}]}]})",
         {"field 'mood'", "one of: Calm, Angry, Sleepy"}},
        {"bad element",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "counts": [1, "x"]}]}]})",
         {"field 'counts': [1]: expected an integer"}},
        {"bad record field",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "stats": {"lvl": 1}}]}]})",
         {"field 'stats'", "no field 'lvl'"}},
        {"misspelt object key",
         R"({"objects": [{"name": "P", "postion": [0, 0, 0]}]})",
         {"object 'P': unknown key 'postion'"}},
        {"bad position",
         R"({"objects": [{"name": "P", "position": [0, 0]}]})",
         {"object 'P': position: expected [x, y, z]"}},
        {"missing template", R"({"objects": [{"instance": "NoSuchTemplate"}]})", {"no template 'NoSuchTemplate'"}},
        {"override of a missing component",
         R"({"objects": [{"instance": "DataWolf", "name": "W",
             "set": {"Model/DataTestComp": {"health": 1}}}]})",
         {"object 'W'", "set 'Model/DataTestComp'", "has no component DataTestComp"}},
        {"override of an unknown field",
         R"({"objects": [{"instance": "DataWolf", "name": "W",
             "set": {"Model/DataTestOther": {"valu": 1}}}]})",
         {"object 'W/Model', component DataTestOther, field 'valu': no such field"}},
        {"self-containing template", R"({"objects": [{"instance": "DataLoop"}]})", {"contains an instance of itself"}},
    };
    for (const BadCase& bc : cases) {
        SCOPED_TRACE(bc.what);
        EXPECT_FALSE(load("Bad", bc.scene));
        // The error is checked here, before the templateRoot call below is handed the same string.
        for (const char* fragment : bc.expected) EXPECT_NE(error.find(fragment), std::string::npos) << error;
        EXPECT_EQ(w.activeScene().name, "Keep");
        EXPECT_NE(w.find("Keeper"), nullptr);
        // Staged objects are gone; only templates that loaded fine stay cached.
        GameObject* wolf = content().templateRoot(w, "DataWolf", error);
        // DataWolf is two objects, the root and Model, and a world's templates count in objects()
        // though they are not live. The template is cached after the first round, so the total
        // stays at objectsBefore + 2 in later rounds; growth would mean that staged objects were
        // left behind.
        size_t wolfObjects = wolf ? 2 : 0;
        EXPECT_EQ(w.objects().size(), objectsBefore + wolfObjects);
        EXPECT_EQ(w.liveObjectCount(), 1u);
    }
}

TEST_F(DataSceneTest, InstancesCopyTheTemplateApplyOverridesAndRemapInternalReferences) {
    // A key under "set" ends in a component type, and what comes before it is the path below the
    // instance's root: "DataTestComp" means the root itself, "Model/DataTestOther" its child. The
    // second instance gives no name and so keeps the template's.
    ASSERT_TRUE(load("Pack", R"({"objects": [
        {"instance": "DataWolf", "name": "Wolf2", "position": [3, 0, 4], "active": true,
         "set": {"DataTestComp": {"health": 50}, "Model/DataTestOther": {"value": 7}}},
        {"instance": "DataWolf"}]})"))
        << error;
    GameObject* wolf2 = w.find("Wolf2");
    GameObject* plain = w.find("DataWolf");
    ASSERT_NE(wolf2, nullptr);
    ASSERT_NE(plain, nullptr);
    // The template has this name too, so being live shows that find() returned the instance.
    EXPECT_TRUE(plain->isLive());
    expectNear(wolf2->transform().position(), {3, 0, 4});
    EXPECT_EQ(wolf2->tag(), "DataEnemy");

    EXPECT_EQ(comp(wolf2).health, 50);
    EXPECT_EQ(comp(plain).health, 100);
    GameObject* model = w.find("Wolf2/Model");
    ASSERT_NE(model, nullptr);
    // The template wrote this reference as "DataWolf/Model", yet the copy's root is called Wolf2.
    // It must follow the copied object and not look the old path up again, which would lead to the
    // other instance's Model.
    EXPECT_EQ(comp(wolf2).target.get(), model);
    EXPECT_EQ(comp(wolf2).other.get(), model->getComponent<DataTestOther>());
    EXPECT_EQ(model->getComponent<DataTestOther>()->value, 7);
    EXPECT_EQ(model->getComponent<DataTestOther>()->back.get(), wolf2);
    // The override on Wolf2 must not reach the other instance, which still has the template's
    // value of 1.
    EXPECT_EQ(w.find("DataWolf/Model")->getComponent<DataTestOther>()->value, 1);

    // The template itself is never live and never found.
    std::vector<GameObject*> tagged;
    w.findAllWithTag("DataEnemy", tagged);
    // The template root has the same tag, so a search that included it would give 3.
    EXPECT_EQ(tagged.size(), 2u);
    GameObject* tpl = content().templateRoot(w, "DataWolf", error);
    ASSERT_NE(tpl, nullptr);
    EXPECT_FALSE(tpl->isLive());
    EXPECT_EQ(comp(tpl).health, 100);
    EXPECT_EQ(comp(tpl).awakes, 0);
}

// A value of the form {"template": name} points the field at the template's root and not at an
// object of the scene, ready to be passed to instantiate.
TEST_F(DataSceneTest, TemplateReferenceInstantiatesWithRemappedComponentRefs) {
    ASSERT_TRUE(load("Spawn", R"({"objects": [{"name": "Spawner",
        "components": [{"type": "DataTestComp", "target": {"template": "DataWolf"}}]}]})"))
        << error;
    GameObject* tpl = comp(w.find("Spawner")).target.get();
    ASSERT_NE(tpl, nullptr);
    EXPECT_FALSE(tpl->isLive());
    EXPECT_EQ(tpl, content().templateRoot(w, "DataWolf", error));  // cached, not read twice

    GameObject* copy = w.instantiate(*tpl, {5, 0, 0}, Quat::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isLive());
    DataTestOther* copyModel = copy->transform().find("Model")->gameObject().getComponent<DataTestOther>();
    EXPECT_EQ(comp(copy).other.get(), copyModel);
    // A copy made without remapping would still point into the template, at a component that is
    // not live.
    EXPECT_NE(comp(copy).other.get(), comp(tpl).other.get());
    EXPECT_EQ(copyModel->back.get(), copy);
    EXPECT_EQ(comp(copy).awakes, 1);

    // A new world does not see the old world's template; it reads the file again.
    World other;
    GameObject* again = content().templateRoot(other, "DataWolf", error);
    ASSERT_NE(again, nullptr) << error;
    // Both worlds are alive here, so different addresses mean two separate templates.
    EXPECT_NE(again, tpl);
    EXPECT_NE(other.instantiate(*again), nullptr);
    // Only the copy's root and its Model count; the template that was read into this world adds
    // nothing to the live count.
    EXPECT_EQ(other.liveObjectCount(), 2u);
}

// Copying an object shares its parts list, and edit() is the step that separates it. Code that
// changes parts has to go through edit(), or it could not tell when a private list is needed.
TEST_F(DataSceneTest, ShapePartsAreSharedByCopiesUntilOneIsWritten) {
    ASSERT_TRUE(load("Shapes", R"({"objects": [{"name": "Rock", "components": [{"type": "PrimitiveShape",
        "parts": [{"kind": "Sphere", "size": [2, 2, 2], "role": "a role longer than any short string"},
                  {"kind": "Box", "offset": [0, 1, 0]}]}]}]})"))
        << error;
    GameObject* rock = w.find("Rock");
    ASSERT_NE(rock, nullptr);
    // This is a reference into the component, so assigning to it further down changes Rock itself.
    ShapeParts& parts = rock->getComponent<PrimitiveShape>()->parts;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind, ShapePart::Kind::Sphere);
    EXPECT_EQ(parts[1].offset.y, 1.f);

    GameObject* copy = w.instantiate(*rock);
    ASSERT_NE(copy, nullptr);
    ShapeParts& copied = copy->getComponent<PrimitiveShape>()->parts;
    EXPECT_TRUE(copied.sharesWith(parts));

    // Writing one gives it its own list; the other keeps what it had.
    copied.edit()[0].role = "changed";
    EXPECT_FALSE(copied.sharesWith(parts));
    EXPECT_EQ(parts[0].role, "a role longer than any short string");
    EXPECT_EQ(copied[0].role, "changed");
    // Only the first part was edited, but the separated list must hold the second one as well.
    EXPECT_EQ(copied[1].offset.y, 1.f);

    // Dumped and read back as the same array; an empty list reads and dumps as empty.
    json dumped = dumpField(*copy->getComponent<PrimitiveShape>(), "parts");
    ASSERT_TRUE(dumped.is_array());
    EXPECT_EQ(dumped.size(), 2u);
    EXPECT_EQ(dumped[0]["role"], "changed");
    parts = {};
    EXPECT_TRUE(parts.empty());
    // An empty list dumps as an empty array and not as null, which is what dumpField gives for an
    // unknown field.
    EXPECT_EQ(dumpField(*rock->getComponent<PrimitiveShape>(), "parts"), json::array());

    // "Cube" is not a kind of part, and the refusal leaves the earlier scene, with Rock in it, in
    // place.
    EXPECT_FALSE(load("BadShape", R"({"objects": [{"name": "Bad", "components": [{"type": "PrimitiveShape",
        "parts": [{"kind": "Cube"}]}]}]})"));
    EXPECT_NE(error.find("parts"), std::string::npos) << error;
    EXPECT_NE(w.find("Rock"), nullptr);
}

TEST_F(DataSceneTest, DumpedComponentReadsBackToTheSameValues) {
    ASSERT_TRUE(load("Dump", R"({"objects": [{"name": "A", "children": [{"name": "B"}],
        "components": [{"type": "DataTestComp", "health": 3, "label": "x", "mood": "Sleepy", "target": "A/B",
                        "counts": [4, 5], "stats": {"level": 2, "speed": 0.5}, "clip": "DataRun", "offset": [1, 2, 3]}]}]})"))
        << error;
    // The dump uses the forms a scene file accepts: a path for an object, a name for an enum or a
    // clip, and null for a reference that is not set. That is what lets it be loaded again
    // unchanged.
    json dumped = dumpComponent(comp(w.find("A")));
    EXPECT_EQ(dumped["type"], "DataTestComp");
    EXPECT_EQ(dumped["target"], "A/B");
    EXPECT_EQ(dumped["mood"], "Sleepy");
    EXPECT_EQ(dumped["clip"], "DataRun");
    EXPECT_TRUE(dumped["other"].is_null());
    EXPECT_EQ(dumpField(comp(w.find("A")), "counts"), json::parse("[4, 5]"));
    EXPECT_TRUE(dumpField(comp(w.find("A")), "nope").is_null());

    // B has to be in the rebuilt scene because the dumped target "A/B" must resolve. The dump
    // carries its own "type", so it can stand as a component entry as it is. json::array is
    // spelled out so that the nested braces are not taken for an object.
    json scene = {{"objects", json::array({{{"name", "A"},
                                            {"children", json::array({{{"name", "B"}}})},
                                            {"components", json::array({dumped})}}})}};
    ASSERT_TRUE(content().loadSceneFromJson(w, "Again", scene, "dump.json", error)) << error;
    // find("A") now returns the object of the new scene, and comparing whole dumps covers each
    // dumped field at once.
    EXPECT_EQ(dumpComponent(comp(w.find("A"))), dumped);
}

TEST_F(DataSceneTest, ScenesLoadByNameAtTheEndOfTheFrame) {
    // A scene's place in this list is its build index, counted from 0, so DataSecond gets 1.
    // DataMissing is listed but never written, which lets its load get past the list and fail on
    // the file.
    files.write("build.json", R"({"scenes": ["DataFirst", "DataSecond", "DataBroken", "DataMissing"]})");
    files.write("scenes/DataFirst.json", R"({"objects": [{"name": "One"}]})");
    // Scene files may hold comments, which the fixture's load() could not show, since plain
    // json::parse rejects them.
    files.write("scenes/DataSecond.json", R"({
        // comments are allowed
        "objects": [{"name": "Two", "components": [{"type": "DataTestComp", "target": "Two"}]}]})");
    // The stray comma is on the third line of this text, the line the error has to name.
    files.write("scenes/DataBroken.json", "{\n  \"objects\": [\n    {\"name\": \"A\",, }\n  ]\n}\n");
    content().setRoot(files.root());
    ASSERT_TRUE(content().loadBuildList(error)) << error;
    // install connects the World to this content, so that the loads by name below can find their
    // scenes.
    content().install(w);

    ASSERT_TRUE(w.loadSceneNow("DataFirst", &error)) << error;
    ASSERT_TRUE(w.loadScene("DataSecond"));
    EXPECT_NE(w.find("One"), nullptr);  // not before the frame ends
    // loadScene only queued the request; the switch takes place within this frame call.
    w.frame(1 / 60.f);
    EXPECT_EQ(w.activeScene().name, "DataSecond");
    EXPECT_EQ(w.activeScene().buildIndex, 1);
    EXPECT_EQ(w.find("One"), nullptr);
    ASSERT_NE(w.find("Two"), nullptr);
    EXPECT_EQ(comp(w.find("Two")).target.get(), w.find("Two"));

    // Malformed JSON: the error names the file and the line; the scene stays.
    ASSERT_TRUE(w.loadScene("DataBroken"));
    // The request for the broken scene was accepted, since its text is not judged until the load
    // runs in this frame. By then there is no caller to return an error to, so it is kept in
    // lastLoadError() and logged.
    w.frame(1 / 60.f);
    EXPECT_EQ(w.activeScene().name, "DataSecond");
    EXPECT_NE(w.find("Two"), nullptr);
    EXPECT_NE(w.lastLoadError().find("scenes/DataBroken.json: "), std::string::npos) << w.lastLoadError();
    EXPECT_NE(w.lastLoadError().find("line 3"), std::string::npos) << w.lastLoadError();
    EXPECT_TRUE(log.contains("DataBroken.json"));

    // loadSceneNow runs at once, so it can return false and fill in the caller's error string
    // directly.
    EXPECT_FALSE(w.loadSceneNow("DataMissing", &error));
    EXPECT_NE(error.find("DataMissing.json: cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace eng::datatest
