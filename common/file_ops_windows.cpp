#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>

#include "common/file_io.h"

namespace qifimport {

namespace {

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

HANDLE Native(FileOps::Handle file) {
    return reinterpret_cast<HANDLE>(file);
}

std::error_code SystemSync(FileOps::Handle file) {
    if (!FlushFileBuffers(Native(file))) {
        return LastError();
    }
    return {};
}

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
    status = {};
    status.identity = {
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow};
    status.regular =
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow;
    return {};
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
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30U));
        if (!ReadFile(Native(file), buffer, chunk, &n, nullptr)) {
            got = 0;
            return LastError();
        }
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
        const HANDLE h = CreateFileW(
            path.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return LastError();
        }
        const auto e = StatusOf(h, status);
        CloseHandle(h);
        return e;
    }

    std::error_code CreateUnnamed(const std::filesystem::path&, int, Handle&) override {
        return std::make_error_code(std::errc::operation_not_supported);
    }

    std::error_code CreateNew(const std::filesystem::path& path, int, Handle& file) override {
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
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
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30U));
            DWORD written = 0;
            if (!WriteFile(Native(file), bytes.data(), chunk, &written, nullptr)) {
                return LastError();
            }
            bytes.remove_prefix(written);
        }
        return {};
    }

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
        if (!MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return LastError();
        }
        return {};
    }

    std::error_code MoveNew(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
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
    static WindowsFileOps ops;
    return ops;
}

SyncCall ReplaceSyncCall(SyncCall call) {
    const SyncCall before = syncCall;
    syncCall = call != nullptr ? call : SystemSync;
    return before;
}

std::string UserName(std::uint32_t user) {
    return std::to_string(user);
}

bool IsMissing(const std::error_code& error) {
    if (error.category() == std::system_category()) {
        return error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND;
    }
    return error == std::errc::no_such_file_or_directory;
}

std::uint32_t CurrentUserId() {
    return 0;
}

void IgnoreFileSizeSignal() {}

void IgnoreBrokenPipeSignal() {}

}  // namespace qifimport
