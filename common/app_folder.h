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
/// ~/.config/qifimport/csv-profiles (a relative XDG_CONFIG_HOME is
/// ignored); %APPDATA%\qifimport\csv-profiles on Windows. Empty when
/// neither the variables nor the home folder are known.
std::filesystem::path CsvProfileFolder();

#ifdef _WIN32
/// The user's roaming application data folder (%APPDATA%); empty when the
/// variable is not set.
std::filesystem::path AppDataFolder();
#endif

}  // namespace qifimport
