// Class statics registered by name, and checking a value against a field type without an
// object to read it into (what input scripts do before a run).

#include <gtest/gtest.h>

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "tests/support/CoreTestWorld.h"

namespace eng {
namespace {

struct Flags {
    static inline bool raised = false;
    static inline int count = 0;
    static inline Ref<GameObject> holder;
    static inline std::string map;
};
PROWL_STATIC(Flags, raised);
PROWL_STATIC(Flags, count);
PROWL_STATIC(Flags, holder);
PROWL_STATIC(Flags, map);
PROWL_STATICS_RESET(Flags, {
    Flags::raised = false;
    Flags::count = 0;
    Flags::holder.reset();
    Flags::map.clear();
});

class ByPath final : public LoadContext {
public:
    explicit ByPath(const World& w) : w_(w) {}
    GameObject* resolveObject(const std::string& path) override { return w_.findPath(path); }
    GameObject* resolveTemplate(const std::string&) override { return nullptr; }

private:
    const World& w_;
};

enum class Shade { Light, Dark };
const bool kShadeNames = (registerEnum<Shade>({"Light", "Dark"}), true);

TEST(NamedStaticsTest, ReadAndWriteThroughTheRegistryAndResetAsBefore) {
    test::CoreTestWorld tw;
    GameObject& keeper = tw.object("Keeper");
    struct Live final : LoadContext {
        GameObject* keeper;
        GameObject* resolveObject(const std::string& p) override { return p == "Keeper" ? keeper : nullptr; }
        GameObject* resolveTemplate(const std::string&) override { return nullptr; }
    } ctx;
    ctx.keeper = &keeper;

    const StaticInfo* count = Statics::find("Flags", "count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(Statics::find("Flags", "missing"), nullptr);
    count->write(Json(7), ctx);
    Statics::find("Flags", "raised")->write(Json(true), ctx);
    Statics::find("Flags", "holder")->write(Json("Keeper"), ctx);
    EXPECT_EQ(Flags::count, 7);
    EXPECT_EQ(count->read(), 7);
    EXPECT_TRUE(Flags::raised);
    EXPECT_EQ(Statics::find("Flags", "holder")->read(), "Keeper");
    EXPECT_THROW(count->write(Json("seven"), ctx), DataError);
    EXPECT_EQ(Flags::count, 7);  // a refused value leaves the static as it was

    Statics::resetAll();
    EXPECT_EQ(Flags::count, 0);
    EXPECT_FALSE(Flags::raised);
    EXPECT_EQ(Statics::find("Flags", "holder")->read(), nullptr);
}

// What a replay beside the live game and a level's journal need of them: copied aside and
// put back, and written as data and read back with their references found again by path.
TEST(NamedStaticsTest, TheyAreCopiedAsideAndPutBackAndTravelAsData) {
    test::CoreTestWorld tw;
    GameObject& parent = tw.object("Canvas");
    GameObject& child = tw.object("Panel");
    child.transform().setParent(&parent.transform());
    Flags::raised = true;
    Flags::count = 7;
    Flags::map = "Jungle";
    Flags::holder = &child;

    const Statics::Snapshot aside = Statics::snapshot();
    const Json data = Statics::save();
    EXPECT_EQ(data["Flags.holder"], "Canvas/Panel");
    Statics::resetAll();
    aside.restore();
    EXPECT_TRUE(Flags::raised);
    EXPECT_EQ(Flags::count, 7);
    EXPECT_EQ(Flags::holder.get(), &child);

    Statics::resetAll();
    ByPath objects(tw.world());
    EXPECT_EQ(Statics::load(data, objects), "");
    EXPECT_EQ(Flags::count, 7);
    EXPECT_EQ(Flags::map, "Jungle");
    EXPECT_EQ(Flags::holder.get(), &child);

    // What cannot be used is named; a reference to nothing there does not keep pointing
    // where it pointed, and the usable values are set all the same.
    Json bad = data;
    bad["Flags.holder"] = "Canvas/Gone";
    bad["Flags.count"] = "many";
    bad["Flags.map"] = "Safari";
    bad["Nobody.nothing"] = 1;
    const std::string problems = Statics::load(bad, objects);
    EXPECT_NE(problems.find("Flags.holder"), std::string::npos) << problems;
    EXPECT_NE(problems.find("Flags.count"), std::string::npos) << problems;
    EXPECT_NE(problems.find("no static Nobody.nothing"), std::string::npos) << problems;
    EXPECT_EQ(Flags::holder.get(), nullptr);
    EXPECT_EQ(Flags::map, "Safari");

    // An object on its way out (destroyed, the end of the frame not reached yet) is written
    // as nothing: it is gone by the time the data is read back.
    Flags::holder = &parent;
    tw.world().destroy(&parent);
    EXPECT_TRUE(Statics::save()["Flags.holder"].is_null());
    Statics::resetAll();
}

TEST(NamedStaticsTest, CheckRefusesWhatReadingWouldRefuse) {
    const struct {
        const FieldType& type;
        const char* json;
        const char* refusal;  // null: accepted
    } cases[] = {
        {fieldTypeOf<int>(), "3", nullptr},
        {fieldTypeOf<int>(), "\"3\"", "expected an integer"},
        {fieldTypeOf<bool>(), "1", nullptr},
        {fieldTypeOf<Vec3>(), "[1, 2]", "expected [x, y, z]"},
        {fieldTypeOf<Shade>(), "\"Dark\"", nullptr},
        {fieldTypeOf<Shade>(), "\"Dim\"", "one of: Light, Dark"},
        {fieldTypeOf<std::vector<int>>(), "[1, \"two\"]", "[1]: expected an integer"},
        {fieldTypeOf<Ref<GameObject>>(), "\"Anywhere/At/All\"", nullptr},
        {fieldTypeOf<Ref<GameObject>>(), "5", "an object path"},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            c.type.check(Json::parse(c.json));
        } catch (const DataError& e) {
            got = e.what();
        }
        if (!c.refusal) EXPECT_EQ(got, "") << c.json;
        else EXPECT_NE(got.find(c.refusal), std::string::npos) << c.json << " -> " << got;
    }
}

}  // namespace
}  // namespace eng
