// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Command lines and the words CommandLineToArgvW splits them into; the
// splitter's own test and, on Windows, the system itself read this table.

#include <string>
#include <vector>

namespace qifimport::testing {

struct SplitCase {
    std::wstring line;
    std::vector<std::wstring> words;
};

inline const SplitCase kSplitCases[] = {
    {L"a.exe", {L"a.exe"}},
    {L"a.exe   ", {L"a.exe"}},
    {L"a.exe b  c\td", {L"a.exe", L"b", L"c", L"d"}},
    // The program: up to the next quote, backslashes and all.
    {L"\"C:\\Program Files\\a.exe\" x", {L"C:\\Program Files\\a.exe", L"x"}},
    {L"\"C:\\dir\\\" x", {L"C:\\dir\\", L"x"}},
    {L"C:\\a\\b.exe\\\"x\" y", {L"C:\\a\\b.exe\\\"x\"", L"y"}},
    {L"\"a.exe\"b", {L"a.exe", L"b"}},
    {L"\"no end", {L"no end"}},
    // Quoted parts, in and between words.
    {L"a \"b c\" d", {L"a", L"b c", L"d"}},
    {L"a x\"b c\"y", {L"a", L"xb cy"}},
    {L"a \"\"", {L"a", L""}},
    {L"a \"unclosed part", {L"a", L"unclosed part"}},
    // Backslashes: literal unless a quote follows.
    {L"a C:\\dir\\ b", {L"a", L"C:\\dir\\", L"b"}},
    {L"a \\\\server\\share", {L"a", L"\\\\server\\share"}},
    {L"a \\\"b", {L"a", L"\"b"}},
    {L"a \\\\\"b c\"", {L"a", L"\\b c"}},
    {L"a \\\\\\\"b", {L"a", L"\\\"b"}},
    {L"a \"C:\\dir\\\\\" b", {L"a", L"C:\\dir\\", L"b"}},
    // Quotes in a row.
    {L"a \"b\"\"c\"", {L"a", L"b\"c"}},
    {L"a \"\"\"b\"\"\" c", {L"a", L"\"b\"", L"c"}},
    {L"a \"\"\"\"", {L"a", L"\""}},
};

}  // namespace qifimport::testing
