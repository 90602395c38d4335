// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/windows_command.h"

#include <algorithm>
#include <cwctype>

namespace qifimport::windows {

namespace {

// Only a space or a tab separates words; any other whitespace, a newline too, stays inside a word.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::size_t SkipBlanks(const std::wstring& text, std::size_t i) {
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return i;
}

bool SameLetter(wchar_t a, wchar_t b) {
    return std::towlower(static_cast<wint_t>(a)) == std::towlower(static_cast<wint_t>(b));
}

// The program word at the start of `line`, as the first word of a command
// line is read; returns where it ends (after its closing quote).
std::size_t ProgramWord(const std::wstring& line, std::wstring& program) {
    // A leading quote runs to the next quote with no backslash rules. With no closing quote the
    // program is the rest of the line, and the line's end is returned.
    if (!line.empty() && line[0] == L'"') {
        const std::size_t close = line.find(L'"', 1);
        if (close == std::wstring::npos) {
            program = line.substr(1);
            return line.size();
        }
        program = line.substr(1, close - 1);
        return close + 1;
    }
    // Unquoted, the program ends at the first blank or tab, and any quote in it stays a plain
    // character.
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) {
        ++end;
    }
    program = line.substr(0, end);
    return end;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
    std::vector<std::wstring> words;
    if (line.empty()) {
        return words;
    }
    std::wstring word;
    // The program word follows its own rules, then the blanks after it are skipped. A line of `""`
    // alone gives one empty word.
    std::size_t i = SkipBlanks(line, ProgramWord(line, word));
    words.push_back(word);
    // Returning here keeps trailing blanks from adding an empty word.
    if (i == line.size()) {
        return words;
    }
    word.clear();
    // The quotes that count towards being inside a quoted part: 1 inside.
    // Inside one, a third quote in a row is a literal quote.
    int quotes = 0;
    std::size_t backslashes = 0;
    while (i < line.size()) {
        const wchar_t c = line[i];
        // A blank outside quotes ends the word even when it is empty, so `p "" x` gives the words
        // p, an empty one and x.
        if (IsBlank(c) && quotes == 0) {
            words.push_back(word);
            word.clear();
            backslashes = 0;
            i = SkipBlanks(line, i);
            if (i == line.size()) {
                return words;
            }
            continue;
        }
        ++i;
        if (c != L'"') {
            word += c;
            backslashes = c == L'\\' ? backslashes + 1 : 0;
            continue;
        }
        // A quote: half the backslashes before it stay; an odd one out
        // makes it a literal quote.
        word.erase(word.size() - (backslashes + 1) / 2);
        if (backslashes % 2 == 1) {
            word += L'"';
        } else {
            ++quotes;
        }
        backslashes = 0;
        // Quotes right after this one are counted without backslash rules. Outside quotes, `"""`
        // makes the count 1, 2, 3: the third is a literal quote and the count goes back to 0.
        while (i < line.size() && line[i] == L'"') {
            if (++quotes == 3) {
                word += L'"';
                quotes = 0;
            }
            ++i;
        }
        // A count of 2 means a quote closed the part, as at the end of `"ab"`. The count goes back
        // to 0, so the next blank ends the word.
        if (quotes == 2) {
            quotes = 0;
        }
    }
    // This is reached only when the line does not end in blanks outside quotes. An unclosed quoted
    // part runs to the end and becomes the last word.
    words.push_back(word);
    return words;
}

std::wstring QuoteArgument(const std::wstring& argument) {
    // An empty argument is quoted too and comes out as `""`, so it survives as a word.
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
            // Example: x, a backslash, a quote becomes x, three backslashes, a quote, which reads
            // back as one backslash and a literal quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled so they do not escape the closing quote: `C:\my dir\`
    // becomes `"C:\my dir\\"`.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring FileCommand::Line() const {
    const std::wstring quoted = L"\"" + program + L"\"";
    // The program is quoted without escaping. The arguments follow as they are, and no blank is
    // added when there are none.
    return arguments.empty() ? quoted : quoted + L" " + arguments;
}

FileCommand CommandForFile(const std::wstring& registered, const std::wstring& file,
                           const std::wstring& knownProgram) {
    // Leading blanks are dropped first, so both the program tests below look at the line's first
    // character.
    const std::wstring line = registered.substr(SkipBlanks(registered, 0));
    FileCommand command;
    std::size_t rest = 0;
    // The known program matches in either letter case and only as a whole word, ending at the
    // line's end or at a blank.
    const bool startsWithKnown =
        !knownProgram.empty() && line.size() >= knownProgram.size() &&
        std::equal(knownProgram.begin(), knownProgram.end(), line.begin(), SameLetter) &&
        (line.size() == knownProgram.size() || IsBlank(line[knownProgram.size()]));
    // A quoted program is always read by ProgramWord, even when it matches the known program.
    if (!line.empty() && line[0] != L'"' && startsWithKnown) {
        command.program = knownProgram;
        rest = knownProgram.size();
    } else {
        rest = ProgramWord(line, command.program);
    }

    std::wstring arguments;
    // Every quote toggles `quoted`. With `"%1"` the file goes in as it is, while a bare %1 gets
    // the file quoted when it needs it.
    bool quoted = false;
    bool filePut = false;
    for (std::size_t i = SkipBlanks(line, rest); i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (c == L'"') {
            quoted = !quoted;
        }
        // A % that is the line's last character is kept as it is.
        if (c != L'%' || i + 1 == line.size()) {
            arguments += c;
            continue;
        }
        const wchar_t code = line[i + 1];
        if (code == L'1' || code == L'L' || code == L'l') {
            arguments += quoted ? file : QuoteArgument(file);
            filePut = true;
            ++i;
        } else if ((code >= L'2' && code <= L'9') || code == L'*') {
            ++i;
        } else {
            // Only the % is added here, and the next character follows on the next pass, so
            // `%SystemRoot%` stays whole.
            arguments += c;
        }
    }
    while (!arguments.empty() && IsBlank(arguments.back())) {
        arguments.pop_back();
    }
    // With no placeholder the file is appended once, after a blank only when there are arguments.
    if (!filePut) {
        arguments += (arguments.empty() ? L"" : L" ") + QuoteArgument(file);
    }
    command.arguments = arguments;
    return command;
}

}  // namespace qifimport::windows
