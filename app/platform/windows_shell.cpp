#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <shlwapi.h>
#include <windows.h>

#include <cwchar>
#include <vector>

#include "app/platform/windows_shell.h"

namespace qifimport::windows {

std::filesystem::path AssociatedExecutable(const std::wstring& extension) {
    DWORD size = 0;
    const HRESULT sized = AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE,
                                            extension.c_str(), L"open", nullptr, &size);
    if ((sized != S_OK && sized != S_FALSE) || size == 0) {
        return {};
    }
    std::wstring buffer(size, L'\0');
    if (FAILED(AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, extension.c_str(),
                                 L"open", buffer.data(), &size))) {
        return {};
    }
    buffer.resize(wcsnlen(buffer.c_str(), buffer.size()));
    return buffer;
}

std::filesystem::path ShortPath(const std::filesystem::path& path) {
    const std::wstring longPath = path.wstring();
    const DWORD needed = GetShortPathNameW(longPath.c_str(), nullptr, 0);
    if (needed == 0) {
        return {};
    }
    std::wstring buffer(needed, L'\0');
    const DWORD written = GetShortPathNameW(longPath.c_str(), buffer.data(), needed);
    if (written == 0 || written >= needed) {
        return {};
    }
    buffer.resize(written);
    return buffer;
}

std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    // Backslashes are literal unless a quote follows them; before a quote
    // (an escaped one or the closing one) each must be doubled.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring CommandLine(const std::filesystem::path& executable, const std::wstring& argument) {
    return L"\"" + executable.wstring() + L"\" " + QuoteArgument(argument);
}

bool StartProgram(const std::filesystem::path& executable, const std::wstring& argument) {
    const std::wstring command = CommandLine(executable, argument);
    // CreateProcessW may write into the command line.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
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
    if (htmlHelp == nullptr) {
        return false;
    }
    constexpr UINT kDisplayTopic = 0;
    return htmlHelp(reinterpret_cast<HWND>(owner), reference.c_str(), kDisplayTopic, 0) != nullptr;
}

}  // namespace qifimport::windows
