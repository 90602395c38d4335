// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "common/file_lock.h"

namespace qifimport {

namespace {

// How often a waiting run looks again: holders keep the lock for a read and
// a write, well under a second.
constexpr auto kRetryEvery = std::chrono::milliseconds(20);

}  // namespace

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
    if (fd < 0) {
        error_ = {FileOperation::Lock, path, {errno, std::generic_category()}};
        return;
    }
    // flock, not fcntl locks: those belong to the process, so two threads
    // of one would both get them.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            file_ = fd;
            held_ = true;
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            error_ = {FileOperation::Lock, path, {errno, std::generic_category()}};
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = {FileOperation::Lock, path, make_error_code(FileConflict::Locked)};
            break;
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
    ::close(fd);
}

FileLock::~FileLock() {
    if (held_) {
        ::close(static_cast<int>(file_));  // closing the file releases the lock
    }
}

}  // namespace qifimport
