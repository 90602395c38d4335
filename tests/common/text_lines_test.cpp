// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text_lines.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qifimport {
namespace {

// Each line is copied into a string, so the result holds its own bytes after text is gone.
std::vector<std::string> AllLines(const std::string& bytes) {
    TextLines text(bytes);
    std::vector<std::string> lines;
    std::string_view line;
    while (text.Next(line)) {
        lines.emplace_back(line);
    }
    return lines;
}

// UTF-16 of the code units given, little or big endian, with its mark.
std::string Utf16(std::initializer_list<char16_t> units, bool bigEndian) {
    // The mark comes first, then each unit in the chosen order: 0xD83D gives D8 3D big endian and
    // 3D D8 little endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : units) {
        const char high = static_cast<char>(u >> 8U);
        const char low = static_cast<char>(u & 0xFFU);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

TEST(TextLines, DecodesAndSplitsAsFilesComeFromBanks) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // CR, LF and CRLF each end a line, and the \r\r\n after d yields no empty line. Byte order
    // marks go wherever a line starts, three in a row included. A byte such as E9 that is not
    // UTF-8 is read as Windows-1252 and becomes C3 A9. The pair D83D DCB0 decodes to the four
    // bytes F0 9F 92 B0, and a lone DCB0 becomes U+FFFD, EF BF BD.
    const Case cases[] = {
        {"line ends", "a\r\nb\nc\rd\r\r\ne", {"a", "b", "c", "d", "e"}},
        {"UTF-8 mark", "\xEF\xBB\xBF!Type:Bank\r\n", {"!Type:Bank"}},
        {"mark at a later line", "a\r\n\xEF\xBB\xBF!Type:Bank\r\n", {"a", "!Type:Bank"}},
        {"marks of three files joined",
         "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF!Type:Bank\r\na\r\n\xEF\xBB\xBF\xEF\xBB\xBF"
         "b",
         {"!Type:Bank", "a", "b"}},
        {"Windows-1252 line", "Caf\xE9\r\nCaf\xC3\xA9", {"Caf\xC3\xA9", "Caf\xC3\xA9"}},
        // U+1F4B0 as a surrogate pair, in both byte orders.
        {"UTF-16 LE",
         Utf16({u'a', 0xD83D, 0xDCB0, u'\n', u'b'}, false),
         {"a\xF0\x9F\x92\xB0", "b"}},
        {"UTF-16 BE",
         Utf16({u'a', 0xD83D, 0xDCB0, u'\r', u'\n', u'b'}, true),
         {"a\xF0\x9F\x92\xB0", "b"}},
        {"lone surrogate",
         Utf16({u'a', 0xDCB0, u'b'}, false),
         {"a\xEF\xBF\xBD"
          "b"}},
        {"UTF-16 mark at a later line", Utf16({u'a', u'\n', 0xFEFF, u'b'}, false), {"a", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AllLines(c.bytes), c.lines) << c.what;
    }
}

// Besides ASCII blanks, the no-break space (C2 A0), thin space (E2 80 89) and narrow no-break
// space (E2 80 AF) are trimmed from both ends; a blank inside the text, or any other multibyte
// character such as the euro sign, stays.
TEST(TextLines, TrimBlanksTakesEveryBlankExportersWrite) {
    struct Case {
        std::string text, trimmed;
    };
    const Case cases[] = {
        {"  x  ", "x"},
        {"\tx\t", "x"},
        {"\xC2\xA0x\xC2\xA0", "x"},
        {"\xE2\x80\x89x\xE2\x80\x89", "x"},
        {"x\xE2\x80\xAF", "x"},
        {"\xE2\x80\xAF\xC2\xA0 x \xC2\xA0\xE2\x80\xAF", "x"},
        {"a b", "a b"},
        {"x\xE2\x82\xAC", "x\xE2\x82\xAC"},  // a euro sign is no blank
        {"", ""},
        {" \xC2\xA0 ", ""},
        // Line breaks too: the one rule for fields, paths and names.
        {"\r\n path \n", "path"},
        {"\v\fx\v", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << c.text;
    }
    // A blank is found where it starts, by its length.
    EXPECT_EQ(BlankAt("a\xE2\x80\xAF", 1), 3U);
    // Index 2 falls inside the three-byte blank that starts at 1, so nothing is found there: only
    // where a blank starts counts.
    EXPECT_EQ(BlankAt("a\xE2\x80\xAF", 2), 0U);
    EXPECT_EQ(BlankAt("a\xC2\xA0", 1), 2U);
    EXPECT_EQ(BlankAt("a", 1), 0U);
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'}) {
        EXPECT_EQ(BlankAt(std::string(1, c), 0), 1U) << int(c);
    }
    // DEL, other control characters and NUL are not blanks.
    for (const char c : {'!', '~', '\x7F', '\x1F', '\0'}) {
        EXPECT_EQ(BlankAt(std::string(1, c), 0), 0U) << int(c);
    }
}

// Case is dropped, each run of blanks becomes one space and the ends are trimmed. For valid UTF-8
// the text is also folded and composed, so E plus a combining acute gives é and ß gives ss; text
// that is not UTF-8 only has its ASCII letters lowered.
TEST(TextLines, ComparableTextFoldsWhatReadsTheSame) {
    struct Case {
        std::string text, comparable;
    };
    const Case cases[] = {
        {"Corner Cafe", "corner cafe"},
        {"  CORNER \t\xC2\xA0 cafe\xE2\x80\xAF", "corner cafe"},
        {"a  b   c", "a b c"},
        {"\vA\t\r\nB\f", "a b"},   // every ASCII blank, inside and around
        {"AZ@[`{az", "az@[`{az"},  // only the letters are lowered
        {"A\x01"
         "B",
         "a\x01"
         "b"},  // a control character is no blank
        {"Caf\xC3\xA9", "caf\xC3\xA9"},
        {"CAF\xC3\x89", "caf\xC3\xA9"},   // folded beyond ASCII
        {"Cafe\xCC\x81", "caf\xC3\xA9"},  // and composed
        {"Stra\xC3\x9F"
         "e",
         "strasse"},                       // folded, not only lowered
        {"CAF\xC9 Shop", "caf\xC9 shop"},  // not UTF-8: ASCII letters only
        {"", ""},
        {" \xC2\xA0 ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComparableText(c.text), c.comparable) << c.text;
    }
}

TEST(Text, PrintableExcerptShowsWhatActsInsteadOfShowing) {
    const struct {
        std::string text;
        std::size_t limit;
        std::string shown;
    } cases[] = {
        {"plain", 80, "plain"},
        {"a\tb", 80, "a\\tb"},
        {"\x1B]0;x\x07", 80, "\\x1B]0;x\\x07"},
        {"a\xC2\xA0"
         "b",
         80, "a\\u00A0b"},
        {"bad\xFF", 80, "bad\\xFF"},
        {"back\\slash", 80, "back\\\\slash"},
        {"abcdef", 3, "abc..."},
        {"Caf\xC3\xA9", 4, "Caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintableExcerpt(c.text, c.limit), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace qifimport
