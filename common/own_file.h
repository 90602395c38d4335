#pragma once

#include <filesystem>
#include <string>

namespace qifimport {

/// What reading a file from a folder that every user may write to gave.
struct OwnFileRead {
    enum class Status {
        Read,     ///< `bytes` holds the file
        Missing,  ///< nothing is there
        Refused,  ///< something is there that another user could have put or changed
        Failed,   ///< it could not be read
    };
    Status status = Status::Missing;
    std::string bytes;
    /// Why it was refused or could not be read, in words for the user.
    std::string reason;
};

/// Reads a file only when it is the current user's own: a regular file (not
/// a link, a folder or a pipe) owned by the user or by the administrator,
/// which neither its group nor other users may change. The checks are made
/// on the opened file, so it cannot be swapped in between. On Windows the
/// folder is the product's own and the file is read as it is.
OwnFileRead ReadOwnFile(const std::filesystem::path& path);

}  // namespace qifimport
