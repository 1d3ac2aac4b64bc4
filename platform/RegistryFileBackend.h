#pragma once
// The per-user registry kept in one hive file, $XDG_CONFIG_HOME/tockly/registry.reg
// (~/.config/tockly/registry.reg when that is unset), for systems without a registry.

#include "RegistryCore.h"

#include <string>

namespace platform::registry {

// The hive file of the current user, from the environment as it is now.
std::string hiveFilePath();

// The name a damaged hive file is kept under when a save replaces it.
inline constexpr const char* kDamagedSuffix = ".damaged-";

std::unique_ptr<Backend> makeFileBackend(std::string path);

} // namespace platform::registry
