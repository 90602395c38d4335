// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "common/app_folder.h"

namespace qifimport {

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
    return std::filesystem::path(std::wstring(buffer.data(), n));
}

std::filesystem::path CsvProfileFolder() {
    const std::filesystem::path appData = AppDataFolder();
    return appData.empty() ? appData : appData / L"qifimport" / L"csv-profiles";
}

}  // namespace qifimport
