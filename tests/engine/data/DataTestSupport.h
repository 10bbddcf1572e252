/*
 * Supplies components whose fields cover numbers, text, a vector, an enum, a list, a nested
 * struct, a clip and references to objects and components, plus a temporary folder to hold content
 * files. A test writes its files below the folder's root, which lives as long as the TempContent
 * object.
 */
#pragma once
// Test components and a throwaway content root for the data loader tests.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vec.h"

namespace eng::datatest {

enum class Mood { Calm, Angry, Sleepy };

struct DataStats {
    int level = 1;
    float speed = 2;
};

struct DataTestOther : Component {
    int value = 0;
    Ref<GameObject> back;
};

struct DataTestComp : Component {
    int health = 0;
    float speed = 0;
    std::string label;
    Vec3 offset;
    bool flag = false;
    Mood mood = Mood::Calm;
    Ref<GameObject> target;
    Ref<DataTestOther> other;
    std::vector<int> counts;
    DataStats stats;
    ClipRef clip;

    // Counts awake calls, so a test can tell a component woken once from one never woken or woken
    // twice.
    int awakes = 0;
    void awake() override { ++awakes; }
};

// A fresh content folder for one test, removed afterwards.
class TempContent {
public:
    TempContent() {
        // Process id and random number together keep tests running at the same time out of each
        // other's folders.
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() /
                ("prowl-data-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "templates");
    }
    ~TempContent() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Replaces an existing file. The folder must already exist; the constructor makes only scenes
    // and templates.
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(root_ / relative, std::ios::binary | std::ios::trunc) << text;
    }

private:
    std::filesystem::path root_;
};

}  // namespace eng::datatest
