#pragma once
// The per-user registry kept in one hive file, $XDG_CONFIG_HOME/tockly/registry.reg
// (~/.config/tockly/registry.reg when that is unset), for systems without a registry.

#include "platform/registry/RegistryCore.h"

#include <chrono>
#include <string>

namespace platform::registry {

// The hive file of the current user, from the environment as it is now.
std::string hiveFilePath();

// The name a damaged hive file is kept under when a save replaces it.
inline constexpr const char* kDamagedSuffix = ".damaged-";

std::unique_ptr<Backend> makeFileBackend(std::string path);

// How often this process has read a hive file whole and written one, for tests to count.
struct FileActivity {
    int reads = 0;
    int writes = 0;
};
FileActivity fileActivity();

// How long a save waits for another copy's save to let go of the file before it fails.
inline constexpr std::chrono::milliseconds kDefaultLockPatience{2000};
void setLockPatience(std::chrono::milliseconds patience);

} // namespace platform::registry
