// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/review_model.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <limits>

#include "app/services.h"

namespace qifimport {

// Builds one review mark per ledger mark, in the same order, so index i of the result belongs to
// the same transaction as index i of `marks`; the reason text is taken from the mark whatever its
// kind.
std::vector<ReviewMark> ReviewMarksOf(const std::vector<Mark>& marks) {
    std::vector<ReviewMark> out;
    out.reserve(marks.size());
    for (const Mark& mark : marks) {
        // A ledger kind that no case below matches stays None, so the row is shown unmarked.
        ReviewMarkKind kind = ReviewMarkKind::None;
        switch (mark.kind) {
            case MarkKind::HandedOff:
                kind = ReviewMarkKind::HandedOff;
                break;
            case MarkKind::LooksLike:
                kind = ReviewMarkKind::LooksLike;
                break;
            case MarkKind::DayMonthSwapped:
                kind = ReviewMarkKind::Swapped;
                break;
            case MarkKind::None:
                break;
        }
        out.push_back({kind, mark.Reason()});
    }
    return out;
}

namespace {

// The setting is kept under this section and key as "1" or "0"; see ReviewOnlyWhenNeeded.
const QString kSection = QStringLiteral("Review");
const QString kOnlyWhenNeeded = QStringLiteral("OnlyWhenNeeded");

// Singular only for exactly one: Count(1, "row", "rows") gives "1 row", Count(2, ...) gives "2
// rows".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An empty view counts as all digits, so callers must reject empty parts themselves where that
// matters.
bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), IsDigit);
}

std::string Quoted(std::string_view typed) {
    return "\"" + std::string(typed) + "\"";
}

// The amount stays empty so the caller shows the problem instead of a balance; the message quotes
// the text as typed, not the cleaned body.
BalanceEntry NotAnAmount(std::string_view typed) {
    return {std::nullopt, Quoted(typed) +
                              " is not an amount. Type the balance as 1234.56, -1,234.56 or "
                              "1.234,56, or leave the box empty."};
}

// The digits of a whole part written with `group` between its groups: the
// first of one to three digits, the last of three, those between of two or
// three (as in 12,34,567). Empty when the grouping is wrong.
std::optional<std::string> Ungrouped(std::string_view whole, char group) {
    // With no grouping character the whole part is accepted only as plain digits, as in "1234".
    if (group == 0) {
        return AllDigits(whole) ? std::optional<std::string>(whole) : std::nullopt;
    }
    std::string digits;
    std::size_t start = 0;
    bool first = true;
    // Walks the groups left to right. For "12,34,567" with ',' the parts are "12" (first, one to
    // three digits), "34" (middle, two or three) and "567" (last, three), giving "1234567";
    // "1234,567" fails at its four-digit first part.
    while (true) {
        const std::size_t end = whole.find(group, start);
        const std::string_view part =
            whole.substr(start, end == std::string_view::npos ? whole.size() - start : end - start);
        const bool last = end == std::string_view::npos;
        // A part with no separator after it is both first and last; the first test wins, so a
        // single group of one to three digits passes. Longer ungrouped runs never reach here
        // because MarksOf leaves the group at '\0' for them.
        const bool sized = first  ? (part.size() >= 1 && part.size() <= 3)
                           : last ? part.size() == 3
                                  : (part.size() == 2 || part.size() == 3);
        if (!sized || !AllDigits(part)) {
            return std::nullopt;
        }
        digits += part;
        if (last) {
            return digits;
        }
        first = false;
        // Skips the one separator character, so two separators in a row give an empty part and
        // fail the size test.
        start = end + 1;
    }
}

// `amount` negated; nullopt for the one value that has no negative.
std::optional<Amount> Negated(Amount amount) {
    // The most negative 64-bit value has no positive counterpart, so negating it would overflow;
    // callers fall back to the unnegated amount or to a re-sum.
    if (amount.units == std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return Amount{-amount.units, amount.scale};
}

}  // namespace

// A marked row, any given warning or a ledger problem is enough. Otherwise a missing statement,
// statement warnings or any record left out also call for attention.
bool NeedsAttention(const ReviewInput& input) {
    const bool marked = std::any_of(input.marks.begin(), input.marks.end(),
                                    [](const auto& m) { return m.kind != ReviewMarkKind::None; });
    if (marked || !input.warnings.empty() || !input.ledgerProblem.empty()) {
        return true;
    }
    // Without a statement there is nothing sure to go on with.
    return input.statement == nullptr || !input.statement->warnings.empty() ||
           input.statement->leftOut.total() != 0;
}

// Only the stored text "1" turns the option on; a missing value reads as "" and so means the
// review is always shown.
bool ReviewOnlyWhenNeeded(SettingsStore& settings) {
    return settings.Read(kSection, kOnlyWhenNeeded) == QStringLiteral("1");
}

void SetReviewOnlyWhenNeeded(SettingsStore& settings, bool onlyWhenNeeded) {
    settings.Write(kSection, kOnlyWhenNeeded,
                   onlyWhenNeeded ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {

// The typed text with tabs and no-break spaces as blanks, trimmed.
std::string Blanked(std::string_view typed) {
    // Tabs become spaces and the two multi-byte sequences below each become one space, so "1
    // 234,56" typed with either spacing groups the same way.
    std::string text;
    // No-break spaces group thousands as a space does.
    for (std::size_t i = 0; i < typed.size(); ++i) {
        if (typed.substr(i, 2) == "\xC2\xA0" || typed.substr(i, 3) == "\xE2\x80\xAF") {
            text += ' ';
            // Adds one for the two-byte sequence or two for the three-byte one; the loop's own
            // increment then skips the last byte.
            i += typed[i] == '\xC2' ? 1U : 2U;
        } else {
            text += typed[i] == '\t' ? ' ' : typed[i];
        }
    }
    // Only leading and trailing spaces are cut; inner spaces stay for MarksOf to read as grouping.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The character that groups the digits of `body` and its decimal mark ('\0'
// for none), or why they cannot be told.
struct BalanceMarks {
    char group = '\0';
    char decimal = '\0';
    std::optional<BalanceEntry> problem;
};

BalanceMarks MarksOf(std::string_view body, std::string_view typed) {
    // Picks the marks by counting: a space means space grouping; both "." and "," mean the later
    // one is decimal; several of one kind mean grouping; a single one is decimal unless ambiguous.
    const auto dots = std::count(body.begin(), body.end(), '.');
    const auto commas = std::count(body.begin(), body.end(), ',');
    BalanceMarks marks;
    // With space grouping at most one "." or "," may follow, and it is the decimal mark: "1
    // 234,56" reads as 1234.56, "1 234.567,8" is refused.
    if (body.find(' ') != std::string_view::npos) {
        marks.group = ' ';
        if (dots + commas > 1) {
            marks.problem = NotAnAmount(typed);
        }
        marks.decimal = dots != 0 ? '.' : commas != 0 ? ',' : '\0';
    } else if (dots != 0 && commas != 0) {
        // For "1.234,56" the last "." is at 1 and the last "," at 5, so "," is decimal and "."
        // groups. A repeat of the decimal mark, as in "1,234.5,6", is caught by ReadBalance.
        marks.decimal = body.rfind('.') > body.rfind(',') ? '.' : ',';
        marks.group = marks.decimal == '.' ? ',' : '.';
    } else if (dots + commas > 1) {
        // Several marks of one kind, as in "1,234,567", can only be grouping; there is no decimal
        // part.
        marks.group = dots != 0 ? '.' : ',';
    } else if (dots + commas == 1) {
        marks.decimal = dots != 0 ? '.' : ',';
        // The ambiguity test below needs exactly three digits after the mark, one to three before
        // it and no leading zero: "1,234" is refused, while "0,123", "1234,567" and "1,23" are
        // read with the mark as decimal.
        const auto mark = body.find(marks.decimal);
        // "1,234" is a thousand and more with grouping, one and a bit without.
        if (body.size() - mark - 1 == 3 && mark >= 1 && mark <= 3 && body.front() != '0') {
            // The message offers both readings; for "1,234" it says it could be 1234 or 1.234 and
            // suggests typing "1,234.00".
            marks.problem = BalanceEntry{
                std::nullopt,
                Quoted(typed) + " could be read as " + std::string(body.substr(0, mark)) +
                    std::string(body.substr(mark + 1)) + " or as " +
                    std::string(body.substr(0, mark)) + "." + std::string(body.substr(mark + 1)) +
                    ". Type it with its cents, such as " + std::string(body) +
                    (marks.decimal == ',' ? ".00." : ",00.")};
        }
    }
    return marks;
}

// The amount `body` gives with those marks, negative when `negative`.
BalanceEntry ReadBalance(bool negative, std::string_view body, const BalanceMarks& marks,
                         std::string_view typed) {
    const char decimal = marks.decimal;
    // Only the first decimal mark splits whole from fraction; a second one makes the entry
    // invalid.
    const auto point = decimal == '\0' ? std::string_view::npos : body.find(decimal);
    if (point != std::string_view::npos &&
        body.find(decimal, point + 1) != std::string_view::npos) {
        return NotAnAmount(typed);
    }
    const std::string_view whole = body.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    // An empty whole part counts as zero, so ",50" reads as 0.50; an empty fraction after a mark
    // ("12.") is refused.
    const auto digits =
        whole.empty() ? std::optional<std::string>("0") : Ungrouped(whole, marks.group);
    if (!digits ||
        (point != std::string_view::npos && (fraction.empty() || !AllDigits(fraction)))) {
        return NotAnAmount(typed);
    }
    // The amount is rebuilt in a single canonical form, sign, digits and "." fraction, so
    // Amount::Parse never sees grouping or a "," decimal mark.
    const auto amount =
        Amount::Parse((negative ? "-" : "") + *digits +
                      (fraction.empty() ? std::string() : "." + std::string(fraction)));
    // Here the text has already passed every format test, so a parse failure is reported as too
    // many digits.
    if (!amount) {
        return {std::nullopt, Quoted(typed) + " has too many digits for an amount."};
    }
    return {amount, ""};
}

}  // namespace

BalanceEntry ParseBalance(std::string_view typed) {
    // An empty or blank box gives no amount and no problem, which is different from a refused
    // entry.
    const std::string text = Blanked(typed);
    if (text.empty()) {
        return {};
    }
    std::string_view body = text;
    // One leading sign is taken; a second, as in "--5", is left in the body and fails the
    // character test below.
    const bool negative = body.front() == '-';
    if (body.front() == '-' || body.front() == '+') {
        body.remove_prefix(1);
    }
    // Spaces pass this test only as grouping; MarksOf then decides where they may stand.
    if (body.empty() || body.find_first_not_of("0123456789., ") != std::string_view::npos) {
        return NotAnAmount(typed);
    }
    const BalanceMarks marks = MarksOf(body, typed);
    if (marks.problem) {
        return *marks.problem;
    }
    return ReadBalance(negative, body, marks, typed);
}

namespace review {

std::string GroupedAmount(const Amount& amount) {
    std::string text = amount.Text();
    // A leading minus is skipped so no comma goes between it and the digits.
    const std::size_t begin = text.front() == '-' ? 1 : 0;
    std::size_t end = text.find('.');
    if (end == std::string::npos) {
        end = text.size();
    }
    // Inserts commas from the decimal point leftwards: "-1234567.80" gets one at 5 and then at 2,
    // giving "-1,234,567.80"; "-123.45" stays as it is.
    while (end > begin + 3) {
        end -= 3;
        text.insert(end, 1, ',');
    }
    return text;
}

std::string DisplayDate(const std::string& date) {
    // Only an eight-digit string is split 4-2-2 with dashes; any other text, empty included, is
    // shown unchanged.
    if (date.size() != 8 || !AllDigits(date)) {
        return date;
    }
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

std::string LeftOutText(const LeftOut& leftOut) {
    std::vector<std::string> parts;
    if (leftOut.withoutDateOrAmount != 0) {
        parts.push_back(Count(leftOut.withoutDateOrAmount, "transaction", "transactions") +
                        " without a date or amount");
    }
    if (leftOut.investmentRecords != 0) {
        parts.push_back(
            Count(leftOut.investmentRecords, "investment record", "investment records"));
    }
    if (leftOut.otherAccounts != 0) {
        parts.push_back(Count(leftOut.otherAccounts, "transaction", "transactions") +
                        " of other accounts of the file");
    }
    if (leftOut.listRecords != 0) {
        parts.push_back(Count(leftOut.listRecords, "entry", "entries") +
                        " of lists and categories");
    }
    // Row reasons follow the record reasons in this fixed order, and each count of zero is left
    // out.
    const std::pair<std::size_t, const char*> rows[] = {
        {leftOut.pendingRows, " not booked yet"},
        {leftOut.balanceRows, " of balances"},
        {leftOut.noticeRows, " of amount 0"},
        {leftOut.skippedRows, " left out by the profile"},
    };
    for (const auto& [count, why] : rows) {
        if (count != 0) {
            parts.push_back(Count(count, "row", "rows") + why);
        }
    }
    if (parts.empty()) {
        return "none";
    }
    // The parts are joined with ", ", so "2 rows of balances, 1 row of amount 0" lists every
    // non-zero reason once.
    std::string text = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += ", " + parts[i];
    }
    return text;
}

bool IsCard(const CAcctInfo& account) {
    return account.AcctType == "CREDIT";
}

std::string AccountText(const CAcctInfo& account) {
    std::string text = account.AcctName + " (";
    // A type that is empty or "?" is left out of a bank account's text; a card shows no type at
    // all.
    text += IsCard(account) ? std::string("card account")
                            : "bank account" + (account.AcctType.empty() || account.AcctType == "?"
                                                    ? std::string()
                                                    : " " + account.AcctType);
    if (!account.AcctNum.empty()) {
        text += ", number " + account.AcctNum;
    }
    if (!account.CurDef.empty()) {
        text += ", " + account.CurDef;
    }
    return text + ")";
}

std::vector<MoneyLine> MoneyLines(const Totals& totals, const CAcctInfo& account) {
    // The currency code, when known, follows every amount after one space.
    const std::string currency = account.CurDef.empty() ? "" : " " + account.CurDef;
    const bool card = IsCard(account);
    std::vector<MoneyLine> lines(3);
    lines[0].label = card ? "Charges" : "Money in";
    lines[1].label = card ? "Payments and credits" : "Money out";
    lines[2].label = "Net";
    // If the sums overflowed, all three lines say so rather than show a partial figure.
    if (!totals.exact) {
        for (auto& line : lines) {
            line.value = "too large to add up exactly";
        }
        return lines;
    }
    // Money out is kept as a negative sum; people read it as the money that went.
    const std::string out = GroupedAmount(Negated(totals.out).value_or(totals.out)) + currency;
    const std::string in = GroupedAmount(totals.in) + currency;
    // For a bank account incoming money is positive and is shown as it is; the net keeps its sign.
    if (!card) {
        lines[0].value = in;
        lines[1].value = out;
        lines[2].value = GroupedAmount(totals.net) + currency;
        return lines;
    }
    // A card's negative amounts are charges: its net says which side won.
    std::string net = GroupedAmount(Negated(totals.net).value_or(totals.net)) + currency;
    // For a card with in 50.00 and out -80.00 the net is -30.00, shown as "30.00 more charged than
    // paid"; a net of +20.00 reads "20.00 more paid than charged", and zero gets no words.
    if (totals.net.negative()) {
        net += " more charged than paid";
    } else if (totals.net.units != 0) {
        net = GroupedAmount(totals.net) + currency + " more paid than charged";
    } else {
        net = GroupedAmount(totals.net) + currency;
    }
    // On a card the first line, Charges, shows the negated out sum, and Payments and credits shows
    // the in sum.
    lines[0].value = out;
    lines[1].value = in;
    lines[2].value = net;
    return lines;
}

std::string BalanceCheckText(const Statement& statement, const CAcctInfo& account) {
    // No closing balance in the file means no line at all.
    if (!statement.closingBalance) {
        return {};
    }
    // A card's balance is what is owed: shown as the account shows it.
    const auto shown = [&account](const Amount& amount) {
        // For a card the balance is negated; if that cannot be done, the raw ungrouped text is
        // shown instead.
        const std::optional<Amount> own = IsCard(account) ? Negated(amount) : amount;
        return own ? GroupedAmount(*own) : amount.Text();
    };
    std::string text =
        "Closing balance " + shown(*statement.closingBalance) + ", as the bank gives it";
    // The difference is closing minus implied, done as closing plus the negated implied; a missing
    // implied balance or an overflow at either step leaves only the first sentence.
    const std::optional<Amount> implied = ImpliedClosingBalance(statement);
    const std::optional<Amount> minus = implied ? Negated(*implied) : std::nullopt;
    const std::optional<Amount> difference =
        minus ? Add(*statement.closingBalance, *minus) : std::nullopt;
    if (!difference) {
        return text;
    }
    if (difference->units == 0) {
        return text + ": agrees with the transactions";
    }
    // The difference is shown without sign and in the file's own sense, not the card's: closing
    // 1234.56 against implied 1224.56 gives "differs by 10.00".
    const std::optional<Amount> size = difference->negative() ? Negated(*difference) : difference;
    return text + ": differs by " + (size ? GroupedAmount(*size) : difference->Text()) +
           " from the " + shown(*implied) + " the transactions imply";
}

}  // namespace review

ReviewTableModel::ReviewTableModel(const std::vector<StatementTransaction>& transactions,
                                   const std::vector<ReviewMark>& marks, QObject* parent)
    : QAbstractTableModel(parent),
      transactions_(transactions),
      marks_(marks),
      keep_(transactions.size(), true) {
    // Extra marks are cut and missing ones filled with None, so marks_[i] is valid for every row.
    marks_.resize(transactions.size());
    for (std::size_t i = 0; i < keep_.size(); ++i) {
        keep_[i] = marks_[i].kind != ReviewMarkKind::HandedOff;
    }
    // The starting totals count only the ticked rows, i.e. all rows that were not handed off.
    totals_ = SumOf(transactions_, keep_);
}

int ReviewTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // Clamped so a very long list cannot overflow Qt's int row count; data and setData check rows
    // against this value.
    return static_cast<int>(
        std::min<std::size_t>(transactions_.size(), std::numeric_limits<int>::max()));
}

int ReviewTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReviewTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const StatementTransaction& t = transactions_[row];
    const ReviewMark& mark = marks_[row];
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case Date:
                    return QString::fromStdString(review::DisplayDate(t.tx.sDate()));
                case Payee:
                    return QString::fromStdString(t.tx.sPayee());
                case Memo:
                    return QString::fromStdString(t.tx.sMemo());
                case Number:
                    return QString::fromStdString(t.tx.sNum());
                case AmountColumn:
                    return QString::fromStdString(review::GroupedAmount(t.amount));
                case Note:
                    return QString::fromStdString(mark.reason);
                default:
                    return {};
            }
        case Qt::CheckStateRole:
            if (index.column() == Date) {
                return keep_[row] ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == AmountColumn) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        case Qt::ToolTipRole: {
            QString tip;
            if (index.column() == Note || index.column() == Payee || index.column() == Memo) {
                tip = data(index, Qt::DisplayRole).toString();
            }
            if (t.line != 0) {
                tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) +
                       QStringLiteral("Line %1 of the bank file").arg(t.line);
            }
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::BackgroundRole:
            // A marked row stands out in any theme's table.
            if (mark.kind != ReviewMarkKind::None) {
                return QBrush(QColor(255, 236, 179));
            }
            return {};
        case Qt::ForegroundRole:
            // Text is set to black together with the fixed background, so a theme's light text
            // colour does not end up on that background.
            if (mark.kind != ReviewMarkKind::None) {
                return QBrush(QColor(Qt::black));
            }
            return {};
        default:
            return {};
    }
}

QVariant ReviewTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case Date:
            return QStringLiteral("Date");
        case Payee:
            return QStringLiteral("Payee");
        case Memo:
            return QStringLiteral("Memo");
        case Number:
            return QStringLiteral("Check no.");
        case AmountColumn:
            return QStringLiteral("Amount");
        case Note:
            return QStringLiteral("Note");
        default:
            return {};
    }
}

Qt::ItemFlags ReviewTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Date) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

bool ReviewTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != Date ||
        index.row() >= rowCount()) {
        return false;
    }
    // The tick is the check state of the Date column only. Signals fire only when the tick really
    // changed, but a valid request reports success either way.
    if (Change(static_cast<std::size_t>(index.row()), value.toInt() == Qt::Checked)) {
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit keepChanged();
    }
    return true;
}

void ReviewTableModel::SetKept(const std::vector<int>& rows, bool kept) {
    bool changed = false;
    for (const int row : rows) {
        // Rows outside the table are ignored; each changed cell gets its own dataChanged.
        if (row >= 0 && row < rowCount() && Change(static_cast<std::size_t>(row), kept)) {
            const QModelIndex cell = index(row, Date);
            emit dataChanged(cell, cell, {Qt::CheckStateRole});
            changed = true;
        }
    }
    // keepChanged fires once for the whole batch, and only if some row changed.
    if (changed) {
        emit keepChanged();
    }
}

bool ReviewTableModel::kept(int row) const {
    return row >= 0 && row < rowCount() && keep_[static_cast<std::size_t>(row)];
}

ReviewMarkKind ReviewTableModel::markOf(int row) const {
    return row >= 0 && row < rowCount() ? marks_[static_cast<std::size_t>(row)].kind
                                        : ReviewMarkKind::None;
}

bool ReviewTableModel::Change(std::size_t row, bool kept) {
    // Precondition: `row` is inside keep_; callers check it against rowCount.
    if (keep_[row] == kept) {
        return false;
    }
    keep_[row] = kept;
    // One row in or out moves the totals by its amount: no re-sum per tick.
    const Amount amount = transactions_[row].amount;
    // Ticking adds the amount and unticking subtracts it: unticking -20.00 gives a delta of
    // +20.00, so an out total of -100.00 becomes -80.00 and the net rises by 20.00.
    const auto delta = kept ? std::optional<Amount>(amount) : Negated(amount);
    // Which side the row's amount was counted on, whatever the tick.
    Amount& side = amount.negative() ? totals_.out : totals_.in;
    // Once the totals are inexact no step is done incrementally, so each change re-sums until the
    // sums fit again.
    const auto sum = delta && totals_.exact ? Add(side, *delta) : std::nullopt;
    const auto net = delta && totals_.exact ? Add(totals_.net, *delta) : std::nullopt;
    // Overflow, or an amount with no negative, falls back to a full re-sum, which also sets count
    // and exactness again.
    if (!sum || !net) {
        // Sums beyond what an amount holds: count them the long way.
        totals_ = SumOf(transactions_, keep_);
        return true;
    }
    side = *sum;
    totals_.net = *net;
    // The count moves by one only on the incremental path.
    totals_.count = kept ? totals_.count + 1 : totals_.count - 1;
    return true;
}

}  // namespace qifimport
