// Damaged or hostile content: every refusal is the loader's error, naming the file, the
// object and the field, and nothing of the file reaches the running scene.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/data/SceneLoader.h"
#include "engine/log/LogCapture.h"
#include "tests/engine/data/DataTestSupport.h"

namespace eng::datatest {
namespace {

// `depth` arrays inside each other around `inner`.
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

// An object with `depth` generations of children below it.
std::string family(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
    s += R"({"name": "Leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

std::string withHealth(const std::string& value) {
    return R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "health": )" + value + "}]}]}";
}

class HostileContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        content().setRoot(files.root());
        ASSERT_TRUE(load("Keep", R"({"objects": [{"name": "Keeper"}]})")) << error;
    }
    void TearDown() override { content().setRoot("content"); }

    // As a scene file is read: the text parsed, then loaded.
    bool load(const std::string& scene, const std::string& text) {
        Json doc;
        return parseJsonText(text, "inline.json", doc, error) &&
               content().loadSceneFromJson(w, scene, doc, "inline.json", error);
    }
    void expectRefused(const std::string& text, std::initializer_list<const char*> fragments) {
        EXPECT_FALSE(load("Bad", text));
        for (const char* f : fragments) EXPECT_NE(error.find(f), std::string::npos) << error;
        EXPECT_EQ(w.activeScene().name, "Keep");
        EXPECT_EQ(w.liveObjectCount(), 1u);
    }

    LogCapture log;
    TempContent files;
    World w;
    std::string error;
};

TEST_F(HostileContentTest, NumbersBeyondTheFieldsTypeAreRefusedWithTheFieldNamed) {
    const struct {
        const char* what;
        std::string text;
        std::vector<const char*> expected;
    } cases[] = {
        {"beyond a double", withHealth("\n1e999"), {"inline.json: line 2: number overflow parsing '1e999'"}},
        {"1e308 in an int", withHealth("1e308"), {"field 'health': 1e+308 is out of range for a 32-bit integer"}},
        {"past INT32_MAX", withHealth("2147483648"), {"field 'health'", "out of range"}},
        {"below INT32_MIN", withHealth("-2147483649"), {"field 'health'", "out of range"}},
        {"the largest integer JSON has", withHealth("18446744073709551615"), {"field 'health'", "out of range"}},
        {"beyond a float",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "speed": 1e39}]}]})",
         {"object 'P', component DataTestComp, field 'speed': 1e+39 is out of range for a float"}},
        {"beyond a float in a position",
         R"({"objects": [{"name": "P", "position": [0, -1e39, 0]}]})",
         {"object 'P': position: -1e+39 is out of range for a float"}},
        {"an enum past 32 bits",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "mood": 4294967297}]}]})",
         {"field 'mood'", "out of range"}},
        {"a record's int",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "stats": {"level": 1e10}}]}]})",
         {"field 'stats': level: ", "is out of range for a 32-bit integer"}},
        {"an array's int",
         R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "counts": [1, 3e9]}]}]})",
         {"field 'counts': [1]: ", "is out of range"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(load("Bad", c.text));
        for (const char* f : c.expected) EXPECT_NE(error.find(f), std::string::npos) << error;
        EXPECT_EQ(w.activeScene().name, "Keep");
    }
    // The edges themselves still load.
    ASSERT_TRUE(load("Edge", withHealth("-2147483648"))) << error;
    EXPECT_EQ(w.find("P")->getComponent<DataTestComp>()->health, INT32_MIN);
    ASSERT_TRUE(load("Edge", withHealth("2147483647.0"))) << error;
    EXPECT_EQ(w.find("P")->getComponent<DataTestComp>()->health, INT32_MAX);
}

TEST_F(HostileContentTest, NestingIsBoundedForTheLoaderAndItsMessages) {
    // Children 20,000 deep, a value 200,000 deep: refused while the text is read.
    expectRefused(R"({"objects": [)" + family(20000) + "]}", {"inline.json: values nest deeper than 64 levels"});
    expectRefused(withHealth(nested(200000)), {"values nest deeper than 64 levels"});
    // Objects 31 deep still load; the same nesting in a document built by other means is
    // refused before anything of it is read or written into a message.
    ASSERT_TRUE(load("Deep", R"({"objects": [)" + family(30) + "]}")) << error;
    Json deep = Json::parse(withHealth(nested(200000)));
    EXPECT_FALSE(content().loadSceneFromJson(w, "Bad", deep, "built.json", error));
    EXPECT_NE(error.find("built.json: values nest deeper than 64 levels"), std::string::npos) << error;
    // A value too deep for a field, but within the limit, is named briefly.
    EXPECT_FALSE(load("Bad", withHealth(nested(40))));
    EXPECT_NE(error.find("field 'health': expected an integer, got [[[["), std::string::npos) << error;
    EXPECT_LT(error.size(), 200u) << error;
}

TEST_F(HostileContentTest, SizesThatWouldAllocateWithoutBoundAreRefused) {
    std::string many = "0";
    for (size_t i = 0; i < detail::kMaxArrayElements; ++i) many += ",0";
    expectRefused(R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "counts": [)" + many + "]}]}]}",
                  {"field 'counts': an array of 65537 elements; at most 65536 are read"});

    // Templates holding ten copies of the next, eight deep: 10^7 objects.
    files.write("templates/Fan8.json", R"({"object": {"name": "Leaf"}})");
    for (int i = 7; i >= 1; --i) {
        std::string kids;
        for (int k = 0; k < 10; ++k)
            kids += std::string(k ? ", " : "") + R"({"instance": "Fan)" + std::to_string(i + 1) + "\"}";
        files.write("templates/Fan" + std::to_string(i) + ".json", R"({"object": {"children": [)" + kids + "]}}");
    }
    expectRefused(R"({"objects": [{"instance": "Fan1"}]})", {"more than 100000 objects in one load"});

    // A chain of templates each instancing the next, past the nesting limit.
    for (int i = 1; i <= 20; ++i)
        files.write("templates/Chain" + std::to_string(i) + ".json",
                    R"({"object": {"children": [{"instance": "Chain)" + std::to_string(i + 1) + "\"}]}}");
    files.write("templates/Chain21.json", R"({"object": {}})");
    expectRefused(R"({"objects": [{"instance": "Chain1"}]})", {"templates nest deeper than 16 levels"});

    // One file past the size limit is refused before it is parsed.
    files.write("scenes/Huge.json", std::string(ContentLimits::fileBytes + 1, ' '));
    Json doc;
    EXPECT_FALSE(readJsonFile(files.root() / "scenes/Huge.json", doc, error));
    EXPECT_NE(error.find("a file holds at most 16777216"), std::string::npos) << error;
}

TEST_F(HostileContentTest, NamesInContentStayInsideTheContentFolder) {
    files.write("templates/Inside.json", R"({"object": {"name": "Inside"}})");
    files.write("scenes/Outside.json", R"({"object": {"name": "Outside"}})");
    for (const char* name : {"../scenes/Outside", "/etc/passwd", "..", "a\\\\b", "sub/Inside"}) {
        SCOPED_TRACE(name);
        expectRefused(std::string(R"({"objects": [{"instance": ")") + name + "\"}]}", {"is not a plain name"});
        expectRefused(
            std::string(
                R"({"objects": [{"name": "P", "components": [{"type": "DataTestComp", "target": {"template": ")") +
                name + "\"}}]}]}",
            {"field 'target'", "is not a plain name"});
    }
    ASSERT_TRUE(load("Fine", R"({"objects": [{"instance": "Inside"}]})")) << error;

    // Scenes load by name only from the build list, whose names are plain too.
    files.write("build.json", R"({"scenes": ["Listed"]})");
    files.write("scenes/Listed.json", R"({"objects": [{"name": "L"}]})");
    ASSERT_TRUE(content().loadBuildList(error)) << error;
    content().install(w);
    for (std::string name :
         {std::string("Outside"), std::string("../scenes/Listed"), (files.root() / "scenes" / "Listed").string()}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(w.loadSceneNow(name, &error));
        EXPECT_NE(error.find("is not in the build list"), std::string::npos) << error;
    }
    EXPECT_TRUE(w.loadSceneNow("Listed", &error)) << error;
    files.write("build.json", R"({"scenes": ["Listed", "../../etc/x"]})");
    EXPECT_FALSE(content().loadBuildList(error));
    EXPECT_NE(error.find("build.json: scene name \"../../etc/x\" is not a plain name"), std::string::npos) << error;
}

}  // namespace
}  // namespace eng::datatest
