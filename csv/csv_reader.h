// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_profile.h"
#include "statement/statement.h"

namespace qifimport {

/// How many rows of a CSV file were not written, and why.
struct CsvSkipped {
    std::size_t pending = 0;       ///< matched a Pending skip rule
    std::size_t balance = 0;       ///< matched a Balance skip rule
    std::size_t notices = 0;       ///< amount 0: notices, holds, statements of account
    std::size_t other = 0;         ///< matched an Other skip rule
    std::size_t continuation = 0;  ///< merged into the transaction before them

    std::size_t total() const { return pending + balance + notices + other + continuation; }
};

/// Why a row contradicts its profile.
enum class CsvFault {
    None,                 ///< no row does
    BadDate,              ///< the date cell is no date in the profile's order
    BadAmount,            ///< the amount cell is no number
    ThousandsOutOfGroup,  ///< a thousands mark outside groups of three
    WrongDecimalMark,     ///< written with the other decimal mark
    BadDirection,         ///< the direction cell holds none of the profile's values
    BothOutAndIn,         ///< money out and money in both filled
    TooFewColumns,        ///< the row ends before a column the profile reads
    AmountTooLarge,       ///< the amounts do not fit a sum
};

/// What ReadCsv gives.
struct CsvRead {
    enum class Status {
        Read,               ///< `statement` holds the transactions
        NoRows,             ///< no transaction row: an empty file, a header only,
                            ///< or every row skipped
        Fault,              ///< a row contradicts the profile: `fault`, `faultLine`
        DateOrderQuestion,  ///< every date reads day first and month first, and
                            ///< the profile's order was a guess: ask, read again
        ProfileMismatch,    ///< the file's header is not the profile's
    } status = Status::NoRows;
    Statement statement;
    CsvSkipped skipped;
    /// From the balance column: the balance of the row with the latest
    /// booking date. Among several rows of that date, the file's order
    /// decides: the last of them when the file runs oldest first, the first
    /// when it runs newest first (its first date later than its last), so
    /// it is the balance after the day's last transaction either way.
    std::optional<Amount> closingBalance;
    /// The balance before the row with the earliest booking date (its
    /// balance less its amount), chosen among that date's rows the other way
    /// round: the first of them in a file that runs oldest first.
    std::optional<Amount> openingBalance;
    /// The line of the row at fault, from 1, and the row as the file has it.
    std::size_t faultLine = 0;
    std::string faultText;
    CsvFault fault = CsvFault::None;
    /// The 0-based column of the cell at fault.
    std::size_t faultColumn = 0;
    /// For the date question: the first few dates as the file writes them.
    std::vector<std::string> firstDates;
    /// The order the dates were read in.
    CsvDateOrder dateOrder = CsvDateOrder::Dmy;
    /// True when the bank's id column gave the FITIDs, false when they were
    /// made from the content.
    bool bankIds = false;
};

/// Reads a CSV file with a profile into a statement. `answer` is the
/// user's answer to a DateOrderQuestion; `thisYear` reads two-digit years
/// (0: the clock's year).
CsvRead ReadCsv(std::string_view bytes, const CsvProfile& profile,
                std::optional<CsvDateOrder> answer = std::nullopt, int thisYear = 0);

/// The reason of a fault, for the user: "the month is not 1 to 12"...,
/// made from the enums alone.
std::string CsvFaultReason(CsvFault fault);
/// A failed or questioned read, for the user: the status, the row's line,
/// the reason and the row.
std::string CsvFaultWords(const CsvRead& read);
/// What was skipped, for the review: "2 pending rows, 1 balance row"; empty
/// when nothing was.
std::string CsvSkippedWords(const CsvSkipped& skipped);
/// The date order, for the review: "day first (day/month/year)".
std::string CsvDateOrderWords(CsvDateOrder order);

}  // namespace qifimport
