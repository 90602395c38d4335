// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>
#include <vector>

#include "common/text.h"
#include "csv/csv_reader.h"

namespace qifimport {
namespace {

// Singular only for exactly 1, so 0 reads "0 pending rows"; CsvSkippedWords never passes 0.
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string CsvFaultReason(CsvFault fault) {
    switch (fault) {
        case CsvFault::None:
            return "no fault";
        case CsvFault::BadDate:
            return "the date is no date in the profile's order";
        case CsvFault::BadAmount:
            return "the amount is no number";
        case CsvFault::ThousandsOutOfGroup:
            return "a thousands mark does not stand between groups of three digits";
        case CsvFault::WrongDecimalMark:
            return "the amount is written with the other decimal mark";
        case CsvFault::BadDirection:
            return "the direction is none of the profile's values for money out or in";
        case CsvFault::BothOutAndIn:
            return "both money out and money in are filled";
        case CsvFault::TooFewColumns:
            return "the row ends before a column the profile reads";
        case CsvFault::AmountTooLarge:
            return "the amounts are too large to add up";
    }
    // Reached only for a value outside the enumerators.
    return "no fault";
}

std::string CsvDateOrderWords(CsvDateOrder order) {
    switch (order) {
        case CsvDateOrder::Dmy:
            return "day first (day/month/year)";
        case CsvDateOrder::Mdy:
            return "month first (month/day/year)";
        case CsvDateOrder::Ymd:
            return "year first (year-month-day)";
    }
    return "day first (day/month/year)";
}

// Read, NoRows, ProfileMismatch and the date question return their own words; Fault leaves the
// switch and gets the line, the column, the reason and the row.
std::string CsvFaultWords(const CsvRead& read) {
    switch (read.status) {
        case CsvRead::Status::Read:
            return "the file was read";
        case CsvRead::Status::NoRows:
            return "the file holds no transactions";
        case CsvRead::Status::ProfileMismatch:
            return "the file's columns are not those of the profile (line " +
                   std::to_string(read.faultLine) + ")";
        case CsvRead::Status::DateOrderQuestion: {
            std::string dates;
            for (const std::string& d : read.firstDates) {
                // The separator goes only between dates, each cut by PrintableExcerpt to 20; an
                // empty list gives "()".
                dates += (dates.empty() ? "" : ", ") + PrintableExcerpt(d, 20);
            }
            return "every date reads both day first and month first (" + dates + ")";
        }
        case CsvRead::Status::Fault:
            break;
    }
    // faultColumn counts from 0, so it is shown plus 1: column 0 reads "column 1".
    return "line " + std::to_string(read.faultLine) + ", column " +
           std::to_string(read.faultColumn + 1) + ": " + CsvFaultReason(read.fault) + ": " +
           PrintableExcerpt(read.faultText);
}

// Parts come in a fixed order (pending, balance, amount 0, profile skips, continuation), and zero
// counts are left out: notices 1 and continuation 3 give "1 row of amount 0, 3 continuation rows
// merged".
std::string CsvSkippedWords(const CsvSkipped& skipped) {
    std::vector<std::string> parts;
    if (skipped.pending != 0) {
        parts.push_back(Count(skipped.pending, "pending row", "pending rows"));
    }
    if (skipped.balance != 0) {
        parts.push_back(Count(skipped.balance, "balance row", "balance rows"));
    }
    if (skipped.notices != 0) {
        parts.push_back(Count(skipped.notices, "row of amount 0", "rows of amount 0"));
    }
    if (skipped.other != 0) {
        parts.push_back(
            Count(skipped.other, "row skipped by the profile", "rows skipped by the profile"));
    }
    if (skipped.continuation != 0) {
        parts.push_back(
            Count(skipped.continuation, "continuation row merged", "continuation rows merged"));
    }
    std::string text;
    for (const std::string& part : parts) {
        // A comma goes only between parts, so all counts zero give an empty string.
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

}  // namespace qifimport
