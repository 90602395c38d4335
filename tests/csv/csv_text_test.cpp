// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv/csv_parser.h"
#include "csv/csv_text.h"

namespace qifimport {
namespace {

using namespace std::string_literals;

struct EncodingCase {
    std::string bytes;
    CsvEncoding guessed;
    std::string text;  // decoded with the guessed encoding
};

const EncodingCase kEncodings[] = {
    {"Date;Amount\n", CsvEncoding::Utf8, "Date;Amount\n"},
    // The byte order mark stays out of the first header name.
    {"\xEF\xBB\xBF\"Date\";x", CsvEncoding::Utf8Bom, "\"Date\";x"},
    {"\xFF\xFE"
     "D\0a\0\n\0"s,
     CsvEncoding::Utf16Le, "Da\n"},
    {"\xFE\xFF\0D\0a"s, CsvEncoding::Utf16Be, "Da"},
    // Without a byte order mark, by the NUL bytes; "ø" survives, and an odd
    // last byte does not decode.
    {"D\0a\0;\0\xF8\0\n\0"s, CsvEncoding::Utf16Le, "Da;\xC3\xB8\n"},
    {"D\0a\0;\0\xF8\0\n\0x"s, CsvEncoding::Utf16Le, "Da;\xC3\xB8\n\xEF\xBF\xBD"},
    {"\0D\0a\0;\0x"s, CsvEncoding::Utf16Be, "Da;x"},
    // A surrogate pair, and a lone surrogate.
    {"\xFF\xFE\x3D\xD8\x00\xDE;\0\x00\xD8"s, CsvEncoding::Utf16Le, "\xF0\x9F\x98\x80;\xEF\xBF\xBD"},
    // Not UTF-8: Windows-1252, € and — included; NUL bytes dropped.
    {"Caf\xE9 \x80 \x97\0"s, CsvEncoding::Windows1252, "Caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x94"},
    // 0x81 is undefined in Windows-1252.
    {"a\x81", CsvEncoding::Windows1252, "a\xEF\xBF\xBD"},
};

TEST(CsvText, GuessesAndDecodes) {
    for (const EncodingCase& c : kEncodings) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GuessEncoding(c.bytes), c.guessed);
        EXPECT_EQ(DecodeToUtf8(c.bytes, c.guessed), c.text);
    }
}

TEST(CsvText, DecodesTheCodePages) {
    // š č ř ž in Windows-1250; ą ė š ž in Windows-1257; € Š œ in Latin-9.
    EXPECT_EQ(DecodeToUtf8("\x9A\xE8\xF8\x9E\x81", CsvEncoding::Windows1250),
              "\xC5\xA1\xC4\x8D\xC5\x99\xC5\xBE\xEF\xBF\xBD");
    EXPECT_EQ(DecodeToUtf8("\xE0\xEB\xF0\xFE", CsvEncoding::Windows1257),
              "\xC4\x85\xC4\x97\xC5\xA1\xC5\xBE");
    EXPECT_EQ(DecodeToUtf8("\xA4\xA6\xBD\xE9", CsvEncoding::Iso8859_15),
              "\xE2\x82\xAC\xC5\xA0\xC5\x93\xC3\xA9");
    // Invalid UTF-8 is replaced, NUL dropped.
    EXPECT_EQ(DecodeToUtf8("a\xC3(\0b"s, CsvEncoding::Utf8), "a\xEF\xBF\xBD(b");
}

TEST(CsvText, EncodingNamesGoBothWays) {
    for (const CsvEncoding e :
         {CsvEncoding::Utf8, CsvEncoding::Utf8Bom, CsvEncoding::Utf16Le, CsvEncoding::Utf16Be,
          CsvEncoding::Windows1252, CsvEncoding::Windows1250, CsvEncoding::Windows1257,
          CsvEncoding::Iso8859_15}) {
        EXPECT_EQ(EncodingNamed(EncodingName(e)), e);
    }
    EXPECT_EQ(EncodingNamed("Windows-1250"), CsvEncoding::Windows1250);
    EXPECT_EQ(EncodingNamed("latin1"), std::nullopt);
}

struct ParseCase {
    const char* name;
    std::string text;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> lines;
};

const ParseCase kParses[] = {
    {"plain, no final line end", "a;b\nc;d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
    {"mixed line ends, blank lines counted",
     "a\r\n\r\nb\rc\n\nd\r\n",
     {{"a"}, {"b"}, {"c"}, {"d"}},
     {1, 3, 4, 6}},
    {"quoted delimiter, doubled quote, quoted line break",
     "\"x;y\";\"say \"\"hi\"\"\"\n\"two\r\nlines\";z\nnext",
     {{"x;y", "say \"hi\""}, {"two\r\nlines", "z"}, {"next"}},
     {1, 2, 4}},
    {"bare quotes kept",
     "a\"b;\"UAB \"Naktida\"\";\"x \"y\" z\"",
     {{"a\"b", "UAB \"Naktida\"", "x \"y\" z"}},
     {1}},
    {"ragged rows and empty fields",
     "a;b;c\n1;2\n;;;;\n",
     {{"a", "b", "c"}, {"1", "2"}, {"", "", "", "", ""}},
     {1, 2, 3}},
    {"a quote that never ends", "a;\"b\nc", {{"a", "b\nc"}}, {1}},
    {"only line ends", "\r\n\n\r", {}, {}},
};

TEST(CsvParser, CutsRows) {
    for (const ParseCase& c : kParses) {
        SCOPED_TRACE(c.name);
        const std::vector<CsvRow> rows = ParseCsv(c.text, ';');
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].fields, c.rows[i]);
            EXPECT_EQ(rows[i].line, c.lines[i]);
        }
    }
}

TEST(CsvParser, SniffsTheDelimiter) {
    const struct {
        const char* text;
        char delimiter;
    } cases[] = {
        {"a;b;c\n1,5;2;3\n4;5,5;6\n", ';'},
        {"\"a\",\"b\"\n\"1,25\",\"x;y\"\n", ','},
        {"a\tb\n1\t2\n", '\t'},
        {"a|b|c\n1|2|3\n", '|'},
        // A preamble of its own rows does not win over the data.
        {"Konto;123\nSaldo;1,00;EUR\n\nA;B;C;D\n1;2;3;4\n5;6;7;8\n9;1;2;3\n", ';'},
        {"nothing to cut\n", ','},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SniffDelimiter(c.text), c.delimiter) << c.text;
    }
}

}  // namespace
}  // namespace qifimport
