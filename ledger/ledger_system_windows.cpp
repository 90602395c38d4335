// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <time.h>

#include <ctime>
#include <vector>

#include "ledger/ledger.h"
#include "ledger/ledger_system.h"

namespace qifimport {

namespace ledger_system {

std::error_code MakePrivateFolder(const std::filesystem::path& folder) {
    // Below %APPDATA% a new folder takes the profile's permissions, which
    // only the user has.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return ec;
}

std::string LocalTime(std::time_t moment, const char* format) {
    std::tm local{};
    char text[64] = {};
    if (localtime_s(&local, &moment) != 0 ||
        std::strftime(text, sizeof text, format, &local) == 0) {
        return {};
    }
    return text;
}

}  // namespace ledger_system

std::filesystem::path DefaultLedgerFolder() {
    const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(size);
    const DWORD n = GetEnvironmentVariableW(L"APPDATA", buffer.data(), size);
    if (n == 0 || n >= size) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer.data(), n)) / L"qifimport";
}

}  // namespace qifimport
