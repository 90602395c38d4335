// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <time.h>

#include <ctime>

#include "common/app_folder.h"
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
    const std::filesystem::path appData = AppDataFolder();
    return appData.empty() ? appData : appData / L"qifimport";
}

}  // namespace qifimport
