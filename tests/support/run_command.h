// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <string>
#include <vector>

#include "common/utf8.h"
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

#ifdef _WIN32

/// Quotes one argument the way the C runtime splits a command line again.
inline std::wstring WindowsQuote(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

/// Runs a program (UTF-8 paths and arguments) with its output in files and
/// no input, and collects its exit status and output.
inline CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args) {
    TempDir capture;
    std::wstring line = WindowsQuote(utf8::ToPath(program).wstring());
    for (const auto& a : args) {
        line += L" " + WindowsQuote(utf8::ToPath(a).wstring());
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const auto open = [&](const wchar_t* name, DWORD access, DWORD disposition) {
        return CreateFileW(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE in = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = open((capture / "out").wstring().c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = open((capture / "err").wstring().c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    CommandResult result;
    if (CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            result.status = static_cast<int>(code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (const HANDLE h : {in, out, err}) {
        CloseHandle(h);
    }
    // The C runtime writes text with CR LF line ends here; read it as text.
    const auto text = [](std::string bytes) {
        for (auto pos = bytes.find("\r\n"); pos != std::string::npos;
             pos = bytes.find("\r\n", pos)) {
            bytes.erase(pos, 1);
        }
        return bytes;
    };
    result.out = text(ReadFile(capture / "out"));
    result.err = text(ReadFile(capture / "err"));
    return result;
}

#else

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

#endif

}  // namespace qifimport::testing
