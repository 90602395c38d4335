// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "common/file_io.h"

namespace qifimport {

/// True when something other than a folder exists at `path`. Anything that
/// keeps the attributes from being read (nothing there, an empty or malformed
/// path, no access to the parent) gives false; it never throws.
bool FileExists(const std::filesystem::path& path, FileOps& ops = SystemFileOps()) noexcept;

}  // namespace qifimport
