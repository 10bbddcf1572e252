/*
 * Checks storage access and, when it is missing, sends one request for both storage permissions,
 * whose answers are only logged. Nothing here waits for an answer, so a caller that needs the
 * result has to check again later.
 */
#include "platform/AndroidPermissionsUsage.h"

#include "engine/core/Reflect.h"
#include "engine/core/Statics.h"
#include "engine/log/Log.h"
#include "platform/AndroidPermissionsManager.h"
#include "platform/PermissionsPlugin.h"

namespace prowl {

PROWL_STATICS_RESET(AndroidPermissionsUsage, { AndroidPermissionsUsage::_instance.reset(); });

AndroidPermissionsUsage& AndroidPermissionsUsage::Instance() {
    if (!_instance) _instance = std::make_unique<AndroidPermissionsUsage>();
    return *_instance;
}

AndroidPermissionsUsage::AndroidPermissionsUsage()
    : permissionNames{WRITE_STORAGE_PERMISSION, READ_STORAGE_PERMISSION} {}

void AndroidPermissionsUsage::InitiatePermissionsUsage() {
    if (!CheckPermissions()) AskForGrantPermissions();
}

bool AndroidPermissionsUsage::CheckPermissions() {
    // Off Android the check reports success, so InitiatePermissionsUsage sends no request there.
    if (!PermissionsPlugin::runningOnAndroid) return true;
    return AndroidPermissionsManager::IsPermissionGranted(WRITE_STORAGE_PERMISSION);
}

void AndroidPermissionsUsage::AskForGrantPermissions() {
    // Both lambdas ignore the permission name, so the log shows the outcome but not which
    // permission it was for.
    if (!callback_)
        callback_ =
            std::make_unique<AndroidPermissionCallback>([](const std::string&) { eng::Log::info(kGrantedText); },
                                                        [](const std::string&) { eng::Log::info(kDeniedText); });
    AndroidPermissionsManager::RequestPermission(permissionNames, *callback_);
}

}  // namespace prowl
