// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "conversion/conversion_report.h"
#include "conversion/csv_conversion.h"
#include "conversion/qif_fields.h"
#include "statement/fitid.h"
#include "statement/records.h"
#include "statement/statement.h"
#include "statement/statement_writer.h"

namespace qifimport {

class QifRecordReader;

/// How the dates of a QIF file are read.
enum class DateOrderSetting {
    DayFirst,    ///< day/month/year unless the file says "!Option:MDY"
    MonthFirst,  ///< month/day/year unless the file says "!Option:DMY"
    /// Day first; but a file without either option line is converted month
    /// first when it fails day first and converts completely month first,
    /// or when its dates all read both ways and come in order only month
    /// first. Dates that read both ways and come in order both ways (at
    /// least two of them differing) are read in the order whose period is
    /// at most a third of the other's; failing that, nothing is written
    /// (ConversionStatus::DateOrderQuestion, with both periods).
    FromFile,
    /// Day first; but where FromFile would read month first, or dates come
    /// in order both ways, nothing is written and the report asks
    /// (ConversionStatus::DateOrderQuestion).
    Ask,
};

/// How the decimal mark of a QIF file's amounts is told. Amounts with both
/// kinds of separator, or with one that is repeated or cannot group
/// thousands ("-45.00", "-10,00"), show it; one with a lone "," or "."
/// before exactly three digits ("1,250") reads both ways.
enum class DecimalMarkSetting {
    /// The file's amounts that show the mark decide it; a file whose
    /// amounts show both marks is not converted (ConversionStatus::NotQif,
    /// with the line of the first amount that disagrees), and where none
    /// shows it but some read both ways, nothing is written and the report
    /// asks (ConversionStatus::DecimalMarkQuestion).
    FromFile,
    /// A decimal point, or a decimal comma, as the user or an option said;
    /// a file whose amounts show the other mark is not converted.
    Point,
    Comma,
};

/// Reads one QIF file into a statement (statement/statement.h) and drives a
/// statement writer so that a TSW statement file comes out of it: create,
/// open, read, write, destroy. The file is read whole and record by record
/// (QifRecordReader says how), and nothing is written before it has been
/// read to its end, so the caller can show the statement first and write
/// only the transactions the user keeps. A statement holds the transactions
/// of one account of the file; a file with several asks which
/// (ConversionStatus::SeveralAccounts) unless one was chosen.
class CQIFFile {
  public:
    using WriterFactory = std::function<std::unique_ptr<StatementWriter>()>;

    /// `makeWriter` gives the writer of each conversion; a CTSWFile over
    /// libxml2 that shows no messages unless told otherwise. `ops` reads the
    /// QIF file (the system's calls unless a test makes one fail).
    explicit CQIFFile(WriterFactory makeWriter = {}, FileOps* ops = nullptr);
    ~CQIFFile();
    CQIFFile(const CQIFFile&) = delete;
    CQIFFile& operator=(const CQIFFile&) = delete;

    /// Opens the QIF file for reading; it stays open until this object goes.
    /// False for an empty path or a file that cannot be opened; the report
    /// then says why.
    bool OpenFile(const std::filesystem::path& sQIFFilePath);

    /// Converts the open file into the statement file for the account:
    /// ReadQIF, then WriteTSW with every transaction. True only when the
    /// statement file was saved whole; a failed conversion leaves what was at
    /// the statement path before, and never touches the QIF file. The report
    /// says how it went.
    bool ConvertQIFtoTSW(const std::filesystem::path& sTSWFilePath, const CAcctInfo& cAcctInf);

    /// Reads the open file for the account into statement(); nothing is
    /// written. True when the statement may be written (the report's status
    /// is then ConversionStatus::Read); otherwise the report says why not,
    /// or which question the caller must ask first.
    bool ReadQIF(const CAcctInfo& cAcctInf);
    /// The statement ReadQIF read last.
    const Statement& statement() const { return statement_; }
    /// Writes the statement ReadQIF read, with the transactions whose `keep`
    /// entry is true (all of them when `keep` is empty) and the closing
    /// balance when one is given (else 0.00). True only when the file was
    /// saved whole; the report says how it went.
    bool WriteTSW(const std::filesystem::path& sTSWFilePath, const CAcctInfo& cAcctInf,
                  const std::vector<bool>& keep = {},
                  const std::optional<Amount>& closingBalance = std::nullopt);

    const ConversionReport& Report() const { return report_; }
    /// Day first unless told otherwise.
    void SetDateOrder(DateOrderSetting setting) { dateOrder_ = setting; }
    /// From the file unless told otherwise.
    void SetDecimalMark(DecimalMarkSetting setting) { decimalMark_ = setting; }
    /// Without it, a file that ends inside a record (without a line end
    /// after its last line and without its "^") is not converted
    /// (ConversionStatus::CutShort); with it (the default) it is, and the
    /// report's cutShortWarning says so.
    void SetAcceptCutShort(bool accept) { acceptCutShort_ = accept; }
    /// What the statement may replace at its path; anything unless told
    /// otherwise.
    void SetOverwrite(const Overwrite& overwrite) { overwrite_ = overwrite; }
    /// The account of the file to convert (QifAccountSummary::id); without
    /// one, a file with transactions of several accounts is not converted.
    void SetQifAccount(std::optional<std::size_t> id) { qifAccount_ = id; }
    /// The account of the file to convert by its name in the file ("" for
    /// the transactions before any account record).
    void SetQifAccountName(std::optional<std::string> name) { qifAccountName_ = std::move(name); }
    /// With it, a file without a transaction to import is not converted
    /// (ConversionStatus::NoTransactions) instead of giving an empty
    /// statement.
    void SetRequireTransactions(bool require) { requireTransactions_ = require; }
    /// How the transactions get their FITIDs; from their content unless told
    /// otherwise.
    void SetFitidScheme(FitidScheme scheme) { fitidScheme_ = scheme; }
    /// A CSV file (IsCsvFile) is read through a profile: the saved one of
    /// its layout among these, unless SetCsvProfile named one.
    void SetCsvProfiles(std::vector<CsvProfile> profiles) { csv_.profiles = std::move(profiles); }
    /// The profile to read a CSV file with, whatever is saved; none to
    /// choose among the saved ones.
    void SetCsvProfile(std::optional<CsvProfile> profile) { csv_.profile = std::move(profile); }
    /// The order of a CSV file's dates when every one reads both ways and
    /// the profile's order was a guess; without it, the report asks
    /// (ConversionStatus::DateOrderQuestion, DateQuestion::EveryDateBothWays).
    void SetCsvDateOrder(std::optional<CsvDateOrder> order) { csv_.dateOrder = order; }

  private:
    // What one pass over the file found beside the report.
    struct Pass {
        ConversionReport report;
        Statement statement;
        bool sawDateOption = false;
        bool severalAccounts = false;
        // Not a line of QIF: no header, no record with a date, yet not empty.
        bool noQif = false;
        DecimalMarkEvidence marks;
    };
    // One pass over the file with the dates in one order and amounts read
    // with one decimal mark: the transactions of the account kept, with
    // their ids.
    Pass Read(std::string_view bytes, DateOrder order, DecimalMark mark) const;
    // What the pass found once the file is read: the accounts, the period,
    // the question about the dates, what a file without transactions held.
    void Summarise(const QifRecordReader& reader, const std::vector<std::size_t>& counts,
                   std::optional<std::size_t> kept, Pass& pass) const;
    // A reading with the dates in one order and one decimal mark, and why
    // it may not be written.
    Pass Attempt(std::string_view bytes, DateOrder order, DecimalMark mark,
                 const CAcctInfo& account) const;
    // The warnings of a statement read for the account.
    void Warn(const CAcctInfo& account, Pass& pass) const;
    // Settles the decimal mark of a pass read with `mark` from what its
    // amounts showed: false when the pass must not be saved (its report
    // then says why) or must be read again with the mark the report names.
    bool SettleDecimalMark(const Pass& pass, DecimalMark mark, ConversionReport& report) const;
    // Why the pass's outcome must not be saved: a question, several
    // accounts, nothing to import; Converted when it may be.
    ConversionStatus Hold(const Pass& pass, DateOrder order) const;
    // Writes the transactions kept, from the writer's start to its save.
    ConversionReport Save(const std::filesystem::path& tsw, const CAcctInfo& account,
                          const std::vector<bool>& keep,
                          const std::optional<Amount>& closingBalance) const;
    // True when the file has no date option and reads whole month first.
    bool ReadsWholeMonthFirst(std::string_view bytes) const;
    Pass Convert(std::string_view bytes, const CAcctInfo& account) const;
    // A CSV file's reading through its profile.
    Pass ConvertCsvFile(std::string_view bytes) const;
    // Refuses a statement path that is the QIF file or a folder.
    bool StatementPathFits(const std::filesystem::path& tsw);
    void CloseFile();

    WriterFactory makeWriter_;
    FileOps& ops_;
    DateOrderSetting dateOrder_ = DateOrderSetting::DayFirst;
    DecimalMarkSetting decimalMark_ = DecimalMarkSetting::FromFile;
    bool acceptCutShort_ = true;
    Overwrite overwrite_;
    // The account chosen, by id or by name.
    bool Chosen(std::size_t id, const std::string& name) const;
    bool AnyChosen() const { return qifAccount_ || qifAccountName_; }

    std::optional<std::size_t> qifAccount_;
    std::optional<std::string> qifAccountName_;
    bool requireTransactions_ = false;
    FitidScheme fitidScheme_ = FitidScheme::Content;
    CsvRequest csv_;
    FileOps::Handle file_{};
    bool open_ = false;
    std::filesystem::path qifPath_;
    ConversionReport report_;
    Statement statement_;
    // The report of the reading statement_ came from.
    ConversionReport read_;
};

}  // namespace qifimport
