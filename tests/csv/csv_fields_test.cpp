// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "csv/csv_fields.h"

namespace qifimport {
namespace {

// Reference year for two-digit years: 27 gives 2027, at most a year ahead of 2026, while 28 is two
// years ahead and gives 1928.
constexpr int kThisYear = 2026;

// The expected YYYYMMDD result of one text under each date order; nullopt means the text is
// refused under that order.
struct DateCase {
    const char* text;
    std::optional<std::string> dmy;
    std::optional<std::string> mdy;
    std::optional<std::string> ymd;
};

// A numeric date follows the order given unless a part cannot fit it; a leading four-digit year
// reads year first under every order, as in "2012/3/22". A month name fixes the order outright.
// Under Ymd a leading two-digit part is the year, so "1/1/27" gives 2001-01-27. A time after the
// date is ignored. These are refused: an impossible day such as 29.02.2019, too few or too many
// parts, a three-digit day or year, and a month name that fits two months.
const DateCase kDates[] = {
    {"03/04/2019", "20190403", "20190304", std::nullopt},
    {"31.12.2013", "20131231", std::nullopt, std::nullopt},
    // A 31 where the month should be.
    {"12/31/2019", std::nullopt, "20191231", std::nullopt},
    {"05.12.25", "20251205", "20250512", "20051225"},
    {"3/5/2016", "20160503", "20160305", std::nullopt},
    {"2012/3/22", "20120322", "20120322", "20120322"},
    {"2022-01-02 12:16:54", "20220102", "20220102", "20220102"},
    {"2018-02-25 12:34:56 +0000", "20180225", "20180225", "20180225"},
    {"24-08-2020 13:43:54.496", "20200824", std::nullopt, std::nullopt},
    {"20200213", "20200213", "20200213", "20200213"},
    // Month names, whatever the order.
    {"10-Nov-9", "20091110", "20091110", "20091110"},
    {"01 Jan 01", "20010101", "20010101", "20010101"},
    {"Nov 10, 2019", "20191110", "20191110", "20191110"},
    {"3. M\xC3\xA4rz 2020", "20200303", "20200303", "20200303"},
    {"5 janv. 2021", "20210105", "20210105", "20210105"},
    {"5 f\xC3\xA9vrier 2021", "20210205", "20210205", "20210205"},
    {"12 mrt 2022", "20220312", "20220312", "20220312"},
    {"1 de enero de 2020", "20200101", "20200101", "20200101"},
    {"7 dic 2020", "20201207", "20201207", "20201207"},
    {"12. \xC4\x8D"
     "ervna 2020",
     "20200612", "20200612", "20200612"},
    {"2. \xC4\x8D"
     "ervence 2020",
     "20200702", "20200702", "20200702"},
    {"2020-Feb-29", "20200229", "20200229", "20200229"},
    // Two-digit years: 2000 on, unless more than a year ahead.
    {"1/1/27", "20270101", "20270101", "20010127"},
    {"1/1/28", "19280101", "19280101", "20010128"},
    // No dates.
    {"Pending", std::nullopt, std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt, std::nullopt},
    {"29.02.2019", std::nullopt, std::nullopt, std::nullopt},
    {"1/2", std::nullopt, std::nullopt, std::nullopt},
    {"1/2/3/4", std::nullopt, std::nullopt, std::nullopt},
    {"001/2/2020", std::nullopt, std::nullopt, std::nullopt},
    {"1/2/020", std::nullopt, std::nullopt, std::nullopt},
    {"10 \xC4\x8D"
     "er 2020",
     std::nullopt, std::nullopt, std::nullopt},  // June or July
    {"5 Jan Feb 2020", std::nullopt, std::nullopt, std::nullopt},
    {"12:30", std::nullopt, std::nullopt, std::nullopt},
};

// Every text is tried under all three orders with the same reference year.
TEST(CsvFields, ReadsDates) {
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCsvDate(c.text, CsvDateOrder::Dmy, kThisYear), c.dmy);
        EXPECT_EQ(ParseCsvDate(c.text, CsvDateOrder::Mdy, kThisYear), c.mdy);
        EXPECT_EQ(ParseCsvDate(c.text, CsvDateOrder::Ymd, kThisYear), c.ymd);
    }
}

// MonthNamed returns 1 to 12, or 0 for no month. Case is ignored, and names and abbreviations in
// several languages are accepted. A prefix that begins more than one month, such as "ma" or "ju",
// gives 0, as does the empty string.
TEST(CsvFields, NamesMonths) {
    const struct {
        const char* name;
        int month;
    } cases[] = {
        {"MAY", 5},
        {"Mai", 5},
        {"mei", 5},
        {"sept", 9},
        {"Okt", 10},
        {"dez", 12},
        {"D\xC3\x89"
         "C",
         12},
        {"juil", 7},
        {"jun", 6},
        {"\xC4\x8D"
         "erven",
         6},
        {"\xC4\x8D"
         "ervenec",
         7},
        {"ma", 0},
        {"ju", 0},
        {"xyz", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MonthNamed(c.name), c.month) << c.name;
    }
}

// One amount text read with the profile's decimal mark. The cleaned text is the expected normal
// form, with '.' as the decimal point and a leading '-' for negatives.
struct AmountCase {
    const char* text;
    char mark;
    const char* cleaned;  // nullptr: refused with `fault`
    CsvAmountFault fault = CsvAmountFault::None;
};

// With ',' as the mark, '.' groups thousands ("1.000" is 1000); with '.' as the mark it is the
// decimal point. The first group has one to three digits and later groups exactly three, whatever
// the separator. A trailing '-' or parentheses mean negative, while '+', currency signs and outer
// spaces are dropped. Fraction digits stay as written ("1.500,00" to "1500.00"), and ",5" gains a
// leading 0. A separator that can only be the other decimal mark is WrongDecimalMark rather than a
// misplaced group.
const AmountCase kAmounts[] = {
    {"1.000", ',', "1000"},
    {"-3.000", ',', "-3000"},
    {"1.000", '.', "1.000"},
    {"319,9", ',', "319.9"},
    {"11'373.94", '.', "11373.94"},
    {"11\xE2\x80\x99"
     "373.94",
     '.', "11373.94"},
    {"59 258,71", ',', "59258.71"},
    {"59\xC2\xA0"
     "258,71",
     ',', "59258.71"},
    {"-6,19", ',', "-6.19"},
    {"1.500,00", ',', "1500.00"},
    {"1,120.00", '.', "1120.00"},
    {"1.234.567,89", ',', "1234567.89"},
    {" +12.75 ", '.', "12.75"},
    {"12,50-", ',', "-12.50"},
    {"(10.00)", '.', "-10.00"},
    {"\xE2\x82\xAC 5,00", ',', "5.00"},
    {"$-5.00", '.', "-5.00"},
    {"-10", '.', "-10"},
    {",5", ',', "0.5"},
    {"0,00", ',', "0.00"},
    // The other decimal mark.
    {"1.234,5", '.', nullptr, CsvAmountFault::WrongDecimalMark},
    {"319,9", '.', nullptr, CsvAmountFault::WrongDecimalMark},
    {"1,120.00", ',', nullptr, CsvAmountFault::WrongDecimalMark},
    {"1.234.567", '.', nullptr, CsvAmountFault::WrongDecimalMark},
    // Thousands marks outside their groups.
    {"12.34.567", ',', nullptr, CsvAmountFault::ThousandsOutOfGroup},
    {"1.2345,00", ',', nullptr, CsvAmountFault::ThousandsOutOfGroup},
    {"1234.567,00", ',', nullptr, CsvAmountFault::ThousandsOutOfGroup},
    {"1.234'567,00", ',', nullptr, CsvAmountFault::ThousandsOutOfGroup},
    {"1 23,00", ',', nullptr, CsvAmountFault::ThousandsOutOfGroup},
    // No numbers.
    {"12a", '.', nullptr, CsvAmountFault::NotANumber},
    {"--5", '.', nullptr, CsvAmountFault::NotANumber},
    {"-5-", '.', nullptr, CsvAmountFault::NotANumber},
    {"-", '.', nullptr, CsvAmountFault::NotANumber},
    {".", '.', nullptr, CsvAmountFault::NotANumber},
    {"1234567890123456", '.', nullptr, CsvAmountFault::NotANumber},
    {"EUR", '.', nullptr, CsvAmountFault::NotANumber},
};

// A refused amount carries empty text; an accepted one must parse to the same Amount as its
// cleaned text.
TEST(CsvFields, ReadsAmounts) {
    for (const AmountCase& c : kAmounts) {
        SCOPED_TRACE(std::string(c.text) + " with " + c.mark);
        const CsvAmount a = ParseCsvAmount(c.text, c.mark);
        EXPECT_EQ(a.fault, c.fault);
        EXPECT_EQ(a.text, c.cleaned == nullptr ? "" : c.cleaned);
        if (c.cleaned != nullptr) {
            EXPECT_EQ(a.amount, Amount::Parse(c.cleaned));
        }
    }
    // Only blank text counts as empty; a written 0 is an amount.
    EXPECT_TRUE(ParseCsvAmount(" \t", ',').empty);
    EXPECT_FALSE(ParseCsvAmount("0", ',').empty);
    // Fifteen digits pass, while sixteen digits (in the table above) and this longer text with
    // leading zeros are refused.
    EXPECT_EQ(ParseCsvAmount("123456789012345", '.').fault, CsvAmountFault::None);
    EXPECT_EQ(ParseCsvAmount("000123456789012345.6", '.').fault, CsvAmountFault::NotANumber);
}

}  // namespace
}  // namespace qifimport
