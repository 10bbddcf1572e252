/*
 * Answers permission queries and requests, either with a plain refusal or from a scripted user. A
 * maker held in one shared slot decides which implementation create() hands out. The simulated one
 * queues each request and works through the queue by index, at once or when told to.
 */
#include "platform/PermissionsPlugin.h"

#include "engine/core/Reflect.h"
#include "engine/core/Statics.h"
#include "engine/host/HostActivity.h"

namespace prowl {

namespace {
// A function-local static is built on first use, so it is ready whatever order other static
// objects start in.
std::function<std::unique_ptr<PermissionsPlugin>()>& maker() {
    static std::function<std::unique_ptr<PermissionsPlugin>()> m;
    return m;
}
}  // namespace

PROWL_STATIC(PermissionsPlugin, runningOnAndroid);
PROWL_STATICS_RESET(PermissionsPlugin, {
    PermissionsPlugin::runningOnAndroid = false;
    maker() = nullptr;
});

bool PermissionsPlugin::IsPermissionGranted(eng::HostActivity&, const std::string&) { return false; }

void PermissionsPlugin::RequestPermissionAsync(eng::HostActivity&, const std::vector<std::string>& permissionNames,
                                               PermissionResultListener& proxy) {
    // Without an Android side nobody can grant anything.
    for (const std::string& n : permissionNames) proxy.OnPermissionDenied(n);
}

std::unique_ptr<PermissionsPlugin> PermissionsPlugin::create() {
    if (maker()) return maker()();
    return std::make_unique<PermissionsPlugin>();
}

void PermissionsPlugin::useImplementation(std::function<std::unique_ptr<PermissionsPlugin>()> make) {
    maker() = std::move(make);
}

bool SimulatedPermissionsPlugin::IsPermissionGranted(eng::HostActivity&, const std::string& permissionName) {
    return granted.count(permissionName) > 0;
}

void SimulatedPermissionsPlugin::RequestPermissionAsync(eng::HostActivity&,
                                                        const std::vector<std::string>& permissionNames,
                                                        PermissionResultListener& proxy) {
    // The names are copied but the listener is kept by address. Answered requests stay in the list
    // as a record, and only answered_ moves on.
    requests_.push_back({permissionNames, &proxy});
    if (answerAtOnce) answerPending();
}

void SimulatedPermissionsPlugin::answerPending() {
    // Index loop: an answer may start a new request.
    while (answered_ < requests_.size()) {
        // Copied, because a listener that asks again grows requests_ and may move its elements.
        // answered_ advances before the answer, so a nested call starts with the next request.
        Request r = requests_[answered_++];
        answer(r);
    }
}

void SimulatedPermissionsPlugin::answer(const Request& r) {
    for (const std::string& n : r.names) {
        // A name granted earlier stays granted even when userAllows is false. It is inserted
        // before the callback, so a listener that checks at once sees it held.
        if (userAllows || granted.count(n)) {
            granted.insert(n);
            r.proxy->OnPermissionGranted(n);
        } else {
            r.proxy->OnPermissionDenied(n);
        }
    }
}

}  // namespace prowl
