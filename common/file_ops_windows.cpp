#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "common/file_io.h"

namespace qifimport {

namespace {

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

HANDLE Native(FileOps::Handle file) {
    return reinterpret_cast<HANDLE>(file);
}

class WindowsFileOps final : public FileOps {
  public:
    std::error_code CreateNew(const std::filesystem::path& path, int, Handle& file) override {
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // CREATE_NEW on an existing name reports ERROR_FILE_EXISTS, which
            // the caller takes for a name clash.
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) {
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

    std::error_code Flush(Handle file) override {
        if (!FlushFileBuffers(Native(file))) {
            return LastError();
        }
        return {};
    }

    std::error_code Close(Handle file) override {
        if (!CloseHandle(Native(file))) {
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

void IgnoreFileSizeSignal() {}

}  // namespace qifimport
