// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>

#include "common/program_arguments.h"
#include "common/utf8.h"

namespace qifimport {

std::vector<std::string> Utf8Arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    // argc and argv are ignored: the wide command line is split again, and a failed split gives no
    // arguments.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return args;
    }
    // Index 0 is the program's name.
    for (int i = 1; i < count; ++i) {
        args.push_back(utf8::FromPath(std::filesystem::path(wide[i])));
    }
    // The array that CommandLineToArgvW returns must be released with LocalFree.
    LocalFree(wide);
    return args;
}

void BinaryStandardOutput() {
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace qifimport
