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
};
PROWL_STATIC(Flags, raised);
PROWL_STATIC(Flags, count);
PROWL_STATIC(Flags, holder);
PROWL_STATICS_RESET(Flags, {
    Flags::raised = false;
    Flags::count = 0;
    Flags::holder.reset();
});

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
