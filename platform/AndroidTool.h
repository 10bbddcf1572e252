#pragma once
// AndroidTool: the one bridge to the Android activity that hosts the game. It asks the
// host for adverts, customer service, the privacy agreement, more games, the exit
// screen and the store channel, and receives the host's answers as by-name messages
// (AdSuccessCallBack, SetVersion) on its object "AndroidObj".
//
// Reached only through AndroidTool::single(), which creates "AndroidObj" on first use
// and keeps it across scene loads. Callers: the mission controller (interstitials),
// the loader (channel query), the main menu (service buttons, exit) and the skin shop
// (coins-for-video through CallAdEvent). Statics: `_single` (reset for tests), the
// object name and the host method names.
//
// The host reaches only the callbacks in hostCallbacks (the engine delivers nothing else to
// "AndroidObj"). A rewarded video pays once per request: each CallAdEvent opens one request
// for its id, and a success answer runs the callback only while a request of that id is
// open, closing it; an answer beyond those changes nothing and is logged. The callback
// itself stays registered.
//
// Callback rule: a callback given to CallAdEvent may run seconds later, after the
// scene that registered it has been unloaded (the bridge outlives every scene). Bind
// only callbacks that stay valid then: a lambda over stores and statics, or a method
// bound through AdCallBack::to(), which does nothing once its component is gone.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/host/HostActivity.h"

namespace eng {
class GameObject;
}

namespace prowl {

// Request ids of rewarded videos; the only keys the callback table holds.
enum class AndroidToolEnum { None = 0, VideoClick = 1 };

const char* androidToolEnumName(AndroidToolEnum id);

class AndroidTool : public eng::Component, public eng::HostReceiver {
public:
    // A parameterless callback with an identity, so RemoveEvent can tell whether the
    // entry still holds the very callback it was given (copies share the identity).
    class AdCallBack {
    public:
        AdCallBack() = default;
        explicit AdCallBack(std::function<void()> fn);

        // A member function of a component, skipped once the component is destroyed.
        template <class C, void (C::*Method)()>
        static AdCallBack to(C* target) {
            eng::Ref<C> ref(target);
            return AdCallBack([ref] {
                if (C* c = ref.get()) (c->*Method)();
            });
        }

        explicit operator bool() const { return static_cast<bool>(fn_); }
        void operator()() const {
            if (fn_) fn_();
        }
        bool operator==(const AdCallBack& o) const { return fn_ && id_ == o.id_; }

    private:
        std::function<void()> fn_;
        uint64_t id_ = 0;
    };

    static inline eng::Ref<AndroidTool> _single;
    static inline const std::string objName = "AndroidObj";
    static inline const std::string gameVideo1 = "GameVideo1";
    static inline const std::string gameVideo2 = "ChaPing";
    static inline const std::string gameVideo3 = "BtnChaPing";
    static inline const std::string gameVideo4 = "KeFu";
    static inline const std::string gameVideo5 = "MoreGame";
    static inline const std::string gameVideo6 = "KroToAndroidExit";
    static inline const std::string gameVideo7 = "YinSiXieYi";
    static inline const std::string gameVideo8 = "LJOPPO";
    static inline const std::string Version = "Version";
    // The host -> game messages.
    static constexpr std::array<std::string_view, 2> hostCallbacks = {"AdSuccessCallBack", "SetVersion"};

    std::string evaluating = "EVALUATING";
    // One entry per AndroidToolEnum value; an empty callback means nothing registered.
    std::map<int, AdCallBack> actions;

    AndroidTool();

    // The bridge, creating "AndroidObj" (kept across loads) on first use.
    static AndroidTool& single();

    // Game -> host.
    void Ad1Func(AndroidToolEnum id);
    void Ad2Func();
    void Ad3Func();
    void KeFu();
    void MoreGame();
    void ExitCallBack();
    void YinSiCallBack();
    void DeleteAllAD();
    void IniVersion();

    void CallAdEvent(AndroidToolEnum type, AdCallBack callBack);
    void RemoveEvent(AndroidToolEnum type, const AdCallBack& callBack);
    std::string GetVersion();
    void UpdateVersion(eng::GameObject* kefu, eng::GameObject* moregame, eng::GameObject* yinsi);

    // Host -> game, delivered by name to "AndroidObj".
    void AdSuccessCallBack(std::string iStr);
    void SetVersion(std::string channel);

    bool acceptsHostMessage(std::string_view method) const override;
    // Requests of `type` sent to the host and not answered yet.
    int openRequests(AndroidToolEnum type) const;

private:
    std::map<int, int> openRequests_;
};

}  // namespace prowl
