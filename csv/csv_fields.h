// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "statement/statement.h"

namespace qifimport {

/// How a bank writes the day, month and year of its dates.
enum class CsvDateOrder {
    Dmy,  ///< day, month, year: 03/04/2019 is 3 April
    Mdy,  ///< month, day, year: 03/04/2019 is 4 March
    Ymd,  ///< year, month, day: 2019-04-03
};

/// Reads a CSV date cell as a calendar date and gives it as yyyymmdd;
/// nullopt when it is none.
///
/// Three numbers separated by "/", ".", "-" or blanks, in `order`; a first
/// number of four digits makes the date year-first whatever the order.
/// Eight digits alone are yyyymmdd. A month may be given by its name or
/// short name, in English, German, Dutch, French, Spanish or Czech, in
/// any case ("10-Nov-9", "3 März 2020", "5 janv. 2021", "12. června
/// 2020"): then the other two numbers are day and year, year first when the
/// first of them has four digits. A time after the date ("2018-02-25
/// 12:34:56 +0000") is ignored. A year of one or two digits is 2000 plus
/// it, unless that is more than a year after `thisYear`: then 1900 plus it
/// (in 2026, "27" is 2027 and "28" is 1928).
std::optional<std::string> ParseCsvDate(std::string_view text, CsvDateOrder order, int thisYear);

/// The month (1 to 12) a name or short name stands for, as ParseCsvDate
/// reads them; 0 for no month or a short name that fits two.
int MonthNamed(std::string_view name);

/// Why an amount cell does not read as an amount.
enum class CsvAmountFault {
    None,                 ///< it reads
    NotANumber,           ///< letters, two signs, no digits, too many digits
    ThousandsOutOfGroup,  ///< a thousands mark not between groups of three digits
    WrongDecimalMark,     ///< the other decimal mark ("1.234,5" read with ".")
};

/// An amount cell read with its decimal mark.
struct CsvAmount {
    /// The value; zero for an empty cell.
    Amount amount;
    /// The value as a QIF amount line would give it: optional "-", digits,
    /// "." and the decimals as written ("-1234.5"); empty for an empty cell.
    std::string text;
    /// Why it does not read; `amount` and `text` are then empty.
    CsvAmountFault fault = CsvAmountFault::None;
    /// True for a cell of blanks.
    bool empty = false;
};

/// Reads an amount cell with `decimalMark` ('.' or ','). Blanks around it,
/// a currency sign ($ £ € ¥) before or after, a sign before ("-", "+") or a
/// minus after ("12,50-"), or parentheses around it for a negative amount
/// are allowed. Thousands may be grouped by ".", ",", "'", ’, a blank or a
/// no-break or narrow no-break space, as long as it is not the decimal
/// mark, one kind in one amount, and only between groups of three digits
/// after a first group of one to three ("1.000" and "-3.000" with a
/// decimal comma are thousands; "11'373.94", "59 258,71"). At most 15
/// significant digits.
CsvAmount ParseCsvAmount(std::string_view text, char decimalMark);

}  // namespace qifimport
