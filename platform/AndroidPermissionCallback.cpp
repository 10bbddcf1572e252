/*
 * Relays the plug-in's granted and denied answers to two stored functions, set at construction or
 * assigned later.
 */
#include "platform/AndroidPermissionCallback.h"

namespace prowl {

AndroidPermissionCallback::AndroidPermissionCallback(std::function<void(const std::string&)> onGranted,
                                                     std::function<void(const std::string&)> onDenied)
    : OnPermissionGrantedAction(std::move(onGranted)), OnPermissionDeniedAction(std::move(onDenied)) {}

void AndroidPermissionCallback::OnPermissionGranted(const std::string& permissionName) {
    // Calling an empty std::function throws std::bad_function_call, so an answer with no action
    // set is dropped.
    if (OnPermissionGrantedAction) OnPermissionGrantedAction(permissionName);
}

void AndroidPermissionCallback::OnPermissionDenied(const std::string& permissionName) {
    if (OnPermissionDeniedAction) OnPermissionDeniedAction(permissionName);
}

}  // namespace prowl
