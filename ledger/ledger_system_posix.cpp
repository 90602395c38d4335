// SPDX-License-Identifier: GPL-3.0-or-later
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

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
    // A relative XDG_DATA_HOME is to be ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::filesystem::path(data) / "qifimport";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const struct passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::filesystem::path(home) / ".local" / "share" / "qifimport";
}

}  // namespace qifimport
