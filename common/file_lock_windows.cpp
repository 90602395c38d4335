// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/file_lock.h"

namespace qifimport {

namespace {

// How often a waiting run looks again: holders keep the lock for a read and
// a write, well under a second.
constexpr auto kRetryEvery = std::chrono::milliseconds(20);

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = {FileOperation::Lock, path, LastError()};
        return;
    }
    // A lock on the first byte, which every run takes alike; it belongs to
    // the handle, so two threads of one process exclude each other too.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED start{};
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
            file_ = reinterpret_cast<FileOps::Handle>(h);
            held_ = true;
            return;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
            error_ = {FileOperation::Lock, path, LastError()};
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = {FileOperation::Lock, path, make_error_code(FileConflict::Locked)};
            break;
        }
        Sleep(static_cast<DWORD>(kRetryEvery.count()));
    }
    CloseHandle(h);
}

FileLock::~FileLock() {
    if (held_) {
        const HANDLE h = reinterpret_cast<HANDLE>(file_);
        OVERLAPPED start{};
        UnlockFileEx(h, 0, 1, 0, &start);
        CloseHandle(h);
    }
}

}  // namespace qifimport
