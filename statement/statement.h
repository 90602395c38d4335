// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statement/records.h"

namespace qifimport {

/// An amount of money as an exact decimal: `units` of 10^-scale. No floating
/// point ever holds an amount, so sums of any number of them are exact.
struct Amount {
    std::int64_t units = 0;
    int scale = 0;

    /// Reads a plain decimal number: an optional sign, digits and at most one
    /// "." followed by digits ("-5", "+12.75", "1234.5"); nullopt for
    /// anything else, or more digits than 18.
    static std::optional<Amount> Parse(std::string_view text);

    /// The value in hundredths (minor units of a currency with cents), with
    /// any further decimals after a ".": "-500" for -5 and -5.00 alike,
    /// "512.5" for 5.125. The same value always gives the same text.
    std::string MinorUnits() const;
    /// The value with at least two decimals and "." as the mark: "-5.00".
    std::string Text() const;

    bool negative() const { return units < 0; }
    /// Exact sum; nullopt when it does not fit.
    friend std::optional<Amount> Add(Amount a, Amount b);
    friend bool operator==(const Amount& a, const Amount& b);
};

/// One transaction of a statement, as a reader gives it: the QIF fields,
/// its exact amount and its FITID, made when the file was read so that
/// leaving some transactions out never changes the ids of the others.
struct StatementTransaction {
    CQIFTx tx;
    Amount amount;
    std::string fitid;
    /// The line of the bank file where the transaction starts (0 if unknown).
    std::size_t line = 0;
};

/// Why a reader left records out of a statement.
struct LeftOut {
    std::size_t withoutDateOrAmount = 0;
    std::size_t investmentRecords = 0;
    /// Transactions of other accounts of the file.
    std::size_t otherAccounts = 0;
    /// Entries of lists and categories, account descriptions.
    std::size_t listRecords = 0;
    /// CSV rows not booked yet; a later download has them booked.
    std::size_t pendingRows = 0;
    /// CSV rows that give a balance or a turnover, not a transaction.
    std::size_t balanceRows = 0;
    /// CSV rows of amount 0: notices, holds, statements of account.
    std::size_t noticeRows = 0;
    /// CSV rows left out by other rules of the file's profile.
    std::size_t skippedRows = 0;

    std::size_t total() const {
        return withoutDateOrAmount + investmentRecords + otherAccounts + listRecords + pendingRows +
               balanceRows + noticeRows + skippedRows;
    }
};

/// The neutral statement model between a reader and the statement writer:
/// the transactions of one account, in the order the file has them, their
/// period, and what the reader had to decide on the way.
struct Statement {
    std::vector<StatementTransaction> transactions;
    /// The period: earliest and latest date (yyyymmdd), empty without any.
    std::string startDate;
    std::string endDate;
    LeftOut leftOut;
    /// Sentences about what the reader had to decide or doubts, for the
    /// review ("the dates were read month first", ...).
    std::vector<std::string> warnings;
    /// The account's balance as the bank file gives it, where it does (a
    /// CSV file's balance column): after the statement's last transaction,
    /// and before its first.
    std::optional<Amount> closingBalance;
    std::optional<Amount> openingBalance;
};

/// Money in, money out and their net over some transactions, exact.
struct Totals {
    Amount in;
    Amount out;  ///< as a negative amount or zero
    Amount net;
    std::size_t count = 0;
    /// False when a sum no longer fits (never with real statements).
    bool exact = true;
};

/// The totals of the transactions whose `keep` entry is true (all of them
/// when `keep` is empty).
Totals SumOf(const std::vector<StatementTransaction>& transactions,
             const std::vector<bool>& keep = {});

/// The closing balance the statement's transactions imply: its opening
/// balance and every transaction; nullopt without an opening balance or
/// when the sum does not fit.
std::optional<Amount> ImpliedClosingBalance(const Statement& statement);

}  // namespace qifimport
