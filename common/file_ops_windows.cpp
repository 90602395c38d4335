// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"

namespace qifimport {

namespace {

// Keeps the Windows error number in the system category, not an errno value; IsMissing and
// IsExists compare against those numbers.
std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// A Handle holds the HANDLE value itself, as OpenRead and CreateNew store it.
HANDLE Native(FileOps::Handle file) {
    return reinterpret_cast<HANDLE>(file);
}

std::error_code SystemSync(FileOps::Handle file) {
    if (!FlushFileBuffers(Native(file))) {
        return LastError();
    }
    return {};
}

// Only Flush calls through this pointer, so ReplaceSyncCall can swap the sync for another
// function.
SyncCall syncCall = SystemSync;

// CREATE_NEW on an existing name, and a move onto one, report these; the
// callers take them for a name that exists.
bool IsExists(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

std::error_code StatusOf(HANDLE h, FileStatus& status) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        return LastError();
    }
    // Reset first, so owner, group and mode stay zero; CurrentUserId also returns zero, which
    // makes the owner test in RemoveStale pass for every file.
    status = {};
    // The volume serial and the 64-bit file index together identify one file, so two names for the
    // same file give equal identities.
    status.identity = {
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow};
    // A reparse point, such as a symbolic link, is never regular, so a link at a name is not taken
    // for a file.
    status.regular =
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    status.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // 100-nanosecond steps since 1601.
    const std::uint64_t written =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32U) |
        info.ftLastWriteTime.dwLowDateTime;
    constexpr std::uint64_t kStepsFrom1601To1970 = 116444736000000000ULL;
    // For example, 116444736010000000 steps is ten million past the 1970 mark, so modified is 1
    // second; times not past 1970 become 0.
    status.modified = written > kStepsFrom1601To1970
                          ? static_cast<std::int64_t>((written - kStepsFrom1601To1970) / 10000000U)
                          : 0;
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow;
    return {};
}

// The status of what `path` names, opened for its attributes only; `flags`
// FILE_FLAG_OPEN_REPARSE_POINT keeps a link from being followed.
std::error_code StatusAtPath(const std::filesystem::path& path, DWORD flags, FileStatus& status) {
    // Backup semantics let a folder be opened too; sharing everything keeps the open from failing
    // on a file that others hold open.
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return LastError();
    }
    const auto e = StatusOf(h, status);
    CloseHandle(h);
    return e;
}

class WindowsFileOps final : public FileOps {
  public:
    std::error_code OpenRead(const std::filesystem::path& path, bool followLinks,
                             Handle& file) override {
        // Others may go on writing or even delete the file meanwhile, as
        // with any reader on Windows.
        const HANDLE h = CreateFileW(
            path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return LastError();
        }
        file = reinterpret_cast<Handle>(h);
        return {};
    }

    std::error_code Read(Handle file, char* buffer, std::size_t size, std::size_t& got) override {
        DWORD n = 0;
        // ReadFile takes a DWORD count, so a request is capped at 2^30 bytes: asking for 3 GiB
        // reads at most 1 GiB, and got says how many.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30U));
        if (!ReadFile(Native(file), buffer, chunk, &n, nullptr)) {
            got = 0;
            return LastError();
        }
        // Success with zero bytes read is the end of the file.
        got = n;
        return {};
    }

    std::error_code Rewind(Handle file) override {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(Native(file), start, nullptr, FILE_BEGIN)) {
            return LastError();
        }
        return {};
    }

    std::error_code Status(Handle file, FileStatus& status) override {
        return StatusOf(Native(file), status);
    }

    std::error_code StatusAt(const std::filesystem::path& path, FileStatus& status) override {
        // Opening the reparse point itself gives the status of a link, not of its target;
        // TargetStatusAt follows it.
        return StatusAtPath(path, FILE_FLAG_OPEN_REPARSE_POINT, status);
    }

    std::error_code TargetStatusAt(const std::filesystem::path& path, FileStatus& status) override {
        return StatusAtPath(path, 0, status);
    }

    std::error_code ListFolder(const std::filesystem::path& folder,
                               std::vector<std::filesystem::path>& entries) override {
        WIN32_FIND_DATAW found{};
        // The pattern * matches every entry; the dot entries are dropped in the loop.
        const HANDLE h = FindFirstFileW((folder / L"*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) {
            return LastError();
        }
        entries.clear();
        do {
            const std::wstring_view name = found.cFileName;
            if (name != L"." && name != L"..") {
                entries.push_back(folder / found.cFileName);
            }
        } while (FindNextFileW(h, &found));
        // Read before FindClose can change it: ERROR_NO_MORE_FILES means the whole folder was
        // listed, and any other error is returned with the entries found so far.
        const DWORD last = GetLastError();
        FindClose(h);
        return last == ERROR_NO_MORE_FILES
                   ? std::error_code()
                   : std::error_code(static_cast<int>(last), std::system_category());
    }

    std::error_code CreateUnnamed(const std::filesystem::path&, int, Handle&) override {
        // Always refused here, like Link, so no unnamed file is ever made or given a name.
        return std::make_error_code(std::errc::operation_not_supported);
    }

    std::error_code CreateNew(const std::filesystem::path& path, int, Handle& file) override {
        // CREATE_NEW fails on any existing name; a share mode of 0 keeps every other open out
        // while this handle lives, and the mode argument is not used.
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Both Windows codes for an existing name become std::errc::file_exists, so callers
            // can test for it as on any other system.
            if (IsExists(GetLastError())) {
                return std::make_error_code(std::errc::file_exists);
            }
            return LastError();
        }
        file = reinterpret_cast<Handle>(h);
        return {};
    }

    std::error_code Write(Handle file, std::string_view bytes) override {
        while (!bytes.empty()) {
            // The same cap as in Read; the loop goes on until WriteFile has taken every byte.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30U));
            DWORD written = 0;
            if (!WriteFile(Native(file), bytes.data(), chunk, &written, nullptr)) {
                return LastError();
            }
            bytes.remove_prefix(written);
        }
        return {};
    }

    // Unlike the POSIX Flush, no error is set aside: any failure of the sync is returned.
    std::error_code Flush(Handle file) override { return syncCall(file); }

    // A new file takes the folder's permissions, as Windows gives them.
    std::error_code CopyAccess(Handle, const FileStatus&) override { return {}; }

    std::error_code Close(Handle file) override {
        if (!CloseHandle(Native(file))) {
            return LastError();
        }
        return {};
    }

    std::error_code Link(Handle, const std::filesystem::path&) override {
        return std::make_error_code(std::errc::operation_not_supported);
    }

    std::error_code HardLink(const std::filesystem::path& existing,
                             const std::filesystem::path& link) override {
        // NTFS only; FAT and exFAT refuse it (ERROR_INVALID_FUNCTION).
        if (!CreateHardLinkW(link.c_str(), existing.c_str(), nullptr)) {
            if (IsExists(GetLastError())) {
                return std::make_error_code(std::errc::file_exists);
            }
            return LastError();
        }
        return {};
    }

    std::error_code Replace(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
        // Replaces an existing target; write-through makes the call return only after the move is
        // on disk.
        if (!MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return LastError();
        }
        return {};
    }

    std::error_code MoveNew(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
        // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists, which makes it
        // a move to a new name only.
        if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
            if (IsExists(GetLastError())) {
                return std::make_error_code(std::errc::file_exists);
            }
            return LastError();
        }
        return {};
    }

    // MOVEFILE_WRITE_THROUGH has made the rename reach the disk.
    std::error_code SyncFolder(const std::filesystem::path&) override { return {}; }

    std::error_code Remove(const std::filesystem::path& path) override {
        if (!DeleteFileW(path.c_str())) {
            return LastError();
        }
        return {};
    }
};

}  // namespace

FileOps& SystemFileOps() {
    // One instance, made on the first call and shared by every caller.
    static WindowsFileOps ops;
    return ops;
}

SyncCall ReplaceSyncCall(SyncCall call) {
    const SyncCall before = syncCall;
    // A null call puts the system sync back; the old function is returned so a caller can restore
    // it.
    syncCall = call != nullptr ? call : SystemSync;
    return before;
}

std::string UserName(std::uint32_t user) {
    // No name is looked up: user 1000 comes back as "1000".
    return std::to_string(user);
}

bool IsMissing(const std::error_code& error) {
    if (error.category() == std::system_category()) {
        // A missing file and a missing folder on the path both count as missing.
        return error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND;
    }
    return error == std::errc::no_such_file_or_directory;
}

std::uint32_t CurrentUserId() {
    return 0;
}

// Windows raises neither signal, so there is nothing to ignore.
void IgnoreFileSizeSignal() {}

void IgnoreBrokenPipeSignal() {}

}  // namespace qifimport
