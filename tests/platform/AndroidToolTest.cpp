#include "platform/AndroidTool.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/World.h"
#include "engine/host/HostActivity.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"
#include "tests/support/TestWorld.h"

namespace prowl {
namespace {

using Cb = AndroidTool::AdCallBack;

eng::SimulatedHost& simHost() { return dynamic_cast<eng::SimulatedHost&>(eng::host()); }

int liveNamed(const std::string& name) {
    int n = 0;
    for (const auto& o : eng::world().objects()) n += o->isLive() && !o->isDestroyed() && o->name() == name;
    return n;
}

TEST(AndroidToolTest, SingleCreatesOneKeptObjectOnFirstUse) {
    eng::test::TestWorld tw;
    EXPECT_EQ(liveNamed("AndroidObj"), 0);
    AndroidTool& a = AndroidTool::single();
    EXPECT_EQ(&AndroidTool::single(), &a);
    EXPECT_EQ(liveNamed("AndroidObj"), 1);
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
    a.CallAdEvent(AndroidToolEnum::VideoClick, Cb([&] { ++second; }));
    EXPECT_EQ(tw.log().count("视频广告VideoClick"), 2);
    ASSERT_EQ(simHost().calls().size(), 2u);
    EXPECT_EQ(simHost().calls()[0].method, "GameVideo1");
    EXPECT_EQ(simHost().calls()[0].args, (std::vector<std::string>{"1"}));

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
    const Case cases[] = {
        {"0", "此委托没有数据None"},   {"", "is not a request id"},   {"abc", "is not a request id"},
        {"1x", "is not a request id"}, {"7", "no request with id 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.arg + "'");
        eng::test::TestWorld tw;
        int runs = 0;
        AndroidTool& a = AndroidTool::single();
        a.actions[1] = Cb([&] { ++runs; });
        a.gameObject().sendMessage("AdSuccessCallBack", c.arg);
        EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, c.error));
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(a.actions.size(), 2u);
    }
    eng::test::TestWorld tw;
    AndroidTool::single().AdSuccessCallBack(" 1 ");  // blanks around a number are fine
    EXPECT_TRUE(tw.log().contains(eng::LogLevel::Error, "此委托没有数据VideoClick"));
}

TEST(AndroidToolTest, RemoveEventEmptiesOnlyItsOwnCallback) {
    eng::test::TestWorld tw;
    AndroidTool& a = AndroidTool::single();
    int runs = 0;
    Cb mine([&] { ++runs; });
    a.CallAdEvent(AndroidToolEnum::VideoClick, mine);
    a.RemoveEvent(AndroidToolEnum::VideoClick, Cb([&] { ++runs; }));  // another callback
    a.AdSuccessCallBack("1");
    EXPECT_EQ(runs, 1);
    a.RemoveEvent(AndroidToolEnum::VideoClick, mine);
    a.AdSuccessCallBack("1");
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(tw.log().contains("此委托没有数据VideoClick"));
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
        ASSERT_EQ(simHost().calls().size(), 1u);
        EXPECT_EQ(simHost().calls()[0].method, c.method);
        EXPECT_TRUE(simHost().calls()[0].args.empty());
        ASSERT_FALSE(tw.log().texts().empty());
        EXPECT_EQ(tw.log().texts()[0], c.log);
    }
}

}  // namespace
}  // namespace prowl
