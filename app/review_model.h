// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the review window is given and gives back, and the pieces of it that
// need no window: the table of transactions with their ticks and totals,
// and the texts of its figures.

#include <QAbstractTableModel>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/ledger.h"
#include "statement/records.h"
#include "statement/statement.h"

namespace qifimport {

class SettingsStore;

/// Why a transaction is marked in the review.
enum class ReviewMarkKind {
    None,
    /// Handed off to this account before (same FITID): starts unticked.
    HandedOff,
    /// Same date and amount as one handed off before, other text.
    LooksLike,
    /// Same amount and payee as one handed off before, day and month swapped.
    Swapped,
};

/// A transaction's mark with its reason in the user's words.
struct ReviewMark {
    ReviewMarkKind kind = ReviewMarkKind::None;
    std::string reason;
};

/// The review's marks for the ledger's, one for one.
std::vector<ReviewMark> ReviewMarksOf(const std::vector<Mark>& marks);

/// Everything the review shows. It computes nothing about earlier imports
/// or the file: the caller gives the marks and warnings.
struct ReviewInput {
    CAcctInfo account;
    const Statement* statement = nullptr;
    /// One per transaction, or empty for none.
    std::vector<ReviewMark> marks;
    /// Shown with the statement's own warnings.
    std::vector<std::string> warnings;
    /// "" or why earlier imports could not be read.
    std::string ledgerProblem;
    /// The bank file, shown in the heading.
    std::string qifFile;
    /// The CSV profile that read it ("" for a QIF file).
    std::string csvProfile;
};

/// What the user decided: whether to import, which transactions (one entry
/// per transaction of the statement), and the closing balance if given.
struct ReviewResult {
    bool import = false;
    std::vector<bool> keep;
    std::optional<Amount> closingBalance;
};

/// True when the review has something the user must see: a mark, a warning,
/// a ledger problem, a record left out.
bool NeedsAttention(const ReviewInput& input);

/// Whether the user asked to see the review only when it needs attention
/// (the setting, read from SettingsStore).
bool ReviewOnlyWhenNeeded(SettingsStore& settings);
/// Remembers that choice.
void SetReviewOnlyWhenNeeded(SettingsStore& settings, bool onlyWhenNeeded);

/// What the closing balance box holds: nothing (no amount, no problem), an
/// amount, or a problem in words.
struct BalanceEntry {
    std::optional<Amount> amount;
    std::string problem;
};

/// Reads a typed balance: "1234.56", "-1,234.56", "1.234,56", "1 234,56"
/// forms. Where both "." and "," appear the later one is the decimal mark;
/// a lone mark before exactly three digits ("1,234") could be either and is
/// refused with a problem rather than guessed.
BalanceEntry ParseBalance(std::string_view typed);

namespace review {

/// An amount with its thousands grouped by ",": "-1,234,567.80".
std::string GroupedAmount(const Amount& amount);
/// A yyyymmdd date as yyyy-mm-dd; anything else as it is.
std::string DisplayDate(const std::string& date);
/// The records left out, by reason ("2 without a date or amount, 1
/// investment record"), or "none".
std::string LeftOutText(const LeftOut& leftOut);
/// The account as one line: name, kind, type, number and currency.
std::string AccountText(const CAcctInfo& account);
/// True for a credit-card account.
bool IsCard(const CAcctInfo& account);

/// The three money lines in the account's sense: label and value each.
struct MoneyLine {
    std::string label;
    std::string value;
};
std::vector<MoneyLine> MoneyLines(const Totals& totals, const CAcctInfo& account);

/// The bank file's closing balance beside the one its transactions imply
/// (its opening balance and every transaction), in the account's sense:
/// "Balance 1,234.56, as the bank gives it: agrees with the transactions" or
/// "... differs by 10.00 from the 1,224.56 they imply"; empty when the file
/// gives no balance.
std::string BalanceCheckText(const Statement& statement, const CAcctInfo& account);

}  // namespace review

/// The review's table: one row per transaction with its tick, kept totals
/// of the ticked rows adjusted by each change.
class ReviewTableModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { Date, Payee, Memo, Number, AmountColumn, Note, ColumnCount };

    /// `transactions` must outlive the model. A row whose mark is HandedOff
    /// starts unticked; `marks` shorter than the rows marks the rest None.
    ReviewTableModel(const std::vector<StatementTransaction>& transactions,
                     const std::vector<ReviewMark>& marks, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    /// Ticks or unticks the rows given.
    void SetKept(const std::vector<int>& rows, bool kept);
    bool kept(int row) const;
    const std::vector<bool>& keep() const { return keep_; }
    /// The totals of the ticked rows.
    const Totals& totals() const { return totals_; }
    ReviewMarkKind markOf(int row) const;

  signals:
    void keepChanged();

  private:
    // Adjusts the totals by one row changing its tick; false if nothing changed.
    bool Change(std::size_t row, bool kept);

    const std::vector<StatementTransaction>& transactions_;
    std::vector<ReviewMark> marks_;
    std::vector<bool> keep_;
    Totals totals_;
};

}  // namespace qifimport
