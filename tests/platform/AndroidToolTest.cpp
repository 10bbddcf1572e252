/*
 * Exercises the bridge between the game and its Android host in both directions. Outgoing calls
 * are read from the host's record of method names and arguments, while answers come back as
 * messages to the AndroidObj object or as direct calls to its handlers. Two hosts are used: the
 * simulated one, which answers by itself after a delay, and a scripted one, which sends only what
 * a test tells it to. A rewarded video needs both a registered callback and an open request before
 * an answer pays, and many tests here vary one of the two.
 */
#include "platform/AndroidTool.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/FieldTypes.h"
#include "engine/core/World.h"
#include "engine/host/HostActivity.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using Cb = AndroidTool::AdCallBack;

// The reference cast throws std::bad_cast if another kind of host is installed, so this cannot be
// used in a test that called scriptedHost.
eng::SimulatedHost& simHost() { return dynamic_cast<eng::SimulatedHost&>(eng::host()); }

int liveNamed(const std::string& name) {
    int n = 0;
    // The whole condition is a bool added as 0 or 1; objects already marked destroyed are left out
    // even if the world still lists them.
    for (const auto& o : eng::world().objects()) n += o->isLive() && !o->isDestroyed() && o->name() == name;
    return n;
}

TEST(AndroidToolTest, SingleCreatesOneKeptObjectOnFirstUse) {
    eng::test::TestWorld tw;
    EXPECT_EQ(liveNamed("AndroidObj"), 0);
    AndroidTool& a = AndroidTool::single();
    EXPECT_EQ(&AndroidTool::single(), &a);
    EXPECT_EQ(liveNamed("AndroidObj"), 1);
    // A scene change must not remove the bridge: the same address and a count of one show that it
    // was neither destroyed nor created again.
    tw.world().newScene("Other");
    EXPECT_EQ(&AndroidTool::single(), &a);
    EXPECT_EQ(liveNamed("AndroidObj"), 1);
    EXPECT_EQ(a.actions.size(), 2u);
}

TEST(AndroidToolTest, RewardedVideoRunsTheLatestCallbackWhenTheHostAnswers) {
    eng::test::TestWorld tw;
    int first = 0, second = 0;
    AndroidTool& a = AndroidTool::single();
    a.CallAdEvent(AndroidToolEnum::VideoClick, Cb([&] { ++first; }));
    // The second registration replaces the first callback but leaves both requests open. The two
    // answers therefore run the second callback twice and the first one not at all.
    a.CallAdEvent(AndroidToolEnum::VideoClick, Cb([&] { ++second; }));
    EXPECT_EQ(tw.log().count("视频广告VideoClick"), 2);
    ASSERT_EQ(simHost().calls().size(), 2u);
    EXPECT_EQ(simHost().calls()[0].method, "GameVideo1");
    EXPECT_EQ(simHost().calls()[0].args, (std::vector<std::string>{"1"}));

    // The delay is bracketed: nothing has arrived at 1.9 s, and both answers are in by 1.9 + 0.2 =
    // 2.1 s.
    tw.stepSeconds(1.9f);
    EXPECT_EQ(second, 0);
    tw.stepSeconds(0.2f);  // the host answers both requests, by message to AndroidObj
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(a.actions[1]);  // running leaves it registered
}

TEST(AndroidToolTest, BadSuccessMessagesAreLoggedAndChangeNothing) {
    struct Case {
        std::string arg;
        std::string error;
    };
    // "0" and "7" are both numbers, but 0 has an entry with no callback while 7 has no entry at
    // all. The other three must be refused as numbers, and "1x" shows that digits followed by
    // other text do not count as 1.
    const Case cases[] = {
        {"0", "此委托没有数据None"},   {"", "is not a request id"},   {"abc", "is not a request id"},
        {"1x", "is not a request id"}, {"7", "no request with id 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.arg + "'");
        eng::test::TestWorld tw;
        int runs = 0;
        AndroidTool& a = AndroidTool::single();
        // With a callback under id 1, reading "1x" as 1 would reach a real entry instead of
        // logging the expected error.
        a.actions[1] = Cb([&] { ++runs; });
        a.gameObject().sendMessage("AdSuccessCallBack", c.arg);
        EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, c.error));
        EXPECT_EQ(runs, 0);
        // Looking up an unknown id such as 7 must not add an entry for it.
        EXPECT_EQ(a.actions.size(), 2u);
    }
    eng::test::TestWorld tw;
    AndroidTool::single().AdSuccessCallBack(" 1 ");  // blanks around a number are fine
    // This error names VideoClick, which proves that the padded text was read as 1; it is an error
    // only because no callback is registered in this world.
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "此委托没有数据VideoClick"));
}

TEST(AndroidToolTest, RemoveEventEmptiesOnlyItsOwnCallback) {
    eng::test::TestWorld tw;
    AndroidTool& a = AndroidTool::single();
    int runs = 0;
    Cb mine([&] { ++runs; });
    a.CallAdEvent(AndroidToolEnum::VideoClick, mine);
    // This callback has the same body as mine but is a separate object, so removal has to go by
    // identity and leave mine registered.
    a.RemoveEvent(AndroidToolEnum::VideoClick, Cb([&] { ++runs; }));  // another callback
    a.AdSuccessCallBack("1");
    EXPECT_EQ(runs, 1);
    a.RemoveEvent(AndroidToolEnum::VideoClick, mine);
    a.AdSuccessCallBack("1");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(tw.log().contains("此委托没有数据VideoClick"));
}

// A host that answers only what a test makes it send.
class ScriptedHost : public eng::HostActivity {
public:
    // Method names only, in call order; the arguments are ignored.
    std::vector<std::string> calls;
    void call(const std::string& method, const std::vector<std::string>&) override { calls.push_back(method); }
    // The message is posted, not delivered on the spot, so a test has to step the world before it
    // looks for an effect.
    void send(std::string method, std::string argument = "") { post({std::move(method), std::move(argument)}); }
};

// Takes the reference before ownership moves to the engine, so it is valid only while this host
// stays installed. Callers install it after building the world and before first using
// AndroidTool::single().
ScriptedHost& scriptedHost() {
    auto owned = std::make_unique<ScriptedHost>();
    ScriptedHost& h = *owned;
    eng::setHost(std::move(owned));
    return h;
}

TEST(AndroidToolTest, ARewardIsPaidOncePerRequest) {
    struct Case {
        const char* what;
        std::vector<std::string> steps;  // "ask", "withdraw", or the id of a success answer
        int paid;
        bool warned;  // an answer found no open request
    };
    // Each "ask" opens one request and each paid answer closes one. In the last row the withdrawal
    // closes the first request, so the late "1" only warns; the second "ask" opens another, the
    // next "1" pays it, and the final "1" warns again, which makes one payment.
    const Case cases[] = {
        {"one request answered once", {"ask", "1"}, 1, false},
        {"one request answered twice", {"ask", "1", "1"}, 1, true},
        {"an answer with no request", {"1"}, 0, true},
        {"two requests, three answers", {"ask", "ask", "1", "1", "1"}, 2, true},
        {"a withdrawn request answered late", {"ask", "withdraw", "1", "ask", "1", "1"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::test::TestWorld tw;
        ScriptedHost& host = scriptedHost();
        AndroidTool& a = AndroidTool::single();
        int paid = 0;
        Cb pay([&] { ++paid; });
        // Without this, the row with no request would fail for want of a callback and would not
        // show that an open request is needed too.
        a.actions[1] = pay;  // registered, as after an earlier request
        for (const std::string& step : c.steps) {
            if (step == "ask") a.CallAdEvent(AndroidToolEnum::VideoClick, pay);
            else if (step == "withdraw") a.RemoveEvent(AndroidToolEnum::VideoClick, pay);
            else host.send("AdSuccessCallBack", step);
            // Stepping after each entry delivers a posted answer before the next request or
            // withdrawal, which keeps the steps in the listed order.
            tw.step();
        }
        EXPECT_EQ(paid, c.paid);
        EXPECT_EQ(tw.log().contains(eng::LogLevel::Warning, "no open request VideoClick; nothing is paid"), c.warned);
        // Surplus answers must not push the count below zero, or a later request would be
        // swallowed.
        EXPECT_EQ(a.openRequests(AndroidToolEnum::VideoClick), 0);
        if (c.steps.back() != "withdraw") {
            EXPECT_TRUE(a.actions[1]);  // the callback stays registered
        }
    }
}

// Another component of the bridge's object, with by-name methods of its own.
struct Bystander : eng::Component {
    int calls = 0;
    void Poke() { ++calls; }
    // Has the same name as a method the bridge does accept from the host, so a message handed to
    // the whole object would be counted here.
    void SetVersion(std::string) { ++calls; }
};

PROWL_COMPONENT(Bystander) {
    r.method<&Bystander::Poke>("Poke");
    r.method<&Bystander::SetVersion>("SetVersion");
}

TEST(AndroidToolTest, TheHostReachesOnlyTheBridgesCallbacks) {
    eng::test::TestWorld tw;
    ScriptedHost& host = scriptedHost();
    AndroidTool& a = AndroidTool::single();
    Bystander& other = a.gameObject().addComponent<Bystander>();
    // By-name methods that buttons may call, but the host may not.
    for (const char* method : {"KeFu", "Ad2Func", "ExitCallBack", "Poke", "Destroy"}) host.send(method);
    host.send("SetVersion", "Vivo");
    tw.step();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(other.calls, 0);
    EXPECT_EQ(eng::prefs().getString(keys::VersionNum), "Vivo");
    // One for each of the five refused names; SetVersion gets through and adds none.
    EXPECT_EQ(tw.log().count("; dropped"), 5);
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Warning, "AndroidObj takes no host message KeFu; dropped"));
}

struct Shop : eng::Component {
    int paid = 0;
    void AddCoinCallBack() { ++paid; }
};

TEST(AndroidToolTest, MethodCallbacksOutliveTheirComponentSafely) {
    eng::test::TestWorld tw;
    eng::GameObject& shopObj = tw.object("Shop");
    Shop& shop = shopObj.addComponent<Shop>();
    Cb cb = Cb::to<Shop, &Shop::AddCoinCallBack>(&shop);
    // Opens the request that the direct AdSuccessCallBack below uses up, so the shop is paid
    // without waiting for the host.
    AndroidTool::single().CallAdEvent(AndroidToolEnum::VideoClick, cb);
    AndroidTool::single().AdSuccessCallBack("1");
    EXPECT_EQ(shop.paid, 1);
    eng::destroy(&shopObj);
    tw.step();
    AndroidTool::single().AdSuccessCallBack("1");  // the scene is gone: nothing runs
}

TEST(AndroidToolTest, ChannelDecidesWhichServiceButtonsShow) {
    struct Case {
        std::string channel;
        bool kefu, moregame, yinsi;
    };
    // The two named channels differ only in the MoreGame button; an unknown channel and an empty
    // one both show nothing.
    const Case cases[] = {
        {"Vivo", true, false, true},
        {"Oppo", true, true, true},
        {"Other", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        eng::test::TestWorld tw;
        eng::GameObject* b[3] = {&tw.object("KeFu"), &tw.object("MoreGame"), &tw.object("YinSi")};
        // With the buttons hidden first, an expected true can only come from UpdateVersion
        // switching the button on.
        for (auto* o : b) o->setActive(false);
        AndroidTool::single().SetVersion(c.channel);
        AndroidTool::single().UpdateVersion(b[0], b[1], b[2]);
        EXPECT_EQ(b[0]->activeSelf(), c.kefu);
        EXPECT_EQ(b[1]->activeSelf(), c.moregame);
        EXPECT_EQ(b[2]->activeSelf(), c.yinsi);
        EXPECT_TRUE(tw.log().contains("zzz更新版本配置"));
    }
    eng::test::TestWorld tw;
    AndroidTool::single().UpdateVersion(nullptr, nullptr, nullptr);  // missing buttons are skipped
}

TEST(AndroidToolTest, ChannelQueryStoresTheHostsAnswer) {
    eng::test::TestWorld tw;
    AndroidTool::single().IniVersion();
    // The query only asks; until the host's answer arrives on a later step, the stored channel is
    // still empty.
    EXPECT_EQ(AndroidTool::single().GetVersion(), "");
    tw.step();
    EXPECT_EQ(eng::prefs().getString(keys::VersionNum), "Other");
    EXPECT_EQ(AndroidTool::single().GetVersion(), "Other");
}

TEST(AndroidToolTest, EachServiceLogsItsTextAndCallsItsHostMethod) {
    struct Case {
        void (AndroidTool::*op)();
        const char* log;
        const char* method;
    };
    // Each row pairs a bridge method with its log text and the host method it must call. The host
    // names are matched exactly, so renaming one on either side breaks the pair.
    const Case cases[] = {
        {&AndroidTool::Ad2Func, "插屏广告", "ChaPing"},
        {&AndroidTool::Ad3Func, "按钮插屏广告", "BtnChaPing"},
        {&AndroidTool::KeFu, "联系客服", "KeFu"},
        {&AndroidTool::MoreGame, "更多精彩", "MoreGame"},
        {&AndroidTool::ExitCallBack, "退出广告", "KroToAndroidExit"},
        {&AndroidTool::YinSiCallBack, "隐私协议", "YinSiXieYi"},
        {&AndroidTool::DeleteAllAD, "删除广告", "LJOPPO"},
        {&AndroidTool::IniVersion, "选择版本", "Version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        eng::test::TestWorld tw;
        (AndroidTool::single().*c.op)();
        // A fresh world for each row means that the single recorded call belongs to this service.
        ASSERT_EQ(simHost().calls().size(), 1u);
        EXPECT_EQ(simHost().calls()[0].method, c.method);
        EXPECT_TRUE(simHost().calls()[0].args.empty());
        ASSERT_FALSE(tw.log().texts().empty());
        // Only the first logged text is compared, so a service may log more after it.
        EXPECT_EQ(tw.log().texts()[0], c.log);
    }
}

}  // namespace
}  // namespace prowl
