// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <system_error>

namespace qifimport::testing {

/// The system's words for a file that cannot be made because its folder is
/// missing, as the file calls report it on this system.
inline std::string MissingFolderReason() {
#ifdef _WIN32
    constexpr int kPathNotFound = 3;  // ERROR_PATH_NOT_FOUND
    return std::error_code(kPathNotFound, std::system_category()).message();
#else
    return std::make_error_code(std::errc::no_such_file_or_directory).message();
#endif
}

}  // namespace qifimport::testing
