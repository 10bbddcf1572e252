// Kept class statics: copied aside and put back, and written as data and read back with
// their references found again by path.

#include "engine/core/Statics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/World.h"

namespace eng {
namespace {

struct Kept {
    static inline bool flag = false;
    static inline int count = 0;
    static inline std::string name;
    static inline Ref<GameObject> target;
};

PROWL_STATICS_KEEP(StaticsTestKept, {
    k.keep("flag", Kept::flag);
    k.keep("count", Kept::count);
    k.keep("name", Kept::name);
    k.keep("target", Kept::target);
});

class ByPath final : public LoadContext {
public:
    explicit ByPath(const World& w) : w_(w) {}
    GameObject* resolveObject(const std::string& path) override { return w_.findPath(path); }
    GameObject* resolveTemplate(const std::string&) override { return nullptr; }

private:
    const World& w_;
};

TEST(StaticsTest, KeptValuesAreCopiedAsideAndPutBackAndTravelAsData) {
    World w;
    w.newScene("S");
    GameObject& parent = w.createObject("Canvas");
    GameObject& child = w.createObject("Panel");
    child.transform().setParent(&parent.transform());
    Kept::flag = true;
    Kept::count = 7;
    Kept::name = "Jungle";
    Kept::target = &child;

    const Statics::Snapshot aside = Statics::snapshot();
    const nlohmann::json data = Statics::save();
    EXPECT_EQ(data["StaticsTestKept.target"], "Canvas/Panel");
    Kept::flag = false;
    Kept::count = -1;
    Kept::name.clear();
    Kept::target.reset();
    aside.restore();
    EXPECT_TRUE(Kept::flag);
    EXPECT_EQ(Kept::count, 7);
    EXPECT_EQ(Kept::target.get(), &child);

    Kept::count = 0;
    Kept::target.reset();
    ByPath objects(w);
    EXPECT_EQ(Statics::load(data, objects), "");
    EXPECT_EQ(Kept::count, 7);
    EXPECT_EQ(Kept::name, "Jungle");
    EXPECT_EQ(Kept::target.get(), &child);

    // What cannot be used is named; a reference to nothing there does not keep pointing
    // where it pointed, and the usable values are set all the same.
    nlohmann::json bad = data;
    bad["StaticsTestKept.target"] = "Canvas/Gone";
    bad["StaticsTestKept.count"] = "many";
    bad["StaticsTestKept.name"] = "Safari";
    bad["Nobody.nothing"] = 1;
    const std::string problems = Statics::load(bad, objects);
    EXPECT_NE(problems.find("StaticsTestKept.target"), std::string::npos) << problems;
    EXPECT_NE(problems.find("StaticsTestKept.count"), std::string::npos) << problems;
    EXPECT_NE(problems.find("no static Nobody.nothing"), std::string::npos) << problems;
    EXPECT_EQ(Kept::target.get(), nullptr);
    EXPECT_EQ(Kept::name, "Safari");

    // An object on its way out (destroyed, the end of the frame not reached yet) is written
    // as nothing: it is gone by the time the data is read back.
    Kept::target = &parent;
    w.destroy(&parent);
    EXPECT_TRUE(Statics::save()["StaticsTestKept.target"].is_null());
    Kept::target.reset();
}

}  // namespace
}  // namespace eng
