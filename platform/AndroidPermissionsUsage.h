#pragma once
// Knows which runtime permissions the game wants (external storage, write then
// read) and checks and asks for them through AndroidPermissionsManager. No screen
// starts the check by itself; any caller reaches the one instance via Instance().
// Only the write permission is tested: read is asked for alongside it.

#include <memory>
#include <string>
#include <vector>

#include "platform/AndroidPermissionCallback.h"

namespace prowl {

class AndroidPermissionsUsage {
public:
    static constexpr const char* WRITE_STORAGE_PERMISSION = "android.permission.WRITE_EXTERNAL_STORAGE";
    static constexpr const char* READ_STORAGE_PERMISSION = "android.permission.READ_EXTERNAL_STORAGE";
    static constexpr const char* kGrantedText = "permissions granted";
    static constexpr const char* kDeniedText = "permissions denied";

    std::vector<std::string> permissionNames;

    static inline std::unique_ptr<AndroidPermissionsUsage> _instance;
    static AndroidPermissionsUsage& Instance();

    AndroidPermissionsUsage();

    void InitiatePermissionsUsage();
    bool CheckPermissions();
    void AskForGrantPermissions();

private:
    // Made on the first request and reused: the plug-in may still hold it.
    std::unique_ptr<AndroidPermissionCallback> callback_;
};

}  // namespace prowl
