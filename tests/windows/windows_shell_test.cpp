// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows calls behind the platform: the association lookup against the
// registry, short paths, the command line a program is started with, and
// HTML Help loaded at run time.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/windows_shell.h"
#include "tests/gui/windows_command_cases.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

// A file type registered for the length of a test: ".<extension>" opens
// with `command`.
class Registration {
  public:
    Registration(const std::wstring& extension, const std::wstring& command)
        : extension_(L"." + extension), progId_(L"qifimport.test." + extension) {
        Set(extension_, progId_);
        Set(progId_ + L"\\shell\\open\\command", command);
    }
    ~Registration() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, extension_.c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, progId_.c_str());
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

  private:
    static void Set(const std::wstring& key, const std::wstring& value) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &handle, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    std::wstring extension_;
    std::wstring progId_;
};

// A copy of a program (this test program unless told) in a folder with
// blanks, as an installed program would be.
fs::path InstalledProgram(const TempDir& dir, fs::path from = {}) {
    if (from.empty()) {
        wchar_t self[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
        from = std::wstring(self, n);
    }
    const fs::path program = dir / "Program Files" / "Acme Books" / "acme books.exe";
    fs::create_directories(program.parent_path());
    fs::copy_file(from, program);
    return program;
}

std::vector<std::wstring> SystemSplit(const std::wstring& line) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    if (split == nullptr) {
        return {};
    }
    std::vector<std::wstring> words(split, split + count);
    LocalFree(split);
    return words;
}

TEST(WindowsShell, AssociatedExecutableReadsTheRegistry) {
    TempDir dir;
    const fs::path program = InstalledProgram(dir);
    Registration quoted(L"qiftesta", L"\"" + program.wstring() + L"\" \"%1\"");
    Registration missing(L"qiftestb", L"\"" + (dir / "gone.exe").wstring() + L"\" \"%1\"");

    EXPECT_TRUE(fs::equivalent(windows::AssociatedExecutable(L".qiftesta"), program));
    EXPECT_TRUE(fs::equivalent(windows::AssociatedExecutable(L".QIFTESTA"), program));
    EXPECT_EQ(windows::AssociatedExecutable(L".qiftestb"), fs::path());
    EXPECT_EQ(windows::AssociatedExecutable(L".qiftestnone"), fs::path());
}

// The whole command, with the switches the product registered before the
// file.
TEST(WindowsShell, AssociatedCommandKeepsTheArguments) {
    TempDir dir;
    const fs::path program = InstalledProgram(dir);
    const std::wstring command = L"\"" + program.wstring() + L"\" /import \"%1\"";
    Registration withSwitch(L"qiftestc", command);
    EXPECT_EQ(windows::AssociatedCommand(L".qiftestc"), command);
    EXPECT_EQ(windows::AssociatedCommand(L".qiftestnone"), L"");
}

// The splitter reads a line as the system does.
TEST(WindowsShell, SplitCommandLineAgreesWithTheSystem) {
    for (const auto& c : testing::kSplitCases) {
        EXPECT_EQ(SystemSplit(c.line), c.words) << fs::path(c.line);
        EXPECT_EQ(windows::SplitCommandLine(c.line), SystemSplit(c.line)) << fs::path(c.line);
    }
}

// A product that needs a switch before the file gets it, and the file, as
// registered.
TEST(WindowsShell, StartCommandRunsTheRegisteredCommand) {
    TempDir dir;
    const fs::path product = InstalledProgram(dir, QIFIMPORT_RECORDER);
    const fs::path statement = dir / "My Bank" / "June statement.tsw";
    fs::create_directories(statement.parent_path());
    WriteFile(statement, "OFXHEADER: 100");
    const fs::path received = product.parent_path() / "received.txt";
    const std::wstring files[] = {windows::ShortPath(statement).wstring(), statement.wstring()};
    for (const std::wstring& file : files) {
        fs::remove(received);
        ASSERT_TRUE(windows::StartCommand(L"\"" + product.wstring() + L"\" /import \"%1\" %*", file,
                                          product));
        for (int i = 0; i < 200 && !fs::exists(received); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const std::string expected = "2\n/import\n" + fs::path(file).string() + "\n";
        EXPECT_EQ(testing::ReadFile(received), expected);
    }
    EXPECT_FALSE(windows::StartCommand(L"\"" + (dir / "gone.exe").wstring() + L"\" \"%1\"",
                                       statement.wstring(), {}));
}

TEST(WindowsShell, ShortPathHasNoBlanks) {
    TempDir dir;
    const fs::path file = dir.path() / L"My Bank" / L"June statement \u00e9.tsw";
    fs::create_directories(file.parent_path());
    WriteFile(file, "x");

    const fs::path shortPath = windows::ShortPath(file);
    ASSERT_FALSE(shortPath.empty());
    EXPECT_EQ(shortPath.wstring().find(L' '), std::wstring::npos) << shortPath;
    EXPECT_NE(shortPath, file);
    EXPECT_TRUE(fs::equivalent(shortPath, file));
    EXPECT_EQ(windows::ShortPath(dir / "My Bank" / "none.tsw"), fs::path());
}

// The argument must come back whole and unchanged in the started program,
// however it is spelt; CommandLineToArgvW splits as the C runtime does.
TEST(WindowsShell, CommandLineGivesOneArgumentBack) {
    const fs::path executable = L"C:\\Program Files\\Acme Books\\acme.exe";
    const std::wstring arguments[] = {
        L"C:\\MYBANK~1\\JUNE.TSW",
        L"C:\\My Bank\\June statement.tsw",
        L"tab\there",
        L"",
        L"say \"hi\"",
        L"C:\\ends in a backslash\\",
        L"C:\\two\\\\\"quoted\"",
        L"\\\\server\\share\\file.tsw",
        L"Relev\u00e9 \u0141\u00f3d\u017a.tsw",
    };
    for (const auto& argument : arguments) {
        const std::wstring line = windows::CommandLine(executable, argument);
        EXPECT_EQ(SystemSplit(line), (std::vector<std::wstring>{executable.wstring(), argument}))
            << line;
    }
    // A short path is passed as it is.
    EXPECT_EQ(windows::CommandLine(executable, L"C:\\MYBANK~1\\JUNE.TSW"),
              L"\"C:\\Program Files\\Acme Books\\acme.exe\" C:\\MYBANK~1\\JUNE.TSW");
}

TEST(WindowsShell, StartProgramReportsAFailedStart) {
    TempDir dir;
    EXPECT_FALSE(windows::StartProgram(dir / "gone.exe", L"x"));
    WriteFile(dir / "not a program.exe", "text");
    EXPECT_FALSE(windows::StartProgram(dir / "not a program.exe", L"x"));
}

TEST(WindowsShell, HelpWithoutModuleOrFileShowsNothing) {
    TempDir dir;
    const std::wstring topic = (dir / "olb.chm").wstring() + L"::/task.htm";
    EXPECT_FALSE(windows::ShowHelpTopic(0, topic, L"no-such-help.ocx"));
    // A module that lacks the function.
    EXPECT_FALSE(windows::ShowHelpTopic(0, topic, L"kernel32.dll"));
    EXPECT_FALSE(windows::ShowHelpTopic(0, topic));
}

}  // namespace
}  // namespace qifimport
