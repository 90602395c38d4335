// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>

#include "common/file_io.h"

namespace qifimport {

/// An exclusive lock on a lock file, held for as long as the object lives,
/// so that two runs of the program (or two threads of one) that each read a
/// file, add to it and write it whole take turns instead of losing each
/// other's additions. The lock file is created (private) when missing and
/// stays; it holds nothing. The lock goes with the process, so a run that
/// is killed never leaves it held.
class FileLock {
  public:
    /// Takes the lock, waiting up to `wait` for another holder to let go.
    /// error() tells whether it was taken: FileConflict::Locked when the
    /// wait ran out, the system's error when the file cannot be opened.
    FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// FileOperation::Lock, the lock file and why; success when it is held.
    const FileError& error() const { return error_; }

  private:
    FileOps::Handle file_{};
    bool held_ = false;
    FileError error_;
};

}  // namespace qifimport
