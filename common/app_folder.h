#pragma once

#include <filesystem>

namespace qifimport {

/// The folder that holds the running program's executable, as the operating
/// system reports it. Empty when it cannot be found out.
std::filesystem::path ExecutableFolder();

}  // namespace qifimport
