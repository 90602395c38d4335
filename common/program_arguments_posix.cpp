// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/program_arguments.h"

namespace qifimport {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    // argv[0], the program's name, is skipped; argc of 0 or 1 gives an empty list.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void BinaryStandardOutput() {}

}  // namespace qifimport
