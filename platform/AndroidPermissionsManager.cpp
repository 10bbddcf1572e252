/*
 * Forwards permission checks and requests to the plug-in service, pairing each with the current
 * host activity. Both go through the same two getters, which fill the static fields on demand, so
 * no setup call has to come first.
 */
#include "platform/AndroidPermissionsManager.h"

#include "engine/core/Reflect.h"
#include "engine/core/Statics.h"
#include "engine/host/HostActivity.h"

namespace prowl {

PROWL_STATICS_RESET(AndroidPermissionsManager, {
    AndroidPermissionsManager::m_Activity = nullptr;
    AndroidPermissionsManager::m_PermissionService.reset();
});

eng::HostActivity& AndroidPermissionsManager::GetActivity() {
    m_Activity = &eng::host();
    return *m_Activity;
}

PermissionsPlugin& AndroidPermissionsManager::GetPermissionsService() {
    if (!m_PermissionService) m_PermissionService = PermissionsPlugin::create();
    return *m_PermissionService;
}

bool AndroidPermissionsManager::IsPermissionGranted(const std::string& permissionName) {
    return GetPermissionsService().IsPermissionGranted(GetActivity(), permissionName);
}

// The callback is only borrowed: the caller owns it and must keep it alive while the plug-in may
// still answer.
void AndroidPermissionsManager::RequestPermission(const std::vector<std::string>& permissionNames,
                                                  AndroidPermissionCallback& callback) {
    GetPermissionsService().RequestPermissionAsync(GetActivity(), permissionNames, callback);
}

}  // namespace prowl
