// SPDX-License-Identifier: GPL-3.0-or-later
// Windows command lines as text: the words a line splits into, and the
// command a file type registers with the statement put in. On Windows,
// windows_shell_test holds the same splitting against CommandLineToArgvW.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/platform/windows_command.h"
#include "tests/gui/windows_command_cases.h"

namespace qifimport {
namespace {

using windows::CommandForFile;
using windows::SplitCommandLine;

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

TEST(WindowsCommand, SplitsAsCommandLineToArgvW) {
    for (const auto& c : testing::kSplitCases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << Narrow(c.line);
    }
    EXPECT_TRUE(SplitCommandLine(L"").empty());
}

TEST(WindowsCommand, QuotedArgumentsComeBackWhole) {
    for (const std::wstring argument :
         {L"C:\\MYBANK~1\\JUNE.TSW", L"C:\\My Bank\\June.tsw", L"tab\there", L"", L"say \"hi\"",
          L"C:\\ends in a backslash\\", L"C:\\two\\\\\"quoted\""}) {
        const auto words = SplitCommandLine(L"p.exe " + windows::QuoteArgument(argument));
        EXPECT_EQ(words, (std::vector<std::wstring>{L"p.exe", argument})) << Narrow(argument);
    }
}

TEST(WindowsCommand, RegisteredCommandGetsTheFile) {
    const std::wstring file = L"C:\\MYBANK~1\\JUNE~1.TSW";
    const std::wstring blanks = L"C:\\My Bank\\June.tsw";
    const std::wstring acme = L"C:\\Program Files\\Acme Books\\acme.exe";
    struct Case {
        std::wstring registered, file, known;
        std::wstring program, arguments;
        std::vector<std::wstring> words;  // what the program is given
    };
    const Case cases[] = {
        // Quoted program with blanks, quoted file.
        {L"\"" + acme + L"\" \"%1\"", file, L"", acme, L"\"" + file + L"\"", {file}},
        // A switch before the file stays where it is.
        {L"\"" + acme + L"\" /import \"%1\"",
         file,
         L"",
         acme,
         L"/import \"" + file + L"\"",
         {L"/import", file}},
        {L"\"" + acme + L"\" /import \"%1\"",
         blanks,
         L"",
         acme,
         L"/import \"" + blanks + L"\"",
         {L"/import", blanks}},
        // Bare %1: quoted only when the file needs it.
        {L"C:\\Acme\\acme.exe %1", file, L"", L"C:\\Acme\\acme.exe", file, {file}},
        {L"C:\\Acme\\acme.exe %1",
         blanks,
         L"",
         L"C:\\Acme\\acme.exe",
         L"\"" + blanks + L"\"",
         {blanks}},
        // %L and %l are the file too; %* and %2 stand for further files.
        {L"\"" + acme + L"\" -o %L", file, L"", acme, L"-o " + file, {L"-o", file}},
        {L"\"" + acme + L"\" \"%l\" %* %2", file, L"", acme, L"\"" + file + L"\"", {file}},
        // No placeholder: the file comes last.
        {L"\"" + acme + L"\"", file, L"", acme, file, {file}},
        {L"\"" + acme + L"\" /dde",
         blanks,
         L"",
         acme,
         L"/dde \"" + blanks + L"\"",
         {L"/dde", blanks}},
        // A variable stays for the program; a lone % at the end too.
        {L"\"" + acme + L"\" /log %TEMP%\\a.log \"%1\" 5%",
         file,
         L"",
         acme,
         L"/log %TEMP%\\a.log \"" + file + L"\" 5%",
         {L"/log", L"%TEMP%\\a.log", file, L"5%"}},
        // An unquoted program with blanks, as Windows resolved it.
        {L"  " + acme + L" /import %1", file, acme, acme, L"/import " + file, {L"/import", file}},
        {L"c:\\program files\\acme books\\ACME.EXE %1", file, acme, acme, file, {file}},
        // Without the resolved path such a command splits at the blank.
        {acme + L" %1",
         file,
         L"",
         L"C:\\Program",
         L"Files\\Acme Books\\acme.exe " + file,
         {L"Files\\Acme", L"Books\\acme.exe", file}},
        // A resolved path the command does not begin with is not used.
        {L"\"" + acme + L"\" %1", file, L"C:\\Other\\other.exe", acme, file, {file}},
    };
    for (const auto& c : cases) {
        const auto command = CommandForFile(c.registered, c.file, c.known);
        EXPECT_EQ(command.program, c.program) << Narrow(c.registered);
        EXPECT_EQ(command.arguments, c.arguments) << Narrow(c.registered);
        auto words = SplitCommandLine(command.Line());
        ASSERT_FALSE(words.empty()) << Narrow(c.registered);
        EXPECT_EQ(words.front(), c.program) << Narrow(command.Line());
        words.erase(words.begin());
        EXPECT_EQ(words, c.words) << Narrow(command.Line());
    }
}

}  // namespace
}  // namespace qifimport
