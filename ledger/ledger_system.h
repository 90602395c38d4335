// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

// What the ledger needs of the operating system beside the file seam.
namespace qifimport::ledger_system {

/// Creates the folder and any missing folder above it, private to the user
/// (0700) where the system has such bits. A folder that is there is left
/// as it is.
std::error_code MakePrivateFolder(const std::filesystem::path& folder);

/// The moment in local time, formatted as strftime does.
std::string LocalTime(std::time_t moment, const char* format);

}  // namespace qifimport::ledger_system
