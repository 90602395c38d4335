// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_exists.h"

namespace qifimport {

bool FileExists(const std::filesystem::path& path, FileOps& ops) noexcept {
    if (path.empty()) {
        return false;
    }
    FileStatus status;
    // A nonzero result from TargetStatusAt means the attributes could not be read, which counts as
    // absent.
    return !ops.TargetStatusAt(path, status) && !status.directory;
}

}  // namespace qifimport
