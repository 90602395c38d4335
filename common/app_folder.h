#pragma once

#include <filesystem>

namespace qifimport {

/// The folder that holds the running program's executable, as the operating
/// system reports it. Empty when it cannot be found out.
std::filesystem::path ExecutableFolder();

/// The folder the accounting product leaves its account list in: C:\Temp
/// on Windows, the system temporary folder (TMPDIR, /tmp) elsewhere.
std::filesystem::path AccountListFolder();

}  // namespace qifimport
