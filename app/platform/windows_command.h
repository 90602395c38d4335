// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Windows command lines as text: how a line splits into words, and the
// command a file type registers with the file put in. No system calls, so
// the rules are tested on every system.

#include <string>
#include <vector>

namespace qifimport::windows {

/// The words of a command line as CommandLineToArgvW gives them: the first
/// (the program) ends at the next quote when it begins with one, else at the
/// first blank or tab, and is taken as it is; in the others, 2n backslashes
/// before a quote are n backslashes and the quote opens or closes a quoted
/// part, 2n+1 are n backslashes and a quote, other backslashes are as they
/// are, and a blank or tab outside quotes ends a word. An empty line has no
/// words.
std::vector<std::wstring> SplitCommandLine(const std::wstring& line);

/// One argument written so that the C runtime and CommandLineToArgvW read
/// it back unchanged: as it is when it holds no blank, tab or quote, else
/// quoted with the backslashes before a quote doubled.
std::wstring QuoteArgument(const std::wstring& argument);

/// A registered command made ready for one file.
struct FileCommand {
    /// The program, without quotes.
    std::wstring program;
    /// The rest of the line as registered, the file put in.
    std::wstring arguments;
    /// What a new process is started with: the program quoted, then the
    /// arguments.
    std::wstring Line() const;
};

/// The command a file type registers for a verb (`"C:\...\tally.exe"
/// /import "%1"`) with `file` put in: %1, %L and %l become the file, quoted
/// when it needs it and the command does not quote it already; %2 to %9 and
/// %* (further files) become nothing; other % sequences (a variable such as
/// %SystemRoot%) stay. A command without %1, %L or %l gets the file as its
/// last argument. The program is the first word; a command that does not
/// quote it may still begin with `knownProgram` (the path Windows resolved
/// for it, blanks and all), which is then taken whole.
FileCommand CommandForFile(const std::wstring& registered, const std::wstring& file,
                           const std::wstring& knownProgram = {});

}  // namespace qifimport::windows
