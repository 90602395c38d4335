// SPDX-License-Identifier: GPL-3.0-or-later
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <shlwapi.h>
#include <windows.h>

#include <cwchar>
#include <vector>

#include "app/platform/windows_shell.h"

namespace qifimport::windows {

namespace {

// One string of the association of the extension's verb "open"; empty when
// there is none.
std::wstring Association(ASSOCSTR what, const std::wstring& extension) {
    DWORD size = 0;
    // The first call asks only for the length, in characters with the null. S_FALSE is what that
    // call reports when it gives just a size.
    const HRESULT sized = AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, what, extension.c_str(),
                                            L"open", nullptr, &size);
    if ((sized != S_OK && sized != S_FALSE) || size == 0) {
        return {};
    }
    std::wstring buffer(size, L'\0');
    if (FAILED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, what, extension.c_str(), L"open",
                                 buffer.data(), &size))) {
        return {};
    }
    // The result is cut at the first null so the returned string holds no terminator.
    buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
    return buffer;
}

// Starts a process with the command line, whose first word, quoted, is the
// program; it runs on by itself.
bool StartLine(const std::wstring& command) {
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> line(command.begin(), command.end());
    // CreateProcessW needs a writable, null-ended buffer.
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // STARTF_USESHOWWINDOW makes wShowWindow count, so the program opens in a normal window.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // With no application name, Windows takes the program from the line's first word. Handles are
    // not inherited, and the child gets this process's environment and folder.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    // Both handles are closed at once, and the process is not waited on.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

std::filesystem::path AssociatedExecutable(const std::wstring& extension) {
    return Association(ASSOCSTR_EXECUTABLE, extension);
}

std::wstring AssociatedCommand(const std::wstring& extension) {
    return Association(ASSOCSTR_COMMAND, extension);
}

std::filesystem::path ShortPath(const std::filesystem::path& path) {
    const std::wstring longPath = path.wstring();
    // Asked with no buffer, the call returns the size needed including the null. A result of 0
    // means failure, such as a path that does not exist.
    const DWORD needed = GetShortPathNameW(longPath.c_str(), nullptr, 0);
    if (needed == 0) {
        return {};
    }
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetShortPathNameW(longPath.c_str(), buffer.data(), needed);
    // On success the call gives the length without the null, so a result at or above `needed`
    // means the buffer was still too small.
    if (written == 0 || written >= needed) {
        return {};
    }
    buffer.resize(written);
    return buffer;
}

std::wstring CommandLine(const std::filesystem::path& executable, const std::wstring& argument) {
    // Only the argument goes through QuoteArgument; the executable is just put in quotes.
    return L"\"" + executable.wstring() + L"\" " + QuoteArgument(argument);
}

bool StartProgram(const std::filesystem::path& executable, const std::wstring& argument) {
    return StartLine(CommandLine(executable, argument));
}

bool StartCommand(const std::wstring& registered, const std::wstring& file,
                  const std::filesystem::path& knownProgram) {
    return StartLine(CommandForFile(registered, file, knownProgram.wstring()).Line());
}

bool ShowHelpTopic(std::uintptr_t owner, const std::wstring& reference, const wchar_t* module) {
    using HtmlHelpFunction = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
    // Never unloaded: the help window lives on after the call.
    const HMODULE library = LoadLibraryW(module);
    if (library == nullptr) {
        return false;
    }
    const auto htmlHelp = reinterpret_cast<HtmlHelpFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "HtmlHelpW")));
    // The function is looked up by name, and false is returned when the module lacks it.
    if (htmlHelp == nullptr) {
        return false;
    }
    constexpr UINT kDisplayTopic = 0;
    // HtmlHelpW returns the help window's handle, or null when it opens none, which becomes false.
    return htmlHelp(reinterpret_cast<HWND>(owner), reference.c_str(), kDisplayTopic, 0) != nullptr;
}

}  // namespace qifimport::windows
