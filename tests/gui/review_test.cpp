// SPDX-License-Identifier: GPL-3.0-or-later
// The review window: ticks, totals, keys, the closing balance and the
// setting it remembers.
#include "app/frm_review.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/gui/gui_support.h"

namespace qifimport {
namespace {

// Builds a one-day statement of three transactions, -5.00, 100 and -2.50, in that order. The parse
// result is dereferenced unchecked, so each literal must be a valid amount. The same text is also
// kept as the transaction's own amount.
Statement ThreeTransactions() {
    Statement statement;
    const char* amounts[] = {"-5.00", "100", "-2.50"};
    for (const char* amount : amounts) {
        StatementTransaction t;
        t.amount = *Amount::Parse(amount);
        t.tx.set_sAmount(amount);
        t.tx.set_sDate("20240601");
        statement.transactions.push_back(t);
    }
    statement.startDate = statement.endDate = "20240601";
    return statement;
}

// The statement lives in the fixture so that input can point at it, and a test's windows share one
// settings store. Marks line up with the transactions by index.
struct Review : ::testing::Test {
    Statement statement = ThreeTransactions();
    testing::MemorySettings settings;
    ReviewInput input;
    void SetUp() override {
        input.statement = &statement;
        input.account.AcctName = "Cheque";
        input.marks = {{ReviewMarkKind::HandedOff, "handed off"},
                       {},
                       {ReviewMarkKind::LooksLike, "looks like"}};
    }
};

TEST_F(Review, TicksKeysAndTotals) {
    frmReview window(nullptr, input, settings);
    window.show();
    // A row handed off before starts unticked, a look-alike ticked.
    EXPECT_EQ(window.result().keep, (std::vector<bool>{false, true, true}));
    // Only ticked rows count. Rows 1 and 2 give 100 in and 2.50 out, and row 0's 5.00 stays out.
    EXPECT_NE(window.Money->text().indexOf("To write: 2 ticked"), -1)
        << window.Money->text().toStdString();
    EXPECT_NE(window.Money->text().indexOf("Money in: 100.00"), -1)
        << window.Money->text().toStdString();
    EXPECT_NE(window.Money->text().indexOf("Money out: 2.50"), -1)
        << window.Money->text().toStdString();
    // Space ticks the selected row; again unticks it.
    window.Transactions->selectRow(0);
    QTest::keyClick(window.Transactions, Qt::Key_Space);
    EXPECT_EQ(window.result().keep, (std::vector<bool>{true, true, true}));
    // Ticking row 0 adds its 5.00 to the 2.50 already going out.
    EXPECT_NE(window.Money->text().indexOf("Money out: 7.50"), -1)
        << window.Money->text().toStdString();
    QTest::keyClick(window.Transactions, Qt::Key_Space);
    EXPECT_EQ(window.result().keep, (std::vector<bool>{false, true, true}));
    // Nothing ticked: Import cannot be pressed, and the window says why.
    window.Transactions->selectAll();
    // The whole selection starts with two of three rows ticked, and two presses on it are expected
    // to leave every row unticked.
    QTest::keyClick(window.Transactions, Qt::Key_Space);
    QTest::keyClick(window.Transactions, Qt::Key_Space);
    EXPECT_EQ(window.result().keep, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(window.Import->isEnabled());
    EXPECT_FALSE(window.Nothing->isHidden());
    EXPECT_FALSE(window.result().import);
}

// Each window has its own block, so the first is destroyed before the second is made from the same
// input. Enter reports an import with the starting ticks, and Escape closes the window without
// one.
TEST_F(Review, EnterImportsAndEscapeGoesBack) {
    {
        frmReview window(nullptr, input, settings);
        window.show();
        QTest::keyClick(window.Transactions, Qt::Key_Return);
        EXPECT_TRUE(window.result().import);
        EXPECT_EQ(window.result().keep, (std::vector<bool>{false, true, true}));
    }
    {
        frmReview window(nullptr, input, settings);
        window.show();
        QTest::keyClick(window.Transactions, Qt::Key_Escape);
        EXPECT_FALSE(window.result().import);
        EXPECT_FALSE(window.isVisible());
    }
}

// A blank field means no closing balance and still allows Import. Any other text must read as one
// amount, with comma or dot as the decimal mark and blanks trimmed; Text() gives two decimals, so
// 12 becomes 12.00.
TEST_F(Review, ClosingBalanceMustBeAnAmount) {
    const struct {
        const char* typed;
        bool importable;
        std::string balance;  // "" for none
    } cases[] = {
        {"", true, ""},
        {"1234.56", true, "1234.56"},
        {"-1,234.56", true, "-1234.56"},
        {"1.234,56", true, "1234.56"},
        {"  12 ", true, "12.00"},
        {"1,234", false, ""},  // a thousand, or one and a bit: not guessed
        {"lots", false, ""},
        {"1.2.3,4", false, ""},
    };
    for (const auto& c : cases) {
        frmReview window(nullptr, input, settings);
        // The window is never shown, so editing the text alone must update Import and the problem
        // label.
        window.ClosingBalance->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(window.Import->isEnabled(), c.importable) << c.typed;
        EXPECT_EQ(window.BalanceProblem->isHidden(), c.importable) << c.typed;
        const auto balance = window.result().closingBalance;
        EXPECT_EQ(balance ? balance->Text() : std::string(), c.balance) << c.typed;
    }
}

// A fresh MemorySettings starts with the box clear. After the first window is destroyed, the tick
// is found both by ReviewOnlyWhenNeeded and by a new window on the same settings.
TEST_F(Review, OnlyWhenNeededIsRememberedAndNeedsAttentionSaysWhen) {
    {
        frmReview window(nullptr, input, settings);
        EXPECT_FALSE(window.OnlyWhenNeeded->isChecked());
        window.OnlyWhenNeeded->setChecked(true);
    }
    EXPECT_TRUE(ReviewOnlyWhenNeeded(settings));
    frmReview again(nullptr, input, settings);
    EXPECT_TRUE(again.OnlyWhenNeeded->isChecked());

    // Each later step sets exactly one cause and clears it again, so each cause is shown to be
    // enough on its own.
    ReviewInput plain;
    plain.statement = &statement;
    EXPECT_FALSE(NeedsAttention(plain));
    plain.marks = {{}, {ReviewMarkKind::Swapped, "swapped"}, {}};
    EXPECT_TRUE(NeedsAttention(plain));
    plain.marks.clear();
    plain.ledgerProblem = "damaged";
    EXPECT_TRUE(NeedsAttention(plain));
    plain.ledgerProblem.clear();
    // plain points at the fixture's statement, so changes to its warnings and left-out counts
    // reach NeedsAttention.
    statement.warnings = {"the dates were read month first"};
    EXPECT_TRUE(NeedsAttention(plain));
    statement.warnings.clear();
    statement.leftOut.investmentRecords = 1;
    EXPECT_TRUE(NeedsAttention(plain));
}

// The bank's balance is compared with the one the transactions imply, in
// the account's sense: a card shows what is owed.
TEST(ReviewBalanceCheck, SaysWhetherTheBankAgrees) {
    // The transaction is -4.50. An opening 100 implies 95.50, which agrees. An opening 1090
    // implies 1,085.50, which is 990.00 above 95.50. For CREDIT both balances change sign and the
    // difference stays the same.
    Statement s;
    StatementTransaction t;
    t.amount = *Amount::Parse("-4.50");
    s.transactions = {t};
    CAcctInfo bank;
    CAcctInfo card;
    card.AcctType = "CREDIT";
    EXPECT_EQ(review::BalanceCheckText(s, bank), "");
    s.closingBalance = *Amount::Parse("95.50");
    EXPECT_EQ(review::BalanceCheckText(s, bank), "Closing balance 95.50, as the bank gives it");
    s.openingBalance = *Amount::Parse("100");
    EXPECT_EQ(review::BalanceCheckText(s, bank),
              "Closing balance 95.50, as the bank gives it: agrees with the transactions");
    s.openingBalance = *Amount::Parse("1090");
    EXPECT_EQ(review::BalanceCheckText(s, bank),
              "Closing balance 95.50, as the bank gives it: differs by 990.00 from the 1,085.50 "
              "the transactions imply");
    EXPECT_EQ(review::BalanceCheckText(s, card),
              "Closing balance -95.50, as the bank gives it: differs by 990.00 from the -1,085.50 "
              "the transactions imply");
}

// The fourth mark keeps its default kind. The expected kinds map DayMonthSwapped to Swapped and a
// default mark to None with an empty reason, in input order.
TEST(ReviewMarksOf, KeepsEachKindAndItsReasonInOrder) {
    std::vector<Mark> marks(4);
    marks[0].kind = MarkKind::HandedOff;
    marks[1].kind = MarkKind::LooksLike;
    marks[2].kind = MarkKind::DayMonthSwapped;
    for (auto& mark : marks) {
        mark.when = "2026-11-01";
        mark.statement = "jan.tsw";
    }
    const auto review = ReviewMarksOf(marks);
    const ReviewMarkKind kinds[] = {ReviewMarkKind::HandedOff, ReviewMarkKind::LooksLike,
                                    ReviewMarkKind::Swapped, ReviewMarkKind::None};
    ASSERT_EQ(review.size(), marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(review[i].kind, kinds[i]) << i;
        EXPECT_EQ(review[i].reason, marks[i].Reason()) << i;
    }
    EXPECT_EQ(review[3].reason, "");
}

}  // namespace
}  // namespace qifimport
