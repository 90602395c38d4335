// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include "app/review_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qifimport {

class SettingsStore;

/// The review of a statement before anything is written or handed off: the
/// account it goes to, what is written and what was left out and why, the
/// period and the money, the warnings, and every transaction with a tick
/// box and the mark of what this account was given before. Import takes the
/// ticked transactions; Back (Escape) writes nothing.
class frmReview : public QDialog {
    Q_OBJECT
  public:
    frmReview(QWidget* owner, const ReviewInput& input, SettingsStore& settings);

    /// What the user decided; import is false unless Import was pressed.
    ReviewResult result() const;

    QTableView* Transactions;
    QLabel* Summary;
    QLabel* Warnings;
    QLabel* Money;
    QLabel* Nothing;
    QLineEdit* ClosingBalance;
    QLabel* BalanceProblem;
    QCheckBox* OnlyWhenNeeded;
    QPushButton* Import;
    QPushButton* Back;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The money lines, the note when nothing is ticked, and whether Import
    // may be pressed, after a tick or the balance changed.
    void Update();
    QString SummaryText(const ReviewInput& input) const;
    // The parts of the window, made in this order.
    void MakeHeading(const ReviewInput& input);
    void MakeTable();
    void MakeControls();
    void LayOut();
    // How wide a column must be for `sample` in the table's font.
    int TextWidth(const char* sample) const;

    ReviewTableModel* model_;
    QLabel* balanceLabel_ = nullptr;
    const CAcctInfo account_;
    SettingsStore& settings_;
    bool imported_ = false;
};

/// The review as the dialog asks for it, so that tests can answer it
/// without a window.
class Review {
  public:
    virtual ~Review() = default;
    /// Shows the review owned by `owner` and gives what the user decided.
    virtual ReviewResult Show(QWidget* owner, const ReviewInput& input,
                              SettingsStore& settings) = 0;
};

/// The review in its window.
class WindowReview final : public Review {
  public:
    ReviewResult Show(QWidget* owner, const ReviewInput& input, SettingsStore& settings) override;
};

}  // namespace qifimport
