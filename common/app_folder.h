// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace qifimport {

/// The folder that holds the running program's executable, as the operating
/// system reports it. Empty when it cannot be found out.
std::filesystem::path ExecutableFolder();

/// The folder the accounting product leaves its account list in: C:\Temp
/// on Windows, the system temporary folder (TMPDIR, /tmp) elsewhere.
std::filesystem::path AccountListFolder();

/// The folder of the user's CSV profiles, one file per bank layout:
/// $XDG_CONFIG_HOME/qifimport/csv-profiles, else
/// ~/.config/qifimport/csv-profiles; %APPDATA%\qifimport\csv-profiles on
/// Windows. Empty when neither the variables nor the home folder are known.
std::filesystem::path CsvProfileFolder();

#ifdef _WIN32
/// The user's roaming application data folder (%APPDATA%); empty when the
/// variable is not set, empty or not an absolute path.
std::filesystem::path AppDataFolder();
#else
/// A base folder by the XDG rules: the variable's value when it is an
/// absolute path (a relative one is ignored), else `underHome` below the
/// home folder ($HOME when absolute, else the user's password entry). Empty
/// when neither is known.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& underHome);
#endif

}  // namespace qifimport
