/*
 * Drives the storage permission flow against a scripted plug-in and reads the outcome from the
 * plug-in's recorded requests and from the world's log. Phone installs a factory instead of a
 * plug-in, so the plug-in exists only once the manager first needs it. Tests that script its
 * answers therefore make a throwaway IsPermissionGranted query first, and set its fields after
 * that.
 */
#include "platform/AndroidPermissionsUsage.h"

#include <gtest/gtest.h>

#include "platform/AndroidPermissionsManager.h"
#include "platform/PermissionsPlugin.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

const std::string kWrite = AndroidPermissionsUsage::WRITE_STORAGE_PERMISSION;
const std::string kRead = AndroidPermissionsUsage::READ_STORAGE_PERMISSION;

// A phone whose plug-in is the scripted stand-in; the test keeps a handle to it.
struct Phone {
    // Non-owning, and null until the factory runs, which lets a test tell whether a plug-in was
    // ever made.
    SimulatedPermissionsPlugin* plugin = nullptr;

    explicit Phone(bool android = true) {
        PermissionsPlugin::runningOnAndroid = android;
        // The lambda captures this, so a Phone must stay at the same address for as long as the
        // factory may still be called.
        PermissionsPlugin::useImplementation([this] {
            auto p = std::make_unique<SimulatedPermissionsPlugin>();
            plugin = p.get();
            return p;
        });
    }
};

TEST(AndroidPermissionsUsage, OffAndroidChecksTrueAndAsksNothing) {
    eng::test::TestWorld tw;
    Phone phone(false);
    AndroidPermissionsUsage& usage = AndroidPermissionsUsage::Instance();
    EXPECT_TRUE(usage.CheckPermissions());
    usage.InitiatePermissionsUsage();
    EXPECT_EQ(phone.plugin, nullptr) << "the plug-in should not even be made";
    EXPECT_TRUE(tw.log().texts().empty());
}

TEST(AndroidPermissionsUsage, WriteGrantedMeansNoRequestEvenWithoutRead) {
    eng::test::TestWorld tw;
    Phone phone;
    AndroidPermissionsManager::IsPermissionGranted(kRead);  // makes the plug-in
    ASSERT_NE(phone.plugin, nullptr);
    // Only write is granted and read is missing, yet no request is expected: the write permission
    // alone decides.
    phone.plugin->granted = {kWrite};

    AndroidPermissionsUsage::Instance().InitiatePermissionsUsage();
    EXPECT_TRUE(phone.plugin->requests().empty());
}

TEST(AndroidPermissionsUsage, MissingWriteRequestsWriteThenReadAndLogsEachAnswer) {
    struct Case {
        bool userAllows;
        const char* logged;
    };
    for (Case c : {Case{true, "permissions granted"}, Case{false, "permissions denied"}}) {
        SCOPED_TRACE(c.logged);
        eng::test::TestWorld tw;
        Phone phone;
        // The result is dropped on purpose; the query makes the factory run, without which plugin
        // would be null on the next line.
        AndroidPermissionsManager::IsPermissionGranted(kWrite);
        phone.plugin->userAllows = c.userAllows;

        AndroidPermissionsUsage::Instance().InitiatePermissionsUsage();
        ASSERT_EQ(phone.plugin->requests().size(), 1u);
        EXPECT_EQ(phone.plugin->requests()[0].names, (std::vector<std::string>{kWrite, kRead}));
        // One request carries two names and each name is answered separately, so the same text is
        // logged twice.
        EXPECT_EQ(tw.log().texts(), (std::vector<std::string>{c.logged, c.logged}));
    }
}

TEST(AndroidPermissionsUsage, LateAnswersReachTheOneReusedCallback) {
    eng::test::TestWorld tw;
    Phone phone;
    AndroidPermissionsManager::IsPermissionGranted(kWrite);
    // Holding the answers back keeps both requests open together, so the shared proxy can be
    // compared before anything is logged.
    phone.plugin->answerAtOnce = false;
    phone.plugin->userAllows = false;

    AndroidPermissionsUsage& usage = AndroidPermissionsUsage::Instance();
    usage.InitiatePermissionsUsage();
    usage.InitiatePermissionsUsage();  // the game never re-asks by itself, but a caller may
    ASSERT_EQ(phone.plugin->requests().size(), 2u);
    EXPECT_EQ(phone.plugin->requests()[0].proxy, phone.plugin->requests()[1].proxy);
    EXPECT_TRUE(tw.log().texts().empty());

    phone.plugin->answerPending();
    // Two requests with two names each give 2 x 2 = 4 denials.
    EXPECT_EQ(tw.log().count("permissions denied"), 4);
}

TEST(AndroidPermissionCallback, ForwardsOnlyToTheActionThatIsSet) {
    std::vector<std::string> granted;
    AndroidPermissionCallback cb([&](const std::string& n) { granted.push_back(n); }, nullptr);
    cb.OnPermissionGranted("a");
    cb.OnPermissionDenied("b");  // no denied action: nothing happens
    EXPECT_EQ(granted, (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace prowl
