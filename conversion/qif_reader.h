#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/records.h"
#include "common/text_lines.h"
#include "conversion/qif_fields.h"

namespace qifimport {

/// The end of the file: every record has been read.
struct QifEnd {};

/// Why a QIF file cannot be converted, tied to the line that showed it.
struct QifError {
    std::size_t line = 0;
    std::string reason;
    /// The line as it may be shown (cut short, control characters escaped).
    std::string excerpt;
    /// The line is a date that is no date day first but is one month first.
    bool dateReadsMonthFirst = false;
};

/// What reading the next record gave: a transaction, the end, or an error.
using QifRead = std::variant<CQIFTx, QifEnd, QifError>;

/// Reads a QIF file record by record. A record ends at a "^" line, at a
/// header line ("!...") or at the end of the file; its lines are taken when
/// it ends, so a record that turns out to describe an account or a list
/// entry is skipped unread.
///
/// Sections: "!Type:" with a list type (Cat, Class, Memorized, Security,
/// Prices, Payee, Template, Budget, Tag) holds no transactions, and its
/// records are skipped up to the next header; any other "!Type:" holds
/// transactions. After "!Account", a record with no "T" or "U" line holding
/// an amount describes an account and is skipped; any other is a
/// transaction. "!Option:" and "!Clear:" lines end a list section and keep
/// an account section; "!Option:MDY" and "!Option:DMY" set the date order
/// from there on.
class QifRecordReader {
  public:
    QifRecordReader(std::string_view bytes, DateOrder order);

    /// The next transaction (a record with a date and an amount), the end
    /// of the file, or the error of the first line that is not valid QIF.
    QifRead Next();

    /// Records of transaction sections dropped for lack of a date or an amount.
    std::size_t droppedRecords() const { return dropped_; }
    /// The earliest and latest date read (yyyymmdd), "" before any. A dropped
    /// record's date counts too.
    const std::string& earliestDate() const { return earliest_; }
    const std::string& latestDate() const { return latest_; }
    /// True once an "!Option:MDY" or "!Option:DMY" line was read.
    bool sawDateOption() const { return sawDateOption_; }

  private:
    enum class Section { Transactions, List, Accounts };
    struct Line {
        char tag;
        std::string value;
        std::size_t number;
    };

    void Header(std::string_view header);
    // Takes the lines of the record that just ended; true when it gave a
    // transaction or an error.
    bool EndRecord(QifRead& result);
    bool DescribesAnAccount() const;
    void NoteDate(const std::string& date);

    TextLines lines_;
    DateOrder order_;
    Section section_ = Section::Transactions;
    std::vector<Line> record_;
    bool ended_ = false;
    std::size_t dropped_ = 0;
    std::string earliest_;
    std::string latest_;
    bool sawDateOption_ = false;
};

}  // namespace qifimport
