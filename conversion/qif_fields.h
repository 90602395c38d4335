// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qifimport {

/// How a QIF file orders day and month in dates written with two short numbers.
enum class DateOrder { DayFirst, MonthFirst };

/// Reads the text of a QIF date line (without its "D") as a real calendar
/// date and gives it as yyyymmdd; nullopt when it is not one.
///
/// Accepted: day and month of one or two digits separated by "/", "." or
/// "-", then "/", ".", "-" or an apostrophe, then the year; blanks around
/// the numbers (spaces, tabs and the no-break, thin and narrow no-break
/// spaces) are ignored. After an apostrophe a one- or two-digit year is
/// 2000 plus that number; otherwise a two-digit year below 70 is 20xx and
/// from 70 on 19xx; a four-digit year stands as it is. Also read, whatever
/// the order: a four-digit year first with any of those separators, and
/// eight digits yyyymmdd.
std::optional<std::string> ParseQifDate(std::string_view text, DateOrder order);

/// The mark that separates the whole units of an amount from its fraction.
enum class DecimalMark { Point, Comma };

/// What an amount's own spelling (the text of a QIF amount line, without its
/// "T" or "U") says about the file's decimal mark: the mark that stands
/// last when both kinds do; the other kind when one kind comes more than
/// once (it groups thousands); the lone mark itself when it cannot group
/// thousands (not exactly three digits after it, or none, more than three
/// or a leading zero before it). Nullopt when it says nothing: no mark, or
/// one lone mark between one to three digits and exactly three ("1,250",
/// "-1.234"), or no amount at all.
std::optional<DecimalMark> DecimalMarkOf(std::string_view text);

/// Cleans the text of a QIF amount line (without its "T" or "U") and gives
/// it with "." as its decimal mark and no grouping ("1.234,56" gives
/// "1234.56"): blanks (spaces, tabs, and the no-break, thin and narrow
/// no-break spaces), apostrophes (' and ’, which group thousands) and the
/// currency signs $, £, € and ¥ go; a separator ("," or ".") that occurs
/// more than once, or stands before the other kind, is a thousands
/// separator and goes; with both kinds, the last one must come once and
/// after every one of the other kind. A lone separator is the decimal mark,
/// unless it may group thousands (as DecimalMarkOf tells) and `mark` is
/// the other kind: "1,250" is 1250 with a decimal point, 1.250 with a
/// decimal comma. What is left must be an
/// optional sign, digits (at most 15 significant ones, as many as a double
/// holds) and at most one decimal mark: nullopt otherwise. Empty stays empty.
std::optional<std::string> CleanQifAmount(std::string_view text,
                                          DecimalMark mark = DecimalMark::Point);

}  // namespace qifimport
