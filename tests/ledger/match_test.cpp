// SPDX-License-Identifier: GPL-3.0-or-later
// Marking what an account was already given: each kind of mark, the near
// misses that must not mark. bench/review_bench measures the pace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/ledger.h"

namespace qifimport {
namespace {

StatementTransaction Tx(const std::string& fitid, const std::string& date, const char* amount,
                        const std::string& payee) {
    StatementTransaction t;
    t.fitid = fitid;
    t.tx.set_sDate(date);
    t.tx.set_sPayee(payee);
    t.amount = *Amount::Parse(amount);
    return t;
}

LedgerEntry Given(const std::string& fitid, const std::string& date, const std::string& amount,
                  const std::string& payee, const std::string& when = "2026-12-09 10:15") {
    return {fitid, date, amount, payee, "jan.qif", when};
}

TEST(MatchStatement, MarksEachKindWithItsReasonAndNoNearMiss) {
    const std::vector<LedgerEntry> ledger = {
        Given("A1", "20260105", "-1250", "Corner Cafe"),
        Given("B1", "20260312", "4000", "Rent Ltd"), Given("C1", "20260113", "700", "Bakery"),
        Given("D1", "20261301", "900", "Deli"),  // only there to be missed
    };
    const struct {
        const char* what;
        StatementTransaction tx;
        MarkKind kind;
        std::string reason;
    } cases[] = {
        {"same transaction", Tx("A1", "20260105", "-12.50", "Corner Cafe"), MarkKind::HandedOff,
         "handed off to this account on 2026-12-09 (jan.qif)"},
        {"payee blanks and case differ", Tx("A1", "20260105", "-12.5", "  corner\xC2\xA0 CAFE "),
         MarkKind::HandedOff, "handed off to this account on 2026-12-09 (jan.qif)"},
        {"reworded payee", Tx("A2", "20260105", "-12.50", "CORNER CAFE LONDON"),
         MarkKind::LooksLike,
         "looks like one handed off on 2026-12-09: same date and amount, other text"},
        {"day and month the other way round", Tx("B2", "20261203", "40.00", "rent  ltd"),
         MarkKind::DayMonthSwapped,
         "the same amount and payee were handed off on 2026-12-09 with day and month the other "
         "way round"},
        // A number in order that repeats from one statement to the next.
        {"same FITID, another transaction", Tx("A1", "20260106", "-12.50", "Corner Cafe"),
         MarkKind::None, ""},
        {"one day off", Tx("A3", "20260104", "-12.50", "Corner Cafe"), MarkKind::None, ""},
        {"one cent off", Tx("A3", "20260105", "-12.51", "Corner Cafe"), MarkKind::None, ""},
        {"swapped, one cent off", Tx("B3", "20261203", "40.01", "Rent Ltd"), MarkKind::None, ""},
        {"swapped, other payee", Tx("B3", "20261203", "40.00", "Rent Co"), MarkKind::None, ""},
        {"month above 12 has no swap", Tx("C2", "20261301", "7.00", "Bakery"), MarkKind::None, ""},
        {"day above 12 has no swap", Tx("D2", "20260113", "9.00", "Deli"), MarkKind::None, ""},
    };
    for (const auto& c : cases) {
        Statement statement;
        statement.transactions = {c.tx};
        const auto marks = MatchStatement(ledger, statement);
        ASSERT_EQ(marks.size(), 1U) << c.what;
        EXPECT_EQ(marks[0].kind, c.kind) << c.what;
        EXPECT_EQ(marks[0].Reason(), c.reason) << c.what;
        // With nothing given, nothing is marked.
        EXPECT_EQ(MatchStatement({}, statement)[0].kind, MarkKind::None) << c.what;
    }
}

TEST(MatchStatement, AnEntryOfThisStatementMarksNoOtherTransaction) {
    // Two coffees on one day; the first was handed off before, the second is
    // new and must neither be unticked nor look like the first.
    const std::vector<LedgerEntry> ledger = {
        Given("K1", "20260105", "-300", "Coffee"),
        Given("K1", "20260105", "-300", "Coffee", "2026-12-10 08:00")};
    Statement statement;
    statement.transactions = {Tx("K1", "20260105", "-3.00", "Coffee"),
                              Tx("K2", "20260105", "-3.00", "Coffee")};
    const auto marks = MatchStatement(ledger, statement);
    EXPECT_EQ(marks[0].kind, MarkKind::HandedOff);
    EXPECT_EQ(marks[0].when, "2026-12-10");  // the newest hand-off
    EXPECT_EQ(marks[1].kind, MarkKind::None);
}

TEST(EntriesFor, TakesTheTransactionsHandedOff) {
    Statement statement;
    statement.transactions = {Tx("A", "20260105", "-12.50", "Cafe"),
                              Tx("B", "20260106", "3", std::string(300, 'p')),
                              Tx("C", "20260107", "1.005", "Shop")};
    const struct {
        std::vector<bool> handedOff;
        std::vector<std::string> fitids;
    } cases[] = {
        {{}, {"A", "B", "C"}},
        {{true, false, true}, {"A", "C"}},
        {{false, true}, {"B"}},  // a short list leaves the rest out
    };
    for (const auto& c : cases) {
        const auto entries = EntriesFor(statement, c.handedOff, "jan.qif", "2026-12-09 10:15");
        std::vector<std::string> fitids;
        for (const auto& e : entries) {
            fitids.push_back(e.fitid);
            EXPECT_EQ(e.statement, "jan.qif");
            EXPECT_EQ(e.handedOff, "2026-12-09 10:15");
        }
        EXPECT_EQ(fitids, c.fitids);
    }
    const auto all = EntriesFor(statement, {}, "jan.qif", "2026-12-09 10:15");
    EXPECT_EQ(all[0].amount, "-1250");
    EXPECT_EQ(all[0].date, "20260105");
    EXPECT_EQ(all[2].amount, "100.5");
    EXPECT_EQ(all[1].payee.size(), 255U);  // texts are kept bounded
    // What was given marks the same statement as handed off, a cut payee too.
    for (const auto& mark : MatchStatement(all, statement)) {
        EXPECT_EQ(mark.kind, MarkKind::HandedOff);
    }
}

TEST(HandedOffTime, IsLocalMinutes) {
    const std::string text = HandedOffTime(std::time(nullptr));
    ASSERT_EQ(text.size(), 16U);
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[10], ' ');
    EXPECT_EQ(text[13], ':');
}

}  // namespace
}  // namespace qifimport
