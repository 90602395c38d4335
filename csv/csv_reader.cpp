// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_reader.h"

#include <chrono>
#include <unordered_set>
#include <utility>

#include "common/text.h"
#include "csv/csv_detect.h"
#include "csv/csv_parser.h"
#include "csv/csv_text.h"
#include "statement/statement_layout.h"

namespace qifimport {
namespace {

// How many dates the date question shows.
constexpr std::size_t kQuestionDates = 5;
// OFX allows FITIDs of up to 255 characters.
constexpr std::size_t kLongestBankId = 255;

// This is the current year on the system clock's calendar. It is used when ReadCsv is given 0 for
// the year.
int ClockYear() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int>(std::chrono::year_month_day(today).year());
}

std::string_view Cell(const CsvRow& row, std::size_t column) {
    // A column past the row's end reads as an empty cell instead of failing; Transaction checks
    // its needed columns itself beforehand.
    return column < row.fields.size() ? TrimBlanks(row.fields[column]) : std::string_view();
}

bool Matches(const CsvSkipRule& rule, const CsvRow& row) {
    // Both sides are folded, so rule text may be stored in any case. A rule whose column is
    // missing from the row compares against an empty cell.
    const std::string cell = ComparableText(Cell(row, rule.column));
    const std::string text = ComparableText(rule.text);
    return rule.match == CsvMatch::Whole ? cell == text : cell.starts_with(text);
}

bool OneOf(std::string_view cell, const std::vector<std::string>& values) {
    // Every listed value is folded on each call, and the first equal one is enough, so duplicates
    // do no harm.
    const std::string folded = ComparableText(cell);
    for (const std::string& v : values) {
        if (ComparableText(v) == folded) {
            return true;
        }
    }
    return false;
}

// The columns whose cells a transaction needs.
std::vector<std::size_t> NeededColumns(const CsvProfile& p) {
    // The final return only serves values outside the three enumerators.
    switch (p.amountKind) {
        case CsvAmountKind::Signed:
            return {p.dateColumn, p.amountColumn};
        case CsvAmountKind::OutIn:
            return {p.dateColumn, p.outColumn, p.inColumn};
        case CsvAmountKind::WithDirection:
            return {p.dateColumn, p.amountColumn, p.directionColumn};
    }
    return {p.dateColumn};
}

// What a row of the data is.
enum class RowKind { Transaction, Continuation, Pending, Balance, Other };

RowKind KindOf(const CsvRow& row, const CsvProfile& p) {
    // Continuation is tested before the skip rules, so a row with empty date and amount cells
    // merges even when a rule would match it. Example: WithDirection with date 0, amount 2 and
    // direction 3; a row with cells 0 and 2 empty and "D" in cell 3 is a continuation.
    if (p.mergeContinuation) {
        // The direction cell may stay filled on a continuation row.
        bool empty = true;
        for (const std::size_t column : NeededColumns(p)) {
            const bool direction =
                p.amountKind == CsvAmountKind::WithDirection && column == p.directionColumn;
            empty = empty && (direction || Cell(row, column).empty());
        }
        if (empty) {
            return RowKind::Continuation;
        }
    }
    // The first matching rule decides the reason, so the order of skipRules matters when rules
    // overlap.
    for (const CsvSkipRule& rule : p.skipRules) {
        if (Matches(rule, row)) {
            return rule.reason == CsvSkipReason::Pending   ? RowKind::Pending
                   : rule.reason == CsvSkipReason::Balance ? RowKind::Balance
                                                           : RowKind::Other;
        }
    }
    return RowKind::Transaction;
}

CsvFault FaultOf(CsvAmountFault fault) {
    // NotANumber becomes BadAmount, and so does any value not listed.
    switch (fault) {
        case CsvAmountFault::None:
            return CsvFault::None;
        case CsvAmountFault::ThousandsOutOfGroup:
            return CsvFault::ThousandsOutOfGroup;
        case CsvAmountFault::WrongDecimalMark:
            return CsvFault::WrongDecimalMark;
        case CsvAmountFault::NotANumber:
            break;
    }
    return CsvFault::BadAmount;
}

// An amount made to point one way: out negative, in positive.
CsvAmount Pointed(CsvAmount a, bool out) {
    // The text's sign flips together with units, so the two stay in step, and a zero amount is
    // left alone. Example: out true, units 1250, text "12.50" gives -1250 and "-12.50"; out false
    // with "-12.50" gives "12.50".
    if (a.amount.negative() != out && a.amount.units != 0) {
        a.amount.units = -a.amount.units;
        a.text = a.text.starts_with('-') ? a.text.substr(1) : "-" + a.text;
    }
    return a;
}

CsvAmount Flipped(CsvAmount a) {
    // Pointing every nonzero amount the other way negates it; zero stays zero.
    const bool out = !a.amount.negative();
    return Pointed(std::move(a), out);
}

}  // namespace
}  // namespace qifimport

namespace qifimport {
namespace {

// The rows of the data: after the lines left out at the top, the header
// and before the rows left out at the bottom.
struct DataRows {
    // Rows' line numbers refer to this decoded text, and Reader keeps a view of it in text_, so it
    // must outlive the reading.
    std::string text;
    std::vector<CsvRow> rows;
    std::optional<CsvRow> header;
};

DataRows RowsOf(std::string_view bytes, const CsvProfile& p) {
    DataRows data;
    // skipTop counts lines of the decoded text, blank ones included, and the parse starts at that
    // line's first byte. When skipTop reaches past the last line, the parse sees empty text and
    // gives no rows.
    data.text = DecodeToUtf8(bytes, p.encoding);
    const std::vector<std::string_view> lines = TextLinesOf(data.text);
    std::size_t start = data.text.size();
    if (p.skipTop < lines.size()) {
        // The offset relies on TextLinesOf giving views into data.text itself.
        start = static_cast<std::size_t>(lines[p.skipTop].data() - data.text.data());
    }
    data.rows = ParseCsv(std::string_view(data.text).substr(start), p.delimiter);
    for (CsvRow& row : data.rows) {
        // Line numbers are shifted to count from the start of the whole text, which Fail needs to
        // find the row's line again.
        row.line += p.skipTop;
    }
    if (p.hasHeader && !data.rows.empty()) {
        data.header = std::move(data.rows.front());
        data.rows.erase(data.rows.begin());
    }
    // skipBottom is capped at the row count, so dropping 5 of 3 rows leaves none instead of
    // wrapping.
    data.rows.resize(data.rows.size() - std::min(p.skipBottom, data.rows.size()));
    return data;
}

// One transaction on its way, with what its FITID and balance need.
struct Pending {
    // bankId stays empty without an idColumn, and balance is set only when the balance cell has
    // text.
    StatementTransaction t;
    std::string bankId;
    std::optional<Amount> balance;
};

class Reader {
  public:
    // The profile is held by reference and must outlive the reader. Calls go SettleDateOrder, then
    // Read, then Finish; Finish alone returns whatever status was reached, such as the question.
    Reader(const CsvProfile& profile, int thisYear) : p_(profile), year_(thisYear) {}

    // The order to read the dates in, or the question.
    bool SettleDateOrder(const std::vector<CsvRow>& rows, std::optional<CsvDateOrder> answer);
    void Read(const DataRows& data);
    CsvRead Finish();

  private:
    bool Fail(const CsvRow& row, CsvFault fault, std::size_t column);
    std::optional<CsvAmount> AmountOf(const CsvRow& row);
    std::optional<CsvAmount> CellAmount(const CsvRow& row, std::size_t column);
    bool Transaction(const CsvRow& row);
    void Continue(const CsvRow& row);
    void Count(RowKind kind);
    void GiveFitids();
    void FindClosingBalance();

    const CsvProfile& p_;
    int year_;
    CsvRead read_;
    std::vector<Pending> kept_;
    // Read sets this view, and Fail uses it to copy the failing row's line.
    std::string_view text_;
    // Whether the row before was written, for its continuation rows.
    bool lastKept_ = false;
};

bool Reader::SettleDateOrder(const std::vector<CsvRow>& rows, std::optional<CsvDateOrder> answer) {
    // An answer from the caller wins over the profile and is always reported as a warning. An
    // order the user chose, or Ymd, needs no check.
    read_.dateOrder = answer.value_or(p_.dateOrder);
    if (answer) {
        read_.statement.warnings.push_back("the dates were read " + CsvDateOrderWords(*answer));
        return true;
    }
    if (!p_.dateOrderGuessed || p_.dateOrder == CsvDateOrder::Ymd) {
        return true;
    }
    // Whether the order changes any date, and whether every date reads
    // both ways.
    bool differ = false;
    bool bothWays = true;
    // Only transaction rows are looked at. One date that a single order accepts makes bothWays
    // false for the whole file.
    for (const CsvRow& row : rows) {
        if (KindOf(row, p_) != RowKind::Transaction) {
            continue;
        }
        const std::string_view cell = Cell(row, p_.dateColumn);
        const auto dmy = ParseCsvDate(cell, CsvDateOrder::Dmy, year_);
        const auto mdy = ParseCsvDate(cell, CsvDateOrder::Mdy, year_);
        differ = differ || dmy != mdy;
        bothWays = bothWays && dmy && mdy;
        if (read_.firstDates.size() < kQuestionDates) {
            read_.firstDates.emplace_back(cell);
        }
    }
    // The question is asked only when the order changes some date and no date settles it.
    // firstDates then holds up to five date cells to show.
    if (differ && bothWays) {
        read_.status = CsvRead::Status::DateOrderQuestion;
        return false;
    }
    // Without a question the sample is dropped. A warning names the order used, and only when it
    // changed some date.
    read_.firstDates.clear();
    if (differ) {
        read_.statement.warnings.push_back("the dates were read " +
                                           CsvDateOrderWords(p_.dateOrder));
    }
    return true;
}

bool Reader::Fail(const CsvRow& row, CsvFault fault, std::size_t column) {
    // This always returns false, so callers can return it directly. faultText is the row's line of
    // the decoded text, or empty when the line number lies past its end.
    read_.status = CsvRead::Status::Fault;
    read_.fault = fault;
    read_.faultLine = row.line;
    read_.faultColumn = column;
    const std::vector<std::string_view> lines = TextLinesOf(text_);
    read_.faultText = row.line - 1 < lines.size() ? std::string(lines[row.line - 1]) : "";
    return false;
}

std::optional<CsvAmount> Reader::CellAmount(const CsvRow& row, std::size_t column) {
    // Any parse fault ends the read with that fault, pointing at this column.
    CsvAmount a = ParseCsvAmount(Cell(row, column), p_.decimalMark);
    if (a.fault != CsvAmountFault::None) {
        Fail(row, FaultOf(a.fault), column);
        return std::nullopt;
    }
    return a;
}

}  // namespace
}  // namespace qifimport

namespace qifimport {
namespace {

std::optional<CsvAmount> Reader::AmountOf(const CsvRow& row) {
    // OutIn is handled by the code after both ifs, for any kind other than Signed and
    // WithDirection.
    if (p_.amountKind == CsvAmountKind::Signed) {
        return CellAmount(row, p_.amountColumn);
    }
    if (p_.amountKind == CsvAmountKind::WithDirection) {
        auto a = CellAmount(row, p_.amountColumn);
        if (!a) {
            return std::nullopt;
        }
        const std::string_view direction = Cell(row, p_.directionColumn);
        // Out values are tested first, so a value in both lists counts as out; a value in neither
        // list fails the row.
        const bool out = OneOf(direction, p_.outValues);
        if (!out && !OneOf(direction, p_.inValues)) {
            Fail(row, CsvFault::BadDirection, p_.directionColumn);
            return std::nullopt;
        }
        return Pointed(std::move(*a), out);
    }
    auto out = CellAmount(row, p_.outColumn);
    // The in cell is parsed only after the out cell succeeds, so an out-cell fault is the one
    // reported.
    auto in = out ? CellAmount(row, p_.inColumn) : std::nullopt;
    if (!out || !in) {
        return std::nullopt;
    }
    // One nonzero side sets the direction. When both sides are zero, a zero amount comes back, and
    // Transaction counts the row as a notice. Example: out "0" and in "7.00" give +7.00.
    const bool hasOut = out->amount.units != 0;
    if (hasOut && in->amount.units != 0) {
        Fail(row, CsvFault::BothOutAndIn, p_.inColumn);
        return std::nullopt;
    }
    return hasOut ? Pointed(std::move(*out), true) : Pointed(std::move(*in), false);
}

bool Reader::Transaction(const CsvRow& row) {
    // Checking the needed columns first makes a short row a TooFewColumns fault, rather than a bad
    // date or amount read from empty cells.
    for (const std::size_t column : NeededColumns(p_)) {
        if (column >= row.fields.size()) {
            return Fail(row, CsvFault::TooFewColumns, column);
        }
    }
    auto date = ParseCsvDate(Cell(row, p_.dateColumn), read_.dateOrder, year_);
    if (!date) {
        return Fail(row, CsvFault::BadDate, p_.dateColumn);
    }
    auto amount = AmountOf(row);
    if (!amount) {
        return false;
    }
    // The flip comes after pointing, so it reverses the final direction for every amount kind.
    if (p_.flipSign) {
        amount = Flipped(std::move(*amount));
    }
    // A zero amount keeps no transaction and is counted as a notice. It also clears lastKept_, so
    // its continuation rows are dropped too.
    lastKept_ = amount->amount.units != 0;
    if (!lastKept_) {
        ++read_.skipped.notices;
        return true;
    }
    Pending pending;
    // An empty balance cell gives no balance and no fault; a filled one must parse.
    if (p_.balanceColumn && !Cell(row, *p_.balanceColumn).empty()) {
        const auto balance = CellAmount(row, *p_.balanceColumn);
        if (!balance) {
            return false;
        }
        pending.balance = balance->amount;
    }
    StatementTransaction& t = pending.t;
    t.tx.set_sDate(std::move(*date));
    t.tx.set_sAmount(amount->text);
    t.amount = amount->amount;
    t.line = row.line;
    if (p_.payeeColumn) {
        t.tx.set_sPayee(std::string(Cell(row, *p_.payeeColumn)));
    }
    std::string memo;
    // Memo cells are joined in memoColumns order with one space; missing and empty cells are left
    // out.
    for (const std::size_t column : p_.memoColumns) {
        const std::string_view cell = Cell(row, column);
        if (!cell.empty()) {
            memo += (memo.empty() ? "" : " ") + std::string(cell);
        }
    }
    t.tx.set_sMemo(std::move(memo));
    if (p_.idColumn) {
        pending.bankId = Cell(row, *p_.idColumn);
    }
    kept_.push_back(std::move(pending));
    return true;
}

// A continuation row's cells go into the memo of the transaction before.
void Reader::Continue(const CsvRow& row) {
    // The row is counted even when dropped. Rows after a skipped or zero-amount row add nothing.
    // Every trimmed non-empty cell is appended, a filled direction cell included.
    ++read_.skipped.continuation;
    if (!lastKept_ || kept_.empty()) {
        return;
    }
    std::string memo = kept_.back().t.tx.sMemo();
    for (const std::string& field : row.fields) {
        const std::string_view cell = TrimBlanks(field);
        if (!cell.empty()) {
            memo += (memo.empty() ? "" : " ") + std::string(cell);
        }
    }
    kept_.back().t.tx.set_sMemo(std::move(memo));
}

void Reader::Count(RowKind kind) {
    // Any skipped row ends the run of continuations belonging to the transaction before it.
    lastKept_ = false;
    switch (kind) {
        case RowKind::Pending:
            ++read_.skipped.pending;
            break;
        case RowKind::Balance:
            ++read_.skipped.balance;
            break;
        default:
            ++read_.skipped.other;
            break;
    }
}

void Reader::Read(const DataRows& data) {
    text_ = data.text;
    // Reading stops at the first failing row, leaving status Fault; status Read is set only after
    // every row was handled.
    for (const CsvRow& row : data.rows) {
        const RowKind kind = KindOf(row, p_);
        if (kind == RowKind::Continuation) {
            Continue(row);
        } else if (kind != RowKind::Transaction) {
            Count(kind);
        } else if (!Transaction(row)) {
            return;
        }
    }
    read_.status = CsvRead::Status::Read;
}

}  // namespace
}  // namespace qifimport

namespace qifimport {
namespace {

// The bank's ids when every transaction has its own, else ids made from
// the content, as QIF transactions get them.
void Reader::GiveFitids() {
    // A single empty, too long or repeated id turns bank ids off for the whole file, and the &&
    // stops further inserts after it. seen holds views into kept_'s strings, which do not move
    // during the loop.
    bool bankIds = p_.idColumn.has_value();
    std::unordered_set<std::string_view> seen;
    for (const Pending& k : kept_) {
        bankIds = bankIds && !k.bankId.empty() && k.bankId.size() <= kLongestBankId &&
                  seen.insert(k.bankId).second;
    }
    // The warning is given only when the profile has an id column and there were transactions to
    // give ids to.
    if (p_.idColumn && !bankIds && !kept_.empty()) {
        read_.statement.warnings.emplace_back(
            "the bank's transaction ids repeat or are missing in this file, so the ids were "
            "made from the transactions' content");
    }
    read_.bankIds = bankIds;
    FitidMaker fitids;
    for (Pending& k : kept_) {
        k.t.fitid = bankIds ? k.bankId : TransactionFitid(k.t.tx, fitids);
    }
}

// The balance at the latest booking date: of that date's rows the last in
// a file that runs oldest first, the first in one that runs newest first.
void Reader::FindClosingBalance() {
    if (kept_.empty()) {
        return;
    }
    // The file's direction comes from its first and last kept dates, compared as strings; equal
    // dates count as oldest first.
    const bool newestFirst = kept_.front().t.tx.sDate() > kept_.back().t.tx.sDate();
    const Pending* closing = nullptr;
    for (const Pending& k : kept_) {
        if (!k.balance) {
            continue;
        }
        // A strictly later date always replaces the candidate; an equal date replaces it only in
        // an oldest-first file. So in an oldest-first file with two rows on the last day, the
        // second row's balance closes.
        const bool later = closing == nullptr || k.t.tx.sDate() > closing->t.tx.sDate();
        const bool sameDay = closing != nullptr && k.t.tx.sDate() == closing->t.tx.sDate();
        if (later || (sameDay && !newestFirst)) {
            closing = &k;
        }
    }
    if (closing != nullptr) {
        read_.closingBalance = closing->balance;
    }
    const Pending* opening = nullptr;
    for (const Pending& k : kept_) {
        if (!k.balance) {
            continue;
        }
        // This is the mirror of the closing search: the earliest date wins, and on ties a later
        // row wins only in a newest-first file, where it is that day's earliest booking.
        const bool earlier = opening == nullptr || k.t.tx.sDate() < opening->t.tx.sDate();
        const bool sameDay = opening != nullptr && k.t.tx.sDate() == opening->t.tx.sDate();
        if (earlier || (sameDay && newestFirst)) {
            opening = &k;
        }
    }
    if (opening != nullptr) {
        // The opening balance is the balance before the earliest row: its balance less its amount.
        // Example: a balance of 100.00 after an amount of -20.00 gives 120.00.
        read_.openingBalance =
            Add(*opening->balance, Amount{-opening->t.amount.units, opening->t.amount.scale});
    }
}

CsvRead Reader::Finish() {
    // A fault, a question or any other non-Read status is returned without building the statement.
    if (read_.status != CsvRead::Status::Read) {
        return std::move(read_);
    }
    Statement& s = read_.statement;
    // The total is checked for overflow before anything is built. Add gives no value on overflow,
    // and the fault names the line of the transaction where it happened, reported at amountColumn.
    std::optional<Amount> sum = Amount{};
    for (const Pending& k : kept_) {
        sum = sum ? Add(*sum, k.t.amount) : std::nullopt;
        if (!sum) {
            // A row with no fields that carries only the line is enough for Fail.
            Fail(CsvRow{{}, k.t.line}, CsvFault::AmountTooLarge, p_.amountColumn);
            return std::move(read_);
        }
    }
    GiveFitids();
    FindClosingBalance();
    for (Pending& k : kept_) {
        const std::string& date = k.t.tx.sDate();
        // The start and end dates are the smallest and largest date strings among the kept
        // transactions.
        if (s.startDate.empty() || date < s.startDate) {
            s.startDate = date;
        }
        if (s.endDate.empty() || date > s.endDate) {
            s.endDate = date;
        }
        s.transactions.push_back(std::move(k.t));
    }
    s.leftOut.pendingRows = read_.skipped.pending;
    s.leftOut.balanceRows = read_.skipped.balance;
    s.leftOut.noticeRows = read_.skipped.notices;
    s.leftOut.skippedRows = read_.skipped.other;
    // The status is NoRows when nothing was kept, even if rows were skipped and counted in
    // leftOut.
    if (s.transactions.empty()) {
        read_.status = CsvRead::Status::NoRows;
    }
    return std::move(read_);
}

}  // namespace

CsvRead ReadCsv(std::string_view bytes, const CsvProfile& profile,
                std::optional<CsvDateOrder> answer, int thisYear) {
    const DataRows data = RowsOf(bytes, profile);
    // A year of 0 means the clock's current year.
    Reader reader(profile, thisYear != 0 ? thisYear : ClockYear());
    // The header is checked only when the file has one and the profile recorded one. A mismatch
    // returns the header's line before any row is read.
    if (data.header && !profile.fingerprint.header.empty() &&
        HeaderFingerprint(data.header->fields, profile.delimiter) != profile.fingerprint.header) {
        CsvRead read;
        read.status = CsvRead::Status::ProfileMismatch;
        read.faultLine = data.header->line;
        return read;
    }
    // When a question is needed, Finish returns it as it stands, with firstDates filled, and no
    // row is read.
    if (!reader.SettleDateOrder(data.rows, answer)) {
        return reader.Finish();
    }
    reader.Read(data);
    return reader.Finish();
}

}  // namespace qifimport
