// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for the accounting product in the Windows end-to-end test.
// Registered for .tsw files, it records beside itself how it was started:
// "received.txt" holds the number of arguments, then each argument, one a
// line in UTF-8, and "received.tsw" a copy of the file the last argument
// names (switches come before it), taken before the test looks at
// anything.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

int main() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::path(self).parent_path();
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr) {
        return 1;
    }
    std::error_code ignored;
    if (count > 1) {
        std::filesystem::copy_file(args[count - 1], folder / "received.tsw",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
    // Written whole, then renamed, so a reader never sees half of it.
    {
        std::ofstream out(folder / "received.part", std::ios::binary | std::ios::trunc);
        out << count - 1 << '\n';
        for (int i = 1; i < count; ++i) {
            const auto text = std::filesystem::path(args[i]).u8string();
            out << std::string(text.begin(), text.end()) << '\n';
        }
    }
    LocalFree(args);
    std::filesystem::rename(folder / "received.part", folder / "received.txt", ignored);
    return 0;
}
