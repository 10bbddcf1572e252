#pragma once
// A thin static layer over the permissions plug-in: asks whether a permission is
// held and sends requests, always on behalf of the host activity. The plug-in
// service is made on first use and kept for the run (tests reset it with the other
// class statics). Called by AndroidPermissionsUsage.

#include <memory>
#include <string>
#include <vector>

#include "platform/AndroidPermissionCallback.h"
#include "platform/PermissionsPlugin.h"

namespace eng {
class HostActivity;
}

namespace prowl {

class AndroidPermissionsManager {
public:
    // The host activity of the last call. The host is process-wide, so it is read
    // again on each call rather than trusted from an earlier one.
    static inline eng::HostActivity* m_Activity = nullptr;
    static inline std::unique_ptr<PermissionsPlugin> m_PermissionService;

    static bool IsPermissionGranted(const std::string& permissionName);
    static void RequestPermission(const std::vector<std::string>& permissionNames, AndroidPermissionCallback& callback);

private:
    static eng::HostActivity& GetActivity();
    static PermissionsPlugin& GetPermissionsService();
};

}  // namespace prowl
