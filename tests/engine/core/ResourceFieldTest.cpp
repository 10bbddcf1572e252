// Fields holding shared resources read and write names through the resource table their
// type is served by, and refuse data when no table serves it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/FieldTypes.h"

using namespace eng;

namespace {

struct Tune {
    std::string name;
};
struct Unserved {};

struct NoObjects : LoadContext {
    GameObject* resolveObject(const std::string&) override { return nullptr; }
    GameObject* resolveTemplate(const std::string&) override { return nullptr; }
};

std::map<std::string, std::shared_ptr<const Tune>>& tunes() {
    static std::map<std::string, std::shared_ptr<const Tune>> t;
    return t;
}

}  // namespace

TEST(ResourceField, ReadsAndWritesNamesThroughItsTypesTable) {
    tunes()["waltz"] = std::make_shared<const Tune>(Tune{"waltz"});
    using Kind = ResourceKind<const Tune>;
    Kind::name = "tune";
    Kind::find = [](const std::string& n) {
        auto it = tunes().find(n);
        return it == tunes().end() ? nullptr : it->second;
    };
    Kind::nameOf = [](const Tune& t) { return t.name; };

    const FieldType& f = fieldTypeOf<std::shared_ptr<const Tune>>();
    NoObjects ctx;
    std::shared_ptr<const Tune> slot;
    f.read(&slot, Json("waltz"), ctx);
    EXPECT_EQ(slot, tunes()["waltz"]);
    EXPECT_EQ(f.write(&slot), Json("waltz"));
    EXPECT_EQ(f.typeName(), "tune");
    try {
        f.read(&slot, Json("polka"), ctx);
        ADD_FAILURE() << "an unknown name was accepted";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "no tune named 'polka'");
    }
    EXPECT_EQ(slot, tunes()["waltz"]);  // a refused name leaves the field as it was
    f.read(&slot, Json(""), ctx);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(f.write(&slot), Json());
}

TEST(ResourceField, TypeWithoutATableRefusesData) {
    const FieldType& f = fieldTypeOf<std::shared_ptr<const Unserved>>();
    NoObjects ctx;
    std::shared_ptr<const Unserved> slot;
    EXPECT_THROW(f.read(&slot, Json("anything"), ctx), DataError);
    f.read(&slot, Json(), ctx);  // an empty slot needs no table
    EXPECT_EQ(slot, nullptr);
}
