#pragma once
// The Android permissions plug-in as the game sees it: a service made without
// arguments that answers whether the app holds a runtime permission and asks the
// user for a list of them, reporting each answer to a result listener later.
//
// On a phone build the Android-side class stands behind this; desktop, headless runs
// and tests get the plain default (which grants nothing and answers every request
// with a denial) or whatever `useImplementation` installs. Whether we run on Android
// at all is the setting `runningOnAndroid`, false everywhere but the phone build, so
// the storage check answers true there and nothing is asked.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace eng {
class HostActivity;
}

namespace prowl {

// The plug-in's result interface; called once per requested permission.
class PermissionResultListener {
public:
    virtual ~PermissionResultListener() = default;
    virtual void OnPermissionGranted(const std::string& permissionName) = 0;
    virtual void OnPermissionDenied(const std::string& permissionName) = 0;
};

class PermissionsPlugin {
public:
    // Set by the phone build's start-up; off Android there is nobody to ask.
    static inline bool runningOnAndroid = false;

    PermissionsPlugin() = default;
    virtual ~PermissionsPlugin() = default;

    virtual bool IsPermissionGranted(eng::HostActivity& activity, const std::string& permissionName);
    // No result here: answers come back through `proxy`, now or on a later frame,
    // so the proxy must outlive the request.
    virtual void RequestPermissionAsync(eng::HostActivity& activity, const std::vector<std::string>& permissionNames,
                                        PermissionResultListener& proxy);

    // The service a new manager handle is made from: the default plug-in unless a
    // phone build or a test installed another maker; an empty maker restores it.
    static std::unique_ptr<PermissionsPlugin> create();
    static void useImplementation(std::function<std::unique_ptr<PermissionsPlugin>()> make);
};

// A stand-in for tests and the desktop: holds a set of granted permissions, keeps
// every request, and answers with what the user is scripted to choose.
class SimulatedPermissionsPlugin : public PermissionsPlugin {
public:
    struct Request {
        std::vector<std::string> names;
        PermissionResultListener* proxy = nullptr;
    };

    std::set<std::string> granted;
    bool userAllows = true;    // the answer the user gives to each request
    bool answerAtOnce = true;  // false: requests wait for answerPending()

    bool IsPermissionGranted(eng::HostActivity& activity, const std::string& permissionName) override;
    void RequestPermissionAsync(eng::HostActivity& activity, const std::vector<std::string>& permissionNames,
                                PermissionResultListener& proxy) override;

    // Answers every request still waiting, oldest first.
    void answerPending();
    const std::vector<Request>& requests() const { return requests_; }

private:
    void answer(const Request& r);

    std::vector<Request> requests_;
    size_t answered_ = 0;
};

}  // namespace prowl
