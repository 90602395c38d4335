// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace qifimport {

/// The program's arguments, without its name, as UTF-8. Windows hands
/// `argv` over in the ANSI code page, which loses every character it cannot
/// spell, so there they are read from the wide command line instead.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

/// Makes standard output take bytes as they are: Windows would otherwise
/// turn every LF into CR LF.
void BinaryStandardOutput();

}  // namespace qifimport
