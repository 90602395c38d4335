// SPDX-License-Identifier: GPL-3.0-or-later
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "common/app_folder.h"

namespace qifimport {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    // The link /proc/self/exe names the running executable on Linux. Where it cannot be read, the
    // result is an empty path.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return exe.parent_path();
}

std::filesystem::path AccountListFolder() {
    std::error_code ec;
    auto folder = std::filesystem::temp_directory_path(ec);
    // When no temporary folder can be found, /tmp is used instead.
    return ec ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& underHome) {
    const char* value = std::getenv(variable);
    // A variable that is set but empty fails this test, as a relative value does, so the home
    // folder is used instead.
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    // When HOME is unset or relative, the home folder comes from the user's password entry.
    if (home == nullptr || home[0] != '/') {
        const struct passwd* user = ::getpwuid(::getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::filesystem::path(home) / underHome;
}

std::filesystem::path CsvProfileFolder() {
    const auto base = XdgFolder("XDG_CONFIG_HOME", ".config");
    // An empty base stays empty rather than becoming a relative path.
    return base.empty() ? base : base / "qifimport" / "csv-profiles";
}

}  // namespace qifimport
