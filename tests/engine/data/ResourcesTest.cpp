/*
 * Checks that resource manifests become resources that can be looked up by name, that a faulty
 * manifest is refused with an error naming the entry, and that the main manifest and the folder
 * beside it are read in a fixed order. Two of the tests load through content(), pointed at a
 * temporary root and set back to "content" at the end; the third hands parsed JSON straight to
 * resources(). The registries are reached through global accessors and are not cleared between
 * tests, so each test keeps to names of its own.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/data/Resources.h"
#include "engine/data/SceneLoader.h"
#include "engine/log/LogCapture.h"
#include "tests/engine/data/DataTestSupport.h"

namespace eng::datatest {
namespace {

using nlohmann::json;

TEST(DataResources, ManifestRegistersEveryKindByName) {
    TempContent files;
    files.write("resources.json", R"({
        "clips": [{"name": "DataResRun", "length": 0.8, "wrap": "once"}],
        "sounds": [{"name": "naturesounds 1", "length": 1.2}],
        "textures": [{"name": "DataResOn", "width": 32, "height": 16, "color": "#ff0000"}],
        "materials": [{"name": "DataResWater", "colors": {"_Color": [0, 0.4, 0.8, 1]}, "floats": {"_Glossiness": 0.5},
                       "textures": {"_MainTex": {"offset": [0.5, 0], "scale": [2, 2]}}}],
        "meshes": [{"name": "DataResGrid", "grid": [4, 2, 1.0]}, {"name": "DataResBox", "box": [1, 2, 3]}],
        "stateMachines": {"DataResBear": {"layers": [{"name": "Base", "states": [{"name": "Run", "clip": "DataResRun"}]}]}}
    })");
    // The root must point at the temporary folder before loadResources looks for resources.json.
    // It goes back to "content" right after the load, and the lookups below still succeed, so they
    // rest on what was registered and not on the current root.
    content().setRoot(files.root());
    std::string error;
    ASSERT_TRUE(content().loadResources(error)) << error;
    content().setRoot("content");

    ClipRef clip = Resources::load<AnimationClip>("DataResRun");
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->length, 0.8f);
    EXPECT_EQ(clip->wrap, AnimationClip::Wrap::Once);
    ASSERT_NE(Resources::load<AudioClip>("naturesounds 1"), nullptr);
    EXPECT_FLOAT_EQ(audioClips().get("naturesounds 1")->length, 1.2f);

    TextureRef tex = Resources::load<Texture>("DataResOn");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 32);
    EXPECT_EQ(tex->height, 16);
    // "#ff0000" gives no alpha, and the texture is expected to come out opaque: ff is 255 of 255,
    // so red is 1 and alpha is 1.
    EXPECT_EQ(tex->color, Color(1, 0, 0, 1));

    MaterialRef mat = resources().findMaterial("DataResWater");
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->color(), Color(0, 0.4f, 0.8f, 1));
    EXPECT_FLOAT_EQ(mat->getFloat("_Glossiness"), 0.5f);
    EXPECT_FLOAT_EQ(mat->getTextureOffset("_MainTex").x, 0.5f);
    EXPECT_FLOAT_EQ(mat->getTextureScale("_MainTex").y, 2.f);

    MeshRef grid = resources().findMesh("DataResGrid");
    ASSERT_NE(grid, nullptr);
    // The grid is 4 by 2 cells of size 1.0, and each cell is split into two triangles: 4 * 2 * 2 =
    // 16.
    EXPECT_EQ(grid->triangleCount(), 4 * 2 * 2);
    // nameOf goes the other way, from the resource back to the name it was registered under.
    EXPECT_EQ(ResourceLookup<Mesh>::nameOf(*grid), "DataResGrid");
    ASSERT_NE(resources().findMesh("DataResBox"), nullptr);

    StateMachineRef bear = resources().findStateMachine("DataResBear");
    ASSERT_NE(bear, nullptr);
    // The state's clip length comes from the clip declared in the same manifest.
    EXPECT_FLOAT_EQ(bear->layers[0].states[0].clip->length, 0.8f);
    EXPECT_EQ(ResourceLookup<StateMachineDef>::nameOf(*bear), "DataResBear");

    // A miss is not fatal: the lookup returns null and logs the name that was asked for.
    LogCapture log;
    EXPECT_EQ(Resources::load<Texture>("DataResNope"), nullptr);
    EXPECT_TRUE(log.contains("no texture named 'DataResNope'"));
}

// Several cases put a valid clip, DataBadA, ahead of the faulty entry. Were entries registered as
// they are read, that clip would be left behind, so its absence shows the whole manifest is
// checked first.
TEST(DataResources, BadManifestNamesTheEntryAndRegistersNothing) {
    struct Case {
        const char* manifest;
        const char* expected;
    };
    // The grid cases reach each limit separately: 512 x 512 keeps both sides under 1024 but makes
    // 262144 cells, over the 65536 allowed in all. 1e39 fits a double but not a float, whose
    // largest value is about 3.4e38, so it parses and is refused only when the field is read.
    const Case cases[] = {
        {R"({"clips": [{"name": "DataBadA"}], "textures": [{"name": "DataBadT", "color": "red"}]})",
         "m.json: textures[0] 'DataBadT': color: expected a colour"},
        {R"({"clips": [{"name": "DataBadA", "wrap": "sometimes"}]})", "clips[0] 'DataBadA': wrap"},
        {R"({"clips": [{"name": "DataBadA"}], "meshes": [{"name": "DataBadM"}]})",
         "meshes[0] 'DataBadM': needs exactly one"},
        {R"({"clips": [{"name": "DataBadA"}], "sounds": [{"length": 1}]})", "sounds[0]: needs a non-empty \"name\""},
        {R"({"clips": [{"name": "DataBadA"}], "stateMachines": {"DataBadS": {"layers": []}}})",
         "stateMachines 'DataBadS'"},
        {R"({"clips": [{"name": "DataBadA", "lenght": 2}]})", "unknown key 'lenght'"},
        {R"({"clip": []})", "unknown key 'clip'"},
        // Sizes and numbers the engine cannot hold.
        {R"({"clips": [{"name": "DataBadA"}], "meshes": [{"name": "DataBadM", "grid": [200000, 200000, 1]}]})",
         "meshes[0] 'DataBadM': grid: 200000 x 200000 cells; at most 1024 on a side and 65536 in all"},
        {R"({"meshes": [{"name": "DataBadM", "grid": [512, 512, 1]}]})", "grid: 512 x 512 cells"},
        {R"({"meshes": [{"name": "DataBadM", "grid": [0, 4, 1]}]})", "grid: 0 x 4 cells"},
        {R"({"meshes": [{"name": "DataBadM", "grid": [1e308, 4, 1]}]})", "grid: 1e+308 is out of range"},
        {R"({"meshes": [{"name": "DataBadM", "grid": [4, 4, 0]}]})", "the cell size must be positive"},
        {R"({"meshes": [{"name": "DataBadM", "grid": [4, 4, 1e39]}]})", "grid: 1e+39 is out of range for a float"},
        {R"({"clips": [{"name": "DataBadA", "length": 1e39}]})", "clips[0] 'DataBadA': length: 1e+39 is out of range"},
        {R"({"textures": [{"name": "DataBadT", "width": 1e308}]})", "textures[0] 'DataBadT': width: 1e+308 is out"},
        {R"({"materials": [{"name": "DataBadW", "floats": {"_Glossiness": -1e39}}]})",
         "materials[0] 'DataBadW': floats._Glossiness: -1e+39 is out of range"},
        {R"({"stateMachines": {"DataBadS": {"layers": [{"weight": 1, "states": [{"name": "S", "speed": 1e39}]}]}}})",
         "1e+39 is out of range for a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        std::string error;
        // The text is parsed here, so the cases test what a manifest says and not its syntax.
        // "m.json" is only the label that error messages carry; no such file is opened.
        EXPECT_FALSE(resources().loadManifestJson(json::parse(c.manifest), "m.json", error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_FALSE(clips().has("DataBadA"));
        EXPECT_FALSE(resources().findTexture("DataBadT"));
    }
}

TEST(DataResources, ContentReadsTheMainManifestThenTheFolderInNameOrder) {
    TempContent dir;
    std::filesystem::create_directories(dir.root() / "resources");
    dir.write("resources.json", R"({"sounds": [{"name": "DataSplitA", "length": 1}]})");
    // b.json is written first but must be read last. Reading in order of creation, or letting the
    // first entry of a name win, would leave DataSplitB with length 2 instead of 3.
    dir.write("resources/b.json", R"({"sounds": [{"name": "DataSplitB", "length": 3}]})");
    dir.write("resources/a.json", R"({"sounds": [{"name": "DataSplitB", "length": 2}]})");
    // This is not JSON, so the load can succeed only if files of other kinds are passed over.
    dir.write("resources/notes.txt", "not a manifest");
    content().setRoot(dir.root());
    std::string error;
    ASSERT_TRUE(content().loadResources(error)) << error;
    EXPECT_TRUE(resources().findSound("DataSplitA"));
    ASSERT_TRUE(resources().findSound("DataSplitB"));
    EXPECT_EQ(resources().findSound("DataSplitB")->length, 3.f);  // b.json comes after a.json

    dir.write("resources/c.json", "{ broken");
    EXPECT_FALSE(content().loadResources(error));
    EXPECT_NE(error.find("c.json"), std::string::npos) << error;

    // A root with neither resources.json nor a resources folder is an error, not a successful load
    // of nothing.
    TempContent empty;
    content().setRoot(empty.root());
    EXPECT_FALSE(content().loadResources(error));
    EXPECT_NE(error.find("no resource manifest"), std::string::npos) << error;
    content().setRoot("content");
}

}  // namespace
}  // namespace eng::datatest
