// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/file_io.h"

namespace qifimport {

/// What reading a file from a folder that every user may write to gave.
struct OwnFileRead {
    enum class Status {
        Read,      ///< `bytes` holds the file
        Missing,   ///< nothing is there
        Refused,   ///< something is there that another user could have put or changed
        TooLarge,  ///< it is larger than the reader takes
        Failed,    ///< it could not be read
    };
    Status status = Status::Missing;
    std::string bytes;
    /// Why it was refused or not read, for callers that act on it.
    enum class Why {
        None,             ///< it was read, or nothing is there
        NotRegular,       ///< a folder, a pipe or a device
        SymbolicLink,     ///< a link, never followed
        AnotherUser,      ///< neither the user nor the administrator owns it
        OthersMayChange,  ///< its group or other users may write to it
        TooLarge,         ///< larger than the reader takes
        ReadError,        ///< the system could not read it: `reason` says why
        OutOfMemory,      ///< memory ran out, not because of the file
    };
    Why why = Why::None;
    /// Why it was refused or could not be read, in words for the user.
    std::string reason;
    /// Who owns what was refused (POSIX user id), for advice that fits.
    std::uint32_t owner = 0;
};

/// Reads a file only when it is the current user's own: a regular file (not
/// a link, a folder or a pipe) owned by the user or by the administrator,
/// which neither its group nor other users may change, and no larger than
/// `limit` bytes. The checks are made on the opened file, so it cannot be
/// swapped in between. Windows has no such owners and bits here: there only
/// a link and the size are refused.
OwnFileRead ReadOwnFile(const std::filesystem::path& path, std::uint64_t limit,
                        FileOps& ops = SystemFileOps());

}  // namespace qifimport
