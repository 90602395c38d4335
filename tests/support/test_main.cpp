// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace {

// The ledgers of what each account was given live in the user's data
// folder, the CSV profiles in the config folder: a test run, and the programs it starts, keep
// theirs in a folder of their own, never the user's, and remove it at the end.
std::filesystem::path PrivateDataFolder() {
    std::error_code ec;
    std::random_device random;
    const auto folder = std::filesystem::temp_directory_path(ec) /
                        ("qifimport-test-data-" + std::to_string(random()));
    std::filesystem::create_directories(folder, ec);
#ifdef _WIN32
    _putenv_s("APPDATA", folder.string().c_str());
#else
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    // And the saved CSV profiles in the user's config folder.
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
#endif
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // GUI tests never need a display: Qt's offscreen platform. Not on
    // Windows, which always has a desktop (Xvfb under Wine) and where the
    // offscreen platform has no fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    const std::filesystem::path data = PrivateDataFolder();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return result;
}
