/*
 * Sends requests to the host activity by method name and turns its answers back into game
 * callbacks. For a rewarded video, CallAdEvent stores the callback and counts a request before
 * Ad1Func sends the id; AdSuccessCallBack later looks that id up in both maps, uses up one request
 * and runs the callback. The other requests carry no arguments and leave no state here. The
 * channel travels separately: SetVersion writes it to the preferences, where GetVersion and
 * UpdateVersion read it.
 */
#include "platform/AndroidTool.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/FieldTypes.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/host/HostActivity.h"
#include "engine/log/Log.h"
#include "engine/store/Stores.h"
#include "level/Keys.h"

namespace prowl {

namespace {

// The constructor gives each id listed here an empty entry. An id left out would be logged as
// unknown if an answer came before its first CallAdEvent.
constexpr AndroidToolEnum kAllIds[] = {AndroidToolEnum::None, AndroidToolEnum::VideoClick};

// Ids start at 1, which leaves 0 for empty callbacks.
uint64_t nextCallbackId() {
    static uint64_t next = 0;
    return ++next;
}

// The host sends the id as a decimal string; surrounding blanks and a sign are fine,
// anything else is not an id.
std::optional<int> parseId(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    // std::from_chars accepts a minus sign but not a plus, so the plus is dropped by hand: " +1 "
    // gives 1.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end check refuses trailing text: "1x" parses as 1 but stops before the x. A number too
    // large for int fails through ec.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

void callHost(const std::string& method) { eng::host().call(method, {}); }

}  // namespace

const char* androidToolEnumName(AndroidToolEnum id) {
    switch (id) {
        case AndroidToolEnum::None: return "None";
        case AndroidToolEnum::VideoClick: return "VideoClick";
    }
    return "?";
}

// fn_ is declared before id_ and so is initialised first; the test must read fn_, because the
// parameter has already been moved from. Building twice from the same lambda gives two ids, so
// only copies compare equal.
AndroidTool::AdCallBack::AdCallBack(std::function<void()> fn) : fn_(std::move(fn)), id_(fn_ ? nextCallbackId() : 0) {}

AndroidTool::AndroidTool() {
    for (AndroidToolEnum id : kAllIds) actions[static_cast<int>(id)] = AdCallBack();
}

AndroidTool& AndroidTool::single() {
    // A destroyed bridge leaves a null reference, so the next call builds a new one.
    if (AndroidTool* t = _single.get()) return *t;
    eng::GameObject& o = eng::world().createObject(objName);
    AndroidTool& t = o.addComponent<AndroidTool>();
    _single = &t;
    eng::world().dontDestroyOnLoad(&o);
    return t;
}

void AndroidTool::Ad1Func(AndroidToolEnum id) {
    eng::Log::info(std::string("视频广告") + androidToolEnumName(id));
    // The id goes out as decimal text, "1" for VideoClick, the form parseId reads back.
    eng::host().call(gameVideo1, {std::to_string(static_cast<int>(id))});
}

void AndroidTool::Ad2Func() {
    eng::Log::info("插屏广告");
    callHost(gameVideo2);
}

void AndroidTool::Ad3Func() {
    eng::Log::info("按钮插屏广告");
    callHost(gameVideo3);
}

void AndroidTool::KeFu() {
    eng::Log::info("联系客服");
    callHost(gameVideo4);
}

void AndroidTool::MoreGame() {
    eng::Log::info("更多精彩");
    callHost(gameVideo5);
}

void AndroidTool::ExitCallBack() {
    eng::Log::info("退出广告");
    callHost(gameVideo6);
}

void AndroidTool::YinSiCallBack() {
    eng::Log::info("隐私协议");
    callHost(gameVideo7);
}

void AndroidTool::DeleteAllAD() {
    eng::Log::info("删除广告");
    callHost(gameVideo8);
}

void AndroidTool::IniVersion() {
    eng::Log::info("选择版本");
    callHost(Version);
}

// The callback and the count are in place before the request goes out, so even an answer arriving
// during the call finds them. Each id holds one callback: a second call before the first answer
// replaces it and raises the count to 2, and both answers then run the newer one.
void AndroidTool::CallAdEvent(AndroidToolEnum type, AdCallBack callBack) {
    actions[static_cast<int>(type)] = std::move(callBack);
    ++openRequests_[static_cast<int>(type)];
    Ad1Func(type);
}

void AndroidTool::RemoveEvent(AndroidToolEnum type, const AdCallBack& callBack) {
    auto it = actions.find(static_cast<int>(type));
    // An empty callback equals nothing, not even another empty one, so passing one removes
    // nothing. The entry is emptied rather than erased, which keeps its id known to
    // AdSuccessCallBack.
    if (it != actions.end() && it->second == callBack) {
        it->second = AdCallBack();
        // Nothing is left to pay those requests with; a late answer must not pay a later one.
        openRequests_.erase(static_cast<int>(type));
    }
}

int AndroidTool::openRequests(AndroidToolEnum type) const {
    auto it = openRequests_.find(static_cast<int>(type));
    return it == openRequests_.end() ? 0 : it->second;
}

bool AndroidTool::acceptsHostMessage(std::string_view method) const {
    for (std::string_view name : hostCallbacks)
        if (name == method) return true;
    return false;
}

std::string AndroidTool::GetVersion() { return eng::prefs().getString(keys::VersionNum, ""); }

void AndroidTool::UpdateVersion(eng::GameObject* kefu, eng::GameObject* moregame, eng::GameObject* yinsi) {
    eng::Log::info("zzz更新版本配置");
    const std::string channel = GetVersion();
    // Only ever shows: the menu scene decides what is visible otherwise.
    std::vector<eng::GameObject*> show;
    // Any channel other than these two leaves the list empty and shows nothing.
    if (channel == "Vivo") show = {kefu, yinsi};
    else if (channel == "Oppo") show = {moregame, kefu, yinsi};
    for (eng::GameObject* o : show)
        if (o) o->setActive(true);
}

void AndroidTool::AdSuccessCallBack(std::string iStr) {
    std::optional<int> id = parseId(iStr);
    if (!id) {
        eng::Log::error("AdSuccessCallBack: '" + iStr + "' is not a request id");
        return;
    }
    auto it = actions.find(*id);
    if (it == actions.end()) {
        eng::Log::error("AdSuccessCallBack: no request with id " + std::to_string(*id));
        return;
    }
    const char* name = androidToolEnumName(static_cast<AndroidToolEnum>(*id));
    // The id is known but holds no callback: none was registered yet, or RemoveEvent cleared it.
    if (!it->second) {
        eng::Log::error(std::string("此委托没有数据") + name);
        return;
    }
    auto open = openRequests_.find(*id);
    if (open == openRequests_.end() || open->second == 0) {
        eng::Log::warning(std::string("AdSuccessCallBack: no open request ") + name + "; nothing is paid");
        return;
    }
    // With two requests open, the first answer lowers the count to 1, the second erases the entry
    // and a third stops at the check above. The request closes before the callback runs, so a
    // callback that starts another video leaves that new request open.
    if (--open->second == 0) openRequests_.erase(open);
    // A copy, so a callback that registers or removes entries does not pull itself away.
    AdCallBack run = it->second;
    run();
}

void AndroidTool::SetVersion(std::string channel) { eng::prefs().setString(keys::VersionNum, channel); }

static const bool kAndroidToolEnumNames = (eng::registerEnum<AndroidToolEnum>({"None", "VideoClick"}), true);

PROWL_COMPONENT(AndroidTool) {
    r.field<&AndroidTool::evaluating>("evaluating");
    r.method<&AndroidTool::AdSuccessCallBack>("AdSuccessCallBack");
    r.method<&AndroidTool::SetVersion>("SetVersion");
    r.method<&AndroidTool::Ad2Func>("Ad2Func");
    r.method<&AndroidTool::Ad3Func>("Ad3Func");
    r.method<&AndroidTool::KeFu>("KeFu");
    r.method<&AndroidTool::MoreGame>("MoreGame");
    r.method<&AndroidTool::ExitCallBack>("ExitCallBack");
    r.method<&AndroidTool::YinSiCallBack>("YinSiCallBack");
    r.method<&AndroidTool::DeleteAllAD>("DeleteAllAD");
    r.method<&AndroidTool::IniVersion>("IniVersion");
}

PROWL_STATIC(AndroidTool, _single);
PROWL_STATICS_RESET(AndroidTool, { AndroidTool::_single.reset(); });

}  // namespace prowl
