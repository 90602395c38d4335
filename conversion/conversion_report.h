// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "conversion/qif_fields.h"
#include "conversion/qif_reader.h"
#include "csv/csv_reader.h"

namespace qifimport {

/// How a conversion ended.
enum class ConversionStatus {
    NotRun,     ///< nothing was converted yet
    Converted,  ///< the statement file was written whole
    /// The file was read whole into a statement that may be written;
    /// nothing is written yet.
    Read,
    /// The QIF file could not be opened or read.
    QifUnreadable,
    /// Not a valid QIF file: a line says why, or the file as a whole.
    NotQif,
    /// The file holds transactions of several accounts, and none was chosen:
    /// `accounts` lists them. Nothing was written.
    SeveralAccounts,
    /// The account chosen is not among the file's accounts.
    AccountNotInFile,
    /// Nothing to import: no transaction of a bank or card account (where
    /// the caller asked for some, or the file holds investments only).
    /// Nothing was written.
    NoTransactions,
    /// The dates may be written month first and the caller wants to be
    /// asked: see `dateQuestion`. Nothing was written.
    DateOrderQuestion,
    /// Some amounts read both ways ("1,250": 1250 or 1.25) and no amount of
    /// the file shows its decimal mark: see `decimalMarkExamples`. The
    /// caller asks, or names the mark (CQIFFile::SetDecimalMark). Nothing
    /// was written.
    DecimalMarkQuestion,
    /// The file ends inside a record (see `cutShortWarning`) and the caller
    /// wants such a file refused. Nothing was written.
    CutShort,
    /// Another program wrote a file at the statement path meanwhile; it was
    /// kept, and the new statement was not written.
    StatementConflict,
    /// The statement file could not be written.
    StatementUnwritable,
    /// Memory ran out on the way.
    OutOfMemory,
    /// A CSV file that no saved profile reads, or that the profile asked for
    /// does not fit: `csvProfile` names the nearest, `csvLayoutChanged` says
    /// whether its bank changed the columns. Nothing was written; the caller
    /// makes a profile (the mapping window) or names one.
    CsvProfileNeeded,
    /// A row of the CSV file contradicts its profile (a 31 where the month
    /// goes, an amount with the other decimal mark): `failureLine`,
    /// `failureText`, `failureReason`. Nothing was written.
    CsvRowRefused,
};

/// One account of a QIF file that holds transactions.
struct QifAccountSummary {
    /// Which account of the file it is, for choosing it (CQIFFile::SetQifAccount).
    std::size_t id = 0;
    /// Its name in the file; empty for transactions before any account record.
    std::string name;
    std::string type;
    std::size_t transactions = 0;
    /// Its period (yyyymmdd).
    std::string startDate;
    std::string endDate;
    /// The "!Type:" its transactions came under ("Bank", "CCard", ...).
    std::string sectionType = {};
};

/// Why the dates may be month first.
enum class DateQuestion {
    None,
    /// A date is none read day first, and every date is one read month first.
    FailsDayFirst,
    /// Every date reads both ways, and only month first do they come in order.
    InOrderOnlyMonthFirst,
    /// Every date reads both ways, and in order either way: see the
    /// report's two periods.
    InOrderBothWays,
    /// Every date of a CSV file reads both ways, and its profile's order
    /// was a guess: see the report's two periods.
    EveryDateBothWays,
};

/// The earliest and the latest date of a reading (yyyymmdd).
struct DatePeriod {
    std::string start;
    std::string end;
    bool operator==(const DatePeriod&) const = default;
};

/// Where the decimal mark the amounts were read with came from.
enum class DecimalMarkSource {
    /// No amount reads differently with the other mark.
    NotNeeded,
    /// The file's own amounts show it ("-45.00", "-10,00").
    File,
    /// The caller named it (CQIFFile::SetDecimalMark): the user's answer or
    /// an option.
    Setting,
};

/// What one conversion did, as a value the windows and qif2tsw turn into words.
struct ConversionReport {
    ConversionStatus status = ConversionStatus::NotRun;
    /// Transactions written into the statement (read into it, before it is
    /// written).
    std::size_t transactionsWritten = 0;
    /// Complete records of a transaction section that lacked a date or an amount.
    std::size_t recordsWithoutDateOrAmount = 0;
    /// Investment records skipped: a bank or card statement cannot hold them.
    std::size_t investmentRecords = 0;
    /// The accounts of the file that hold transactions, in file order.
    std::vector<QifAccountSummary> accounts;
    /// The account converted (its id), when the file holds several.
    std::size_t account = 0;
    /// What the file held when it held no transactions, such as "only an
    /// account list"; empty otherwise.
    std::string contents;
    /// The file held investment records and nothing else that a record
    /// reader counts: no transactions, lists, accounts or broken records.
    bool onlyInvestmentRecords = false;
    /// The statement period: the earliest and latest date of the account's
    /// records (yyyymmdd or empty).
    std::string startDate;
    std::string endDate;
    /// Why the conversion failed (empty when it did not): the system's reason
    /// for a file that could not be read or written, the fault of the line
    /// for a file that is not valid QIF.
    std::string failureReason;
    /// The reason says what to do about it, so no general advice is added.
    bool reasonAdvises = false;
    /// The QIF line that made it fail (0 when no line did), and its text as
    /// it may be shown.
    std::size_t failureLine = 0;
    std::string failureText;
    /// The order the dates were read in.
    DateOrder dateOrder = DateOrder::DayFirst;
    /// The failing line is a date that is none in the order it was read in
    /// but one in the other order.
    bool failedDateReadsTheOtherWay = false;
    /// Moreover the file has no date option line and converts completely
    /// with its dates read month first.
    bool monthFirstWouldConvert = false;
    /// Whether (and why) the dates may rather be month first; with the
    /// first two dates of the file for the user to judge.
    DateQuestion dateQuestion = DateQuestion::None;
    std::vector<QifDateLine> firstDates;
    /// For DateQuestion::InOrderBothWays: the account's period with its
    /// dates read day first and read month first.
    DatePeriod dayFirstPeriod;
    DatePeriod monthFirstPeriod;
    /// The decimal mark the amounts were read with, and why.
    DecimalMark decimalMark = DecimalMark::Point;
    DecimalMarkSource decimalMarkSource = DecimalMarkSource::NotNeeded;
    /// For ConversionStatus::DecimalMarkQuestion: the first two amounts
    /// that read both ways, with both readings.
    std::vector<QifAmountLine> decimalMarkExamples;
    /// The warning for a file that may be cut short (it ends inside a
    /// record), in words for the user; empty otherwise.
    std::string cutShortWarning;
    /// The file at the statement path, once written: the caller can tell
    /// later whether the path still names it.
    FileIdentity statementFile;

    /// The bank file is a CSV export, not a QIF file.
    bool csv = false;
    /// CSV: the name of the profile that read the file; for
    /// CsvProfileNeeded the nearest saved one ("" for none).
    std::string csvProfile;
    /// CSV, for CsvProfileNeeded: the profile named has the file's header
    /// words but not its columns, or is the one asked for and does not fit.
    bool csvLayoutChanged = false;
    /// CSV: the rows left out, by reason.
    CsvSkipped csvSkipped;
    /// CSV: the FITIDs are the bank's own ids, not made from the content.
    bool csvBankIds = false;

    bool converted() const { return status == ConversionStatus::Converted; }
    /// Read whole, or written: the statement is there to show.
    bool readable() const {
        return status == ConversionStatus::Read || status == ConversionStatus::Converted;
    }
};

/// The words that tell the user why a conversion failed and what to do
/// about it; empty for a conversion that did not fail. The paths are shown
/// as they are given.
std::string FailureMessage(const ConversionReport& report, const std::string& qifPath,
                           const std::string& tswPath);

/// The decimal mark the amounts were read with, in a few words for a
/// review or a summary ("a decimal comma, as the file's amounts show").
std::string DecimalMarkWords(const ConversionReport& report);

/// The amounts of a DecimalMarkQuestion, one line each (after a line
/// break) with both readings.
std::string AmountsReadBothWays(const ConversionReport& report);

/// The number of days from one yyyymmdd date to a later one; 0 for a text
/// that is no such date.
long DaysBetween(const std::string& from, const std::string& to);

/// The name an account is shown by: its name, or "the file's first
/// account" for transactions before any account record.
std::string AccountLabel(const QifAccountSummary& account);

}  // namespace qifimport
