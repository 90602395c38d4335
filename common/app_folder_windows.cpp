// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "common/app_folder.h"

namespace qifimport {

namespace {

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// A path that names its drive and folder whole (C:\Users\u, or \\server\share
// for a redirected profile), not one that depends on the current drive or
// folder (C:Users, \Users).
bool IsFullPath(const std::wstring& path) {
    const bool drive =
        path.size() >= 3 &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
        path[1] == L':' && IsSeparator(path[2]);
    const bool unc =
        path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
    return drive || unc;
}

}  // namespace

std::filesystem::path ExecutableFolder() {
    // Long paths can exceed MAX_PATH, so grow the buffer until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), n)).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path AccountListFolder() {
    return L"C:\\Temp";
}

std::filesystem::path AppDataFolder() {
    const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(size);
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer.data(), size);
    if (n == 0 || n >= size) {
        return {};
    }
    // A relative value would put the user's files below whatever folder the
    // program was started in.
    std::wstring folder(buffer.data(), n);
    return IsFullPath(folder) ? std::filesystem::path(folder) : std::filesystem::path();
}

std::filesystem::path CsvProfileFolder() {
    const std::filesystem::path appData = AppDataFolder();
    return appData.empty() ? appData : appData / L"qifimport" / L"csv-profiles";
}

}  // namespace qifimport
