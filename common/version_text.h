// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qifimport {

/// What --version prints: the program's name and version on the first
/// line, then its licence.
inline std::string VersionText(const std::string& program, const std::string& version) {
    return program + " " + version +
           "\n"
           "License GPL-3.0-or-later: GNU GPL version 3 or later "
           "<https://www.gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace qifimport
