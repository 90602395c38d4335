// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/qif_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qifimport {
namespace {

// Each row is one date line's text with the expected YYYYMMDD result when read day first and when
// read month first; nullopt means that reading must reject the text.
struct DateCase {
    const char* text;  // the date line without its "D"
    std::optional<std::string> dayFirst;
    std::optional<std::string> monthFirst;
};

// Two-digit years split at 70: "1/1/70" gives 1970, "31/12/69" gives 2069 and "1/1/00" gives 2000.
// An apostrophe may stand before the year, where even one digit is taken ("1/ 1' 0" is 2000), but
// not between day and month ("1'1/08"). Year-first spellings such as "2008-03-15" read the same
// under both orders, and an eight-digit run is accepted only as year, month, day.
const DateCase kDates[] = {
    {"15/03/2008", "20080315", std::nullopt},
    {"5/3/08", "20080305", "20080503"},
    {"05/3/08", "20080305", "20080503"},
    {"1/1/70", "19700101", "19700101"},
    {"31/12/69", "20691231", std::nullopt},
    {"1/1/00", "20000101", "20000101"},
    {"15/03/2008\t", "20080315", std::nullopt},
    // The blanks exporters write count around a date as around an amount.
    {"15/03/2008\xC2\xA0", "20080315", std::nullopt},
    {"\xE2\x80\x89"
     "5/3/08",
     "20080305", "20080503"},
    {"5/3/08\xE2\x80\xAF", "20080305", "20080503"},
    {" 5/ 3'08", "20080305", "20080503"},
    {"1/ 1' 0", "20000101", "20000101"},
    {"1/ 1'01", "20010101", "20010101"},
    {"12/31'1999", std::nullopt, "19991231"},
    {"22.01.2007", "20070122", std::nullopt},
    {"22-01-2007", "20070122", std::nullopt},
    {"2008-03-15", "20080315", "20080315"},
    {"2024'01'02", "20240102", "20240102"},
    {"2008/3/5", "20080305", "20080305"},
    {"20080315", "20080315", "20080315"},
    {"29/02/2008", "20080229", std::nullopt},
    {"29/02/2000", "20000229", std::nullopt},
    // Not dates.
    {"29/02/2007", std::nullopt, std::nullopt},
    {"29/02/1900", std::nullopt, std::nullopt},
    {"31/04/2008", std::nullopt, std::nullopt},
    {"15/13/2008", std::nullopt, std::nullopt},
    {"0/1/2008", std::nullopt, std::nullopt},
    {"1/1/8", std::nullopt, std::nullopt},
    {"1/1/008", std::nullopt, std::nullopt},
    {"1/1'008", std::nullopt, std::nullopt},
    {"1'1/08", std::nullopt, std::nullopt},
    {"15032008", std::nullopt, std::nullopt},
    {"2008315", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {"  ", std::nullopt, std::nullopt},
    {"15/03", std::nullopt, std::nullopt},
    {"15/03/2008/1", std::nullopt, std::nullopt},
    {"1 5/03/2008", std::nullopt, std::nullopt},
    {"15/03/2008x", std::nullopt, std::nullopt},
    {"Some Rubbish", std::nullopt, std::nullopt},
    {"03/25/099Share Withdrawal", std::nullopt, std::nullopt},
    {"123/1/2008", std::nullopt, std::nullopt},
    {"0000-01-01", std::nullopt, std::nullopt},
};

// Every row is checked under both orders, so a date valid only one way must be rejected the other
// way.
TEST(QifDate, DayFirstAndMonthFirst) {
    for (const auto& c : kDates) {
        // Comparing optionals checks both whether a date was returned and its value; the streamed
        // text names the row that differed.
        EXPECT_EQ(ParseQifDate(c.text, DateOrder::DayFirst), c.dayFirst) << "'" << c.text << "'";
        EXPECT_EQ(ParseQifDate(c.text, DateOrder::MonthFirst), c.monthFirst)
            << "'" << c.text << "' month first";
    }
}

// Without a mark argument, separators are dropped, currency signs and blanks are removed and a
// comma decimal becomes a point: "-1.234,56" gives "-1234.56". Blank or empty text gives "" rather
// than nullopt.
TEST(QifAmount, CleansSeparatorsAndCurrencySigns) {
    struct Case {
        const char* text;
        std::optional<std::string> cleaned;
    };
    // A lone comma before two digits, as in "12,50", is read as a decimal comma. A sign after the
    // digits, a doubled sign or an exponent is rejected. The digit limit counts significant
    // digits, so eighteen leading zeros still pass.
    const Case cases[] = {
        {"-12.50", "-12.50"},
        {"100.00", "100.00"},
        {"5", "5"},
        {"+5.00", "+5.00"},
        {"-1,234.56", "-1234.56"},
        {"-1.234,56", "-1234.56"},
        {"1,000,000", "1000000"},
        {"1.000.000", "1000000"},
        {"1,234,567.89", "1234567.89"},
        {"1.234.567,89", "1234567.89"},
        {"12,50", "12.50"},
        {" - 12.50 ", "-12.50"},
        {"$1,000.00", "1000.00"},
        {"-$5.00", "-5.00"},
        {"\xC2\xA3"
         "3.50",
         "3.50"},
        {"\xE2\x82\xAC-7,25", "-7.25"},
        {"\xC2\xA5"
         "500",
         "500"},
        {".5", ".5"},
        {"", ""},
        {"   ", ""},
        // Not amounts.
        {"12.00CX", std::nullopt},
        {"Bank", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"12.50-", std::nullopt},
        {"--5", std::nullopt},
        {"1e5", std::nullopt},
        {"USD 5", std::nullopt},
        // Both kinds of separator, alternating: no reading holds.
        {"1,2.3,4", std::nullopt},
        {"1.2,3.4", std::nullopt},
        {"1.234,56,7", std::nullopt},
        // Fifteen significant digits are what a double keeps; leading
        // zeros are not significant.
        {"123456789012345", "123456789012345"},
        {"-1234567890123.45", "-1234567890123.45"},
        {"000000000000000001.5", "000000000000000001.5"},
        {"1234567890123456", std::nullopt},
        {"12345678901234.56", std::nullopt},
    };
    // Each row's text is repeated in the failure message so the differing case can be found.
    for (const auto& c : cases) {
        EXPECT_EQ(CleanQifAmount(c.text), c.cleaned) << "'" << c.text << "'";
    }
}

// A lone mark before exactly three digits reads both ways; every other
// spelling shows the file's mark, or says nothing about it.
TEST(QifAmount, DecimalMarkAndBothReadings) {
    using M = DecimalMark;
    // shows is the mark that the text proves on its own, or nullopt when it proves none. withPoint
    // and withComma are CleanQifAmount's results when that mark is given for the file.
    struct Case {
        const char* text;
        std::optional<DecimalMark> shows;
        std::optional<std::string> withPoint;
        std::optional<std::string> withComma;
    };
    // Only a lone mark before exactly three digits is ambiguous. "1,250" shows nothing and gives
    // "1250" with a point or "1.250" with a comma. Four digits after it ("1,2345") or a leading
    // zero before it ("0,250") can only be a decimal comma. Text with no mark at all, such as
    // "12", shows nothing and reads alike both ways.
    const Case cases[] = {
        {"-45.00", M::Point, "-45.00", "-45.00"},
        {"-10,00", M::Comma, "-10.00", "-10.00"},
        {"1,5", M::Comma, "1.5", "1.5"},
        {".5", M::Point, ".5", ".5"},
        {"1,234.56", M::Point, "1234.56", "1234.56"},
        {"1.234,56", M::Comma, "1234.56", "1234.56"},
        {"1,000,000", M::Point, "1000000", "1000000"},
        {"1.000.000", M::Comma, "1000000", "1000000"},
        // No grouping can stand there: too many digits before, a leading
        // zero, none before.
        {"1234,567", M::Comma, "1234.567", "1234.567"},
        {"0,250", M::Comma, "0.250", "0.250"},
        {",250", M::Comma, ".250", ".250"},
        // Both ways.
        {"-1,000", std::nullopt, "-1000", "-1.000"},
        {"1,250", std::nullopt, "1250", "1.250"},
        {"-1.234", std::nullopt, "-1.234", "-1234"},
        {"$ 999,999", std::nullopt, "999999", "999.999"},
        {"1,2345", M::Comma, "1.2345", "1.2345"},
        {"12", std::nullopt, "12", "12"},
        {"", std::nullopt, "", ""},
        {"Bank", std::nullopt, std::nullopt, std::nullopt},
    };
    // All three calls are made per row, so a row's given mark is checked to change only the
    // ambiguous spellings.
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalMarkOf(c.text), c.shows) << "'" << c.text << "'";
        // When the text shows its own mark, the given mark has no effect: "-10,00" gives "-10.00"
        // either way.
        EXPECT_EQ(CleanQifAmount(c.text, M::Point), c.withPoint) << "'" << c.text << "'";
        EXPECT_EQ(CleanQifAmount(c.text, M::Comma), c.withComma) << "'" << c.text << "' comma";
    }
}

}  // namespace
}  // namespace qifimport
