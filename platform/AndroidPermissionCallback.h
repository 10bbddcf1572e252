#pragma once
// The proxy handed to the permissions plug-in with a request: the plug-in calls it
// once per permission, and it forwards the name to whichever action is set.
// Made by AndroidPermissionsUsage, which keeps one for all its requests.

#include <functional>
#include <string>

#include "platform/PermissionsPlugin.h"

namespace prowl {

class AndroidPermissionCallback : public PermissionResultListener {
public:
    std::function<void(const std::string&)> OnPermissionGrantedAction;
    std::function<void(const std::string&)> OnPermissionDeniedAction;

    AndroidPermissionCallback() = default;
    AndroidPermissionCallback(std::function<void(const std::string&)> onGranted,
                              std::function<void(const std::string&)> onDenied);

    void OnPermissionGranted(const std::string& permissionName) override;
    void OnPermissionDenied(const std::string& permissionName) override;
};

}  // namespace prowl
