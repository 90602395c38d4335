// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace qifimport {
namespace {

// Each case pairs a byte string with whether utf8::IsValid must accept it: truncated, overlong,
// surrogate, out-of-range, stray-continuation and single-byte code-page input all fail, while an
// embedded NUL still counts as a character.
TEST(Utf8, ValidityFollowsTheStandard) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The NUL case is built with an explicit length of 3, since a plain literal would stop at the
    // NUL and test only "a".
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xB0", true},
        {"\xC3", false},                 // cut short
        {"\xC0\xAF", false},             // overlong
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\x80", false},                 // lone continuation
        {"Caf\xE9", false},              // Windows-1252
        {std::string("a\0b", 3), true},  // NUL is a character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::IsValid(c.text), c.valid) << c.text;
    }
}

TEST(Utf8, XmlSafeKeepsTextAndMendsWhatXmlCannotHold) {
    struct Case {
        std::string in;
        std::string out;
        bool plain;  // printable ASCII and tabs only
    };
    // CR, LF, NUL and other control bytes each become one space (so "\r\n" turns into two spaces),
    // tab is kept, and bytes that are not valid UTF-8 are each replaced by the same three-byte
    // sequence; the longer cases place the odd byte at different offsets past the first eight
    // bytes.
    const Case cases[] = {
        {"Shop & Co <x>", "Shop & Co <x>", true},
        {"tab\tstays", "tab\tstays", true},
        {"line\r\nends", "line  ends", false},
        {std::string("nul\0inside", 10), "nul inside", false},
        {"bell\x07", "bell ", false},
        {"Caf\xE9!", "Caf\xEF\xBF\xBD!", false},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD", false},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         false},
        // Long enough to be looked at eight bytes at a time.
        {" !0123456789abcdef~\x7F", " !0123456789abcdef~\x7F", true},
        {"01234567\t9abcdef", "01234567\t9abcdef", true},
        {"01234567 \x1F"
         "abcdef",
         "01234567  abcdef", false},
        {"0123456789abcde\x80", "0123456789abcde\xEF\xBF\xBD", false},
        {"01234567Caf\xC3\xA9 und so", "01234567Caf\xC3\xA9 und so", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::XmlSafe(c.in), c.out) << c.in;
        // IsXmlSafe is checked against XmlSafe itself: it must be true exactly when mending leaves
        // the input unchanged, so the two functions cannot disagree.
        EXPECT_EQ(utf8::IsXmlSafe(c.in), c.in == c.out) << c.in;
        EXPECT_EQ(utf8::IsPlainText(c.in), c.plain) << c.in;
    }
}

// Prefix keeps at most max bytes and backs off to the start of any character it would cut. Here €
// fills bytes 2 to 4 and the four-byte character fills bytes 5 to 8, so a max of 3 or 4 gives
// "ab", 5 takes the euro sign, and 8 drops the last character whole. Input that is not UTF-8 is
// cut exactly at max.
TEST(Utf8, PrefixNeverEndsInsideACharacter) {
    const std::string euros = "ab\xE2\x82\xAC\xF0\x9F\x92\xB0";  // a b € 💰
    const struct {
        std::string text;
        std::size_t max;
        std::string prefix;
    } cases[] = {
        {euros, 100, euros},
        {euros, euros.size(), euros},
        {euros, 2, "ab"},
        {euros, 3, "ab"},
        {euros, 4, "ab"},
        {euros, 5, "ab\xE2\x82\xAC"},
        {euros, 8, "ab\xE2\x82\xAC"},  // three bytes into the four-byte one
        {euros, 0, ""},
        {"\x80\x80\x80\x80\x80", 3, "\x80\x80\x80"},  // not UTF-8: cut where told
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::Prefix(c.text, c.max), c.prefix) << c.max;
    }
}

// One code point of each encoded length, one to four bytes, is appended and decoded again; a
// decoded length equal to s.size() shows DecodeAt consumes exactly the bytes Append wrote.
TEST(Utf8, AppendRoundTripsEveryLength) {
    for (const char32_t cp : {U'A', U'\u00E9', U'\u20AC', U'\U0001F4B0'}) {
        std::string s;
        utf8::Append(s, cp);
        const auto d = utf8::DecodeAt(s, 0);
        EXPECT_EQ(d.codePoint, cp);
        EXPECT_EQ(d.length, s.size());
    }
}

// The cases show that composed and decomposed accents fold alike, that full folding can lengthen
// text, and that input which is not UTF-8 has only its ASCII letters folded.
TEST(Utf8, CaseFoldingIsFullAndAppends) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"Shop 12 ABC xyz @[`{", "shop 12 abc xyz @[`{"},  // only A to Z fold in ASCII
        {"\xC3\x89"
         "COLE",
         "\xC3\xA9"
         "cole"},  // ÉCOLE
        {"E\xCC\x81"
         "cole",
         "\xC3\xA9"
         "cole"},  // composed as well
        {"Stra\xC3\x9F"
         "e",
         "strasse"},                               // full folding: ß is ss
        {"\xC5\xB8\xC5\xA0", "\xC3\xBF\xC5\xA1"},  // Ÿ Š
        {"\xCE\xA3\xCE\xA9", "\xCF\x83\xCF\x89"},  // Greek ΣΩ
        {"Caf\xE9", "caf\xE9"},                    // not UTF-8: its ASCII letters folded
    };
    for (const auto& c : cases) {
        // AppendCaseFolded must append rather than assign, so the "kept " already in out has to
        // survive every case.
        std::string out = "kept ";
        utf8::AppendCaseFolded(out, c.in);
        EXPECT_EQ(out, "kept " + c.out) << c.in;
    }
}

}  // namespace
}  // namespace qifimport
