#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qifimport::testing {

/// What a finished command left behind.
struct CommandResult {
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

/// Quotes one argument for the shell.
inline std::string ShellQuote(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

/// Runs a program with arguments and collects its exit status and output.
inline CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args) {
    TempDir capture;
    std::string command = ShellQuote(program);
    for (const auto& a : args) {
        command += " " + ShellQuote(a);
    }
    command += " >" + ShellQuote((capture / "out").string()) + " 2>" +
               ShellQuote((capture / "err").string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    CommandResult result;
    if (raw != -1 && WIFEXITED(raw)) {
        result.status = WEXITSTATUS(raw);
    }
    result.out = ReadFile(capture / "out");
    result.err = ReadFile(capture / "err");
    return result;
}

}  // namespace qifimport::testing
