// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_fields.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "common/text.h"
#include "common/utf8.h"

namespace qifimport {
namespace {

// Names and short names of the months, case-folded: English, German, Dutch,
// French, Spanish and Czech (the nominative and the genitive that dates
// use). A short name not listed is read when it starts one name only.
struct MonthName {
    std::string_view name;
    int month;
};
// Entries are compared with the case-folded UTF-8 text. MonthNamed returns as soon as it meets an
// exact entry, so "mar" is March even though "marzo" and "mars" also begin with it.
constexpr MonthName kMonthNames[] = {
    {"january", 1},    {"jan", 1},       {"januar", 1},     {"jänner", 1},     {"jän", 1},
    {"januari", 1},    {"janvier", 1},   {"janv", 1},       {"enero", 1},      {"ene", 1},
    {"leden", 1},      {"ledna", 1},     {"february", 2},   {"feb", 2},        {"februar", 2},
    {"februari", 2},   {"février", 2},   {"févr", 2},       {"fevrier", 2},    {"febrero", 2},
    {"únor", 2},       {"února", 2},     {"march", 3},      {"mar", 3},        {"märz", 3},
    {"mrz", 3},        {"maart", 3},     {"mrt", 3},        {"mars", 3},       {"marzo", 3},
    {"březen", 3},     {"března", 3},    {"april", 4},      {"apr", 4},        {"avril", 4},
    {"avr", 4},        {"abril", 4},     {"abr", 4},        {"duben", 4},      {"dubna", 4},
    {"may", 5},        {"mai", 5},       {"mei", 5},        {"mayo", 5},       {"květen", 5},
    {"května", 5},     {"june", 6},      {"jun", 6},        {"juni", 6},       {"juin", 6},
    {"junio", 6},      {"červen", 6},    {"června", 6},     {"july", 7},       {"jul", 7},
    {"juli", 7},       {"juillet", 7},   {"juil", 7},       {"julio", 7},      {"červenec", 7},
    {"července", 7},   {"august", 8},    {"aug", 8},        {"augustus", 8},   {"août", 8},
    {"aout", 8},       {"agosto", 8},    {"ago", 8},        {"srpen", 8},      {"srpna", 8},
    {"september", 9},  {"septembre", 9}, {"septiembre", 9}, {"setiembre", 9},  {"září", 9},
    {"october", 10},   {"oktober", 10},  {"octobre", 10},   {"octubre", 10},   {"říjen", 10},
    {"října", 10},     {"november", 11}, {"novembre", 11},  {"noviembre", 11}, {"listopad", 11},
    {"listopadu", 11}, {"december", 12}, {"dezember", 12},  {"décembre", 12},  {"diciembre", 12},
    {"dic", 12},       {"prosinec", 12}, {"prosince", 12},
};

// The shortest start of a name that is read as a short name.
constexpr std::size_t kShortestPrefix = 3;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The Gregorian rule: 1900 is no leap year, 2000 is one.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12 to index the table; Date checks the month before it calls this.
int DaysIn(int year, int month) {
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// A token of a date: digits, or letters (a month's name).
struct Token {
    std::string text;
    bool digits = false;
};

// Tokens passes only runs of ASCII digits here.
int Number(const std::string& digits) {
    int n = 0;
    for (const char c : digits) {
        n = n * 10 + (c - '0');
    }
    return n;
}

// Without the time that may follow it: from the blank or "T" before the
// first ":".
std::string_view WithoutTime(std::string_view text) {
    // Example: in "2018-02-25 12:34:56 +0000" the first ":" is at 13, the last blank before it is
    // at 10, so "2018-02-25" is kept; "2018-02-25T12:34" is cut at the "T". Text with a colon but
    // no blank or "T" before it is kept whole.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return text;
    }
    const std::size_t cut = text.substr(0, colon).find_last_of(" T");
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

// Cuts the date into tokens at the separators; nullopt for a character that
// is neither a separator, a digit nor a letter.
std::optional<std::vector<Token>> Tokens(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '/' || c == '.' || c == '-' || c == ',' || c == ' ' || c == '\t') {
            ++pos;
            continue;
        }
        // Blanks that BlankAt recognizes, which may be longer than one byte, are skipped by their
        // length, as the separators are.
        if (const std::size_t blank = BlankAt(text, pos); blank != 0) {
            pos += blank;
            continue;
        }
        const bool digit = IsDigit(c);
        // Bytes from 0x80 up are taken as letters, so a UTF-8 name such as "června" makes one
        // token; any other ASCII character that is no separator fails the whole date.
        if (!digit && static_cast<unsigned char>(c) < 0x80 &&
            !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return std::nullopt;
        }
        Token token{{}, digit};
        // A token ends where digits give way to non-digits or the other way round, or at a
        // separator: "10Nov" gives "10" and "Nov".
        while (pos < text.size() && IsDigit(text[pos]) == digit && text[pos] != '/' &&
               text[pos] != '.' && text[pos] != '-' && text[pos] != ',' && text[pos] != ' ' &&
               text[pos] != '\t' && BlankAt(text, pos) == 0) {
            token.text += text[pos++];
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// More than two digits are kept as written: "2020" is 2020, while "019" gives 19, which Date then
// refuses. With thisYear 2026, "27" gives 2027 and "28" gives 1928.
int FullYear(const std::string& digits, int thisYear) {
    const int n = Number(digits);
    if (digits.size() > 2) {
        return n;
    }
    return 2000 + n <= thisYear + 1 ? 2000 + n : 1900 + n;
}

// Builds yyyymmdd by arithmetic: 2020, 3, 5 give 20200305. A year from 1000 on keeps it at eight
// digits.
std::optional<std::string> Date(int year, int month, int day) {
    if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysIn(year, month)) {
        return std::nullopt;
    }
    std::string text = std::to_string(year * 10000 + month * 100 + day);
    return text;
}

// One or two digits, or four; a year of three digits is refused.
bool YearDigits(const Token& t) {
    return t.digits && (t.text.size() <= 2 || t.text.size() == 4);
}

bool DayDigits(const Token& t) {
    return t.digits && t.text.size() <= 2;
}

// Two numbers and a month's name, in any order: day and year, year first
// when the first number has four digits.
std::optional<std::string> NamedDate(const std::vector<Token>& tokens, int thisYear) {
    int month = 0;
    std::vector<const Token*> numbers;
    for (const Token& t : tokens) {
        if (t.digits) {
            numbers.push_back(&t);
        } else if (t.text == "de" || t.text == "del") {
            continue;  // "1 de enero de 2020"
        } else if (month != 0 || (month = MonthNamed(t.text)) == 0) {
            return std::nullopt;
        }
    }
    if (numbers.size() != 2) {
        return std::nullopt;
    }
    // Example: "3 März 20" gives day 3 and year "20"; "2020 März 3" and "März 2020 3" are year
    // first because their first number has four digits.
    const bool yearFirst = numbers[0]->text.size() == 4;
    const Token& day = yearFirst ? *numbers[1] : *numbers[0];
    const Token& year = yearFirst ? *numbers[0] : *numbers[1];
    if (!DayDigits(day) || !YearDigits(year)) {
        return std::nullopt;
    }
    return Date(FullYear(year.text, thisYear), month, Number(day.text));
}

std::optional<std::string> NumericDate(const std::vector<Token>& t, CsvDateOrder order,
                                       int thisYear) {
    // Only digit tokens reach here, since ParseCsvDate sends any date with letters to NamedDate:
    // "20200305" gives 2020, 3 and 5.
    if (t.size() == 1 && t[0].text.size() == 8) {
        const std::string& s = t[0].text;
        return Date(Number(s.substr(0, 4)), Number(s.substr(4, 2)), Number(s.substr(6, 2)));
    }
    if (t.size() != 3) {
        return std::nullopt;
    }
    // Example: "2019-04-03" is year first under any order; with Ymd, "19/04/03" is 3 April 2019
    // once FullYear has made "19" into 2019.
    if (t[0].text.size() == 4 || order == CsvDateOrder::Ymd) {
        if (!YearDigits(t[0]) || !DayDigits(t[1]) || !DayDigits(t[2])) {
            return std::nullopt;
        }
        return Date(FullYear(t[0].text, thisYear), Number(t[1].text), Number(t[2].text));
    }
    if (!DayDigits(t[0]) || !DayDigits(t[1]) || !YearDigits(t[2])) {
        return std::nullopt;
    }
    // Example: for "03/04/2019", Dmy takes the day from the first number and the month from the
    // second, giving 3 April; Mdy gives 4 March.
    const bool dayFirst = order == CsvDateOrder::Dmy;
    return Date(FullYear(t[2].text, thisYear), Number(t[dayFirst ? 1U : 0U].text),
                Number(t[dayFirst ? 0U : 1U].text));
}

}  // namespace

// A name that begins several entries counts only when they all name one month: "sept" gives 9 and
// "jui" gives 0, as it begins both "juin" and "juillet"; "ju" is shorter than kShortestPrefix and
// gives 0.
int MonthNamed(std::string_view name) {
    std::string folded;
    utf8::AppendCaseFolded(folded, name);
    int prefixMonth = 0;
    bool several = false;
    for (const MonthName& m : kMonthNames) {
        if (m.name == folded) {
            return m.month;
        }
        if (folded.size() >= kShortestPrefix && m.name.starts_with(folded)) {
            several = several || (prefixMonth != 0 && prefixMonth != m.month);
            prefixMonth = m.month;
        }
    }
    return several ? 0 : prefixMonth;
}

std::optional<std::string> ParseCsvDate(std::string_view text, CsvDateOrder order, int thisYear) {
    // Example: "10-Nov-9" gives the tokens "10", "Nov" and "9"; the letter token sends them to
    // NamedDate, which makes them 10 November 2009.
    const auto tokens = Tokens(WithoutTime(TrimBlanks(text)));
    if (!tokens || tokens->empty()) {
        return std::nullopt;
    }
    for (const Token& t : *tokens) {
        if (!t.digits) {
            return NamedDate(*tokens, thisYear);
        }
    }
    return NumericDate(*tokens, order, thisYear);
}

}  // namespace qifimport

namespace qifimport {
namespace {

// WithoutCurrency takes off at most one sign, the first in this order that the text starts or ends
// with, and trims the blanks it leaves.
constexpr std::array<std::string_view, 4> kCurrencySigns = {"$", "\xC2\xA3", "\xE2\x82\xAC",
                                                            "\xC2\xA5"};
// TakeSign reads this as a leading minus, like "-".
constexpr std::string_view kMinusSign = "\xE2\x88\x92";
// GroupMarkAt reads this as a thousands mark.
constexpr std::string_view kRightQuote = "\xE2\x80\x99";
// As many significant digits as a double holds, as QIF amounts have.
constexpr std::size_t kMostDigits = 15;

std::string_view WithoutCurrency(std::string_view text) {
    for (const std::string_view sign : kCurrencySigns) {
        if (text.starts_with(sign)) {
            return TrimBlanks(text.substr(sign.size()));
        }
        if (text.ends_with(sign)) {
            return TrimBlanks(text.substr(0, text.size() - sign.size()));
        }
    }
    return text;
}

// Takes the sign off: "-", "+" or the minus sign before, "-" after, or
// parentheses around. False for two signs.
bool TakeSign(std::string_view& text, bool& negative) {
    // Examples: "(12,50)" and "12,50-" are negative with one sign; "(-12)" and "+12-" have two and
    // fail.
    negative = false;
    int signs = 0;
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        text = TrimBlanks(text.substr(1, text.size() - 2));
        negative = true;
        ++signs;
    }
    if (text.starts_with('-') || text.starts_with('+')) {
        negative = negative || text.front() == '-';
        text = TrimBlanks(text.substr(1));
        ++signs;
    } else if (text.starts_with(kMinusSign)) {
        negative = true;
        text = TrimBlanks(text.substr(kMinusSign.size()));
        ++signs;
    }
    if (text.ends_with('-')) {
        negative = true;
        text = TrimBlanks(text.substr(0, text.size() - 1));
        ++signs;
    }
    return signs <= 1;
}

// The length of a thousands mark at `pos` other than the decimal mark, 0
// for none.
std::size_t GroupMarkAt(std::string_view text, std::size_t pos, char decimalMark) {
    // ParseCsvAmount cuts the text at its first decimal mark before the whole part reaches here,
    // so the check on `decimalMark` is a guard; BlankAt's blanks may be longer than one byte.
    const char c = text[pos];
    if (c == decimalMark) {
        return 0;
    }
    if (c == '.' || c == ',' || c == '\'') {
        return 1;
    }
    if (text.substr(pos).starts_with(kRightQuote)) {
        return kRightQuote.size();
    }
    return BlankAt(text, pos);
}

// A fresh CsvAmount, so `amount` and `text` keep their defaults and `empty` stays false.
CsvAmount Failed(CsvAmountFault fault) {
    CsvAmount a;
    a.fault = fault;
    return a;
}

// The whole units, grouping marks taken out; a fault when they do not
// group threes.
CsvAmountFault WholeDigits(std::string_view part, char decimalMark, bool hasFraction,
                           std::string& digits) {
    // `groups` holds the number of digits between marks, "1.234.567" giving {1, 3, 3}; `mark`
    // keeps the first mark, so an amount that mixes "." and "'" fails.
    std::vector<std::size_t> groups{0};
    std::string_view mark;
    for (std::size_t pos = 0; pos < part.size();) {
        if (IsDigit(part[pos])) {
            digits += part[pos++];
            ++groups.back();
            continue;
        }
        const std::size_t n = GroupMarkAt(part, pos, decimalMark);
        if (n == 0) {
            return CsvAmountFault::NotANumber;
        }
        if (!mark.empty() && mark != part.substr(pos, n)) {
            return CsvAmountFault::ThousandsOutOfGroup;
        }
        mark = part.substr(pos, n);
        groups.push_back(0);
        pos += n;
    }
    // Without any mark, the number may have any count of digits.
    if (groups.size() == 1) {
        return CsvAmountFault::None;
    }
    // Example with a decimal comma: "12.34" gives {2, 2} and is not grouped; its one mark is the
    // point, there are two groups and no fraction, so it is WrongDecimalMark. "1.2.3" gives three
    // groups and is ThousandsOutOfGroup.
    bool grouped = groups.front() >= 1 && groups.front() <= 3;
    for (std::size_t i = 1; i < groups.size(); ++i) {
        grouped = grouped && groups[i] == 3;
    }
    if (grouped) {
        return CsvAmountFault::None;
    }
    // One lone "," in a point file, or "." in a comma file, that groups no
    // three digits is the other decimal mark ("319,9").
    const bool otherMark = mark == (decimalMark == '.' ? "," : ".");
    return otherMark && groups.size() == 2 && !hasFraction ? CsvAmountFault::WrongDecimalMark
                                                           : CsvAmountFault::ThousandsOutOfGroup;
}

}  // namespace

CsvAmount ParseCsvAmount(std::string_view text, char decimalMark) {
    std::string_view body = WithoutCurrency(TrimBlanks(text));
    CsvAmount result;
    if (body.empty()) {
        // An empty body with blank text is an empty cell; a cell that was only a currency sign
        // fails.
        result.empty = TrimBlanks(text).empty();
        return result.empty ? result : Failed(CsvAmountFault::NotANumber);
    }
    bool negative = false;
    // "-" alone leaves an empty body and fails here.
    if (!TakeSign(body, negative) || body.empty()) {
        return Failed(CsvAmountFault::NotANumber);
    }
    // Example: "1.234,56" read with ',' has the fraction "56" and the whole part "1.234", which
    // groups as {1, 3} and gives "1234.56"; read with '.', the fraction "234,56" holds a ',' and
    // the amount fails as WrongDecimalMark. A second decimal mark lands in the fraction and fails
    // the same way.
    const std::size_t mark = body.find(decimalMark);
    const char other = decimalMark == '.' ? ',' : '.';
    std::string_view fraction;
    if (mark != std::string_view::npos) {
        fraction = body.substr(mark + 1);
        for (const char c : fraction) {
            if (!IsDigit(c)) {
                return Failed(c == other || c == decimalMark ? CsvAmountFault::WrongDecimalMark
                                                             : CsvAmountFault::NotANumber);
            }
        }
    }
    std::string digits;
    const CsvAmountFault whole =
        WholeDigits(body.substr(0, mark), decimalMark, mark != std::string_view::npos, digits);
    if (whole != CsvAmountFault::None) {
        return Failed(whole);
    }
    // "," read with ',' has no digits on either side.
    if (digits.empty() && fraction.empty()) {
        return Failed(CsvAmountFault::NotANumber);
    }
    // Leading zeros are not significant: "0,000123" counts 3 digits, while decimals after the last
    // non-zero digit count as written.
    const std::size_t firstNonZero = (digits + std::string(fraction)).find_first_not_of('0');
    if (firstNonZero != std::string::npos &&
        digits.size() + fraction.size() - firstNonZero > kMostDigits) {
        return Failed(CsvAmountFault::NotANumber);
    }
    // A missing whole part becomes "0": ",5" gives "0.5".
    result.text = (negative ? "-" : "") + (digits.empty() ? std::string("0") : digits);
    if (!fraction.empty()) {
        result.text += '.';
        result.text += fraction;
    }
    // Amount::Parse makes the value from the normalized text; should it refuse the text, the cell
    // counts as NotANumber.
    const auto amount = Amount::Parse(result.text);
    if (!amount) {
        return Failed(CsvAmountFault::NotANumber);
    }
    result.amount = *amount;
    return result;
}

}  // namespace qifimport
