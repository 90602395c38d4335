// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "common/app_folder.h"
#include "ledger/ledger.h"
#include "ledger/ledger_system.h"

namespace qifimport {

namespace ledger_system {

std::error_code MakePrivateFolder(const std::filesystem::path& folder) {
    // Each missing folder on the way is made private too, as the XDG rules
    // ask of $XDG_DATA_HOME.
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return {errno, std::generic_category()};
        }
    }
    return {};
}

std::string LocalTime(std::time_t moment, const char* format) {
    std::tm local{};
    char text[64] = {};
    if (::localtime_r(&moment, &local) == nullptr ||
        std::strftime(text, sizeof text, format, &local) == 0) {
        return {};
    }
    return text;
}

}  // namespace ledger_system

std::filesystem::path DefaultLedgerFolder() {
    const auto base = XdgFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
    return base.empty() ? base : base / "qifimport";
}

}  // namespace qifimport
