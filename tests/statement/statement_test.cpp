// SPDX-License-Identifier: GPL-3.0-or-later
// The statement model's exact amounts and totals.
#include "statement/statement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qifimport {
namespace {

// Each case gives the text, whether Parse accepts it, and the expected MinorUnits and Text; Text
// keeps every written decimal but pads to two, so "5.1250" stays as written and ".5" shows "0.50".
TEST(Amount, ReadsPlainDecimalsExactly) {
    struct Case {
        std::string text;
        bool valid;
        std::string minor, shown;
    };
    // Eighteen digits is the most accepted, "-0.00" comes back unsigned, and a comma, a second
    // point, a lone sign or a trailing sign is refused.
    const Case cases[] = {
        {"-5", true, "-500", "-5.00"},
        {"-5.00", true, "-500", "-5.00"},
        {"+12.75", true, "1275", "12.75"},
        {"12.75", true, "1275", "12.75"},
        {"5.125", true, "512.5", "5.125"},
        {"5.1250", true, "512.5", "5.1250"},
        {"0.005", true, "0.5", "0.005"},
        {"-0.00", true, "0", "0.00"},
        {"0", true, "0", "0.00"},
        {".5", true, "50", "0.50"},
        {"1234.5", true, "123450", "1234.50"},
        {"999999999999999999", true, "99999999999999999900", "999999999999999999.00"},
        {"1000000000000000000", false, "", ""},  // 19 digits
        {"", false, "", ""},
        {"-", false, "", ""},
        {".", false, "", ""},
        {"1.2.3", false, "", ""},
        {"1,25", false, "", ""},
        {"--5", false, "", ""},
        {"5-", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto amount = Amount::Parse(c.text);
        ASSERT_EQ(amount.has_value(), c.valid) << c.text;
        if (amount) {
            EXPECT_EQ(amount->MinorUnits(), c.minor) << c.text;
            EXPECT_EQ(amount->Text(), c.shown) << c.text;
        }
    }
}

// 1.5 + -0.125 is summed at scale 3, 1500 - 125 = 1375, shown "1.375"; equality compares values,
// so 1.50 equals 1.5.
TEST(Amount, SumsAtTheLargerScaleAndRefusesWhatDoesNotFit) {
    const auto a = *Amount::Parse("1.5");
    const auto b = *Amount::Parse("-0.125");
    EXPECT_EQ(Add(a, b)->Text(), "1.375");
    EXPECT_TRUE(*Amount::Parse("1.50") == a);
    EXPECT_FALSE(*Amount::Parse("1.51") == a);
    // INT64_MAX at scale 0 cannot take one more unit, and adding 0.01 first needs INT64_MAX times
    // 100, so both sums are nullopt.
    const Amount huge{INT64_MAX, 0};
    EXPECT_FALSE(Add(huge, Amount{1, 0}).has_value());
    EXPECT_FALSE(Add(huge, Amount{1, 2}).has_value());  // no room to scale
}

// Only the amount is set; the text must parse, as the optional is dereferenced unchecked.
StatementTransaction With(const char* amount) {
    StatementTransaction t;
    t.amount = *Amount::Parse(amount);
    return t;
}

// in sums the positives (100.00 + 0.01), out the negatives (-45.50 + -4.5 = -50.00 at scale 2),
// net both.
TEST(Totals, SplitInAndOutOverTheKeptTransactions) {
    const std::vector<StatementTransaction> txs = {With("100.00"), With("-45.50"), With("-4.5"),
                                                   With("0.01")};
    const Totals all = SumOf(txs);
    EXPECT_EQ(all.in.Text(), "100.01");
    EXPECT_EQ(all.out.Text(), "-50.00");
    EXPECT_EQ(all.net.Text(), "50.01");
    EXPECT_EQ(all.count, 4u);
    // Keeping the second and fourth gives net 0.01 - 45.50 = -45.49.
    const Totals some = SumOf(txs, {false, true, false, true});
    EXPECT_EQ(some.in.Text(), "0.01");
    EXPECT_EQ(some.out.Text(), "-45.50");
    EXPECT_EQ(some.net.Text(), "-45.49");
    EXPECT_EQ(some.count, 2u);
    // A keep list shorter than the transactions keeps none past its end.
    EXPECT_EQ(SumOf(txs, {true}).count, 1u);
}

// The bank's opening balance and every transaction, not only the kept ones.
TEST(Totals, ImplyTheClosingBalanceFromTheOpeningOne) {
    Statement s;
    s.transactions = {With("100.00"), With("-45.50")};
    EXPECT_FALSE(ImpliedClosingBalance(s).has_value());
    s.openingBalance = *Amount::Parse("-10.5");
    // -10.5 + 100.00 - 45.50 = 44.00.
    EXPECT_EQ(ImpliedClosingBalance(s)->Text(), "44.00");
    StatementTransaction huge;
    huge.amount = Amount{INT64_MAX, 2};
    s.transactions.push_back(huge);
    EXPECT_FALSE(ImpliedClosingBalance(s).has_value());  // the sum no longer fits
}

TEST(Totals, OneHundredThousandAmountsSumToTheCent) {
    // 0.01 + 0.02 + ... in a double drifts; the exact sum must not.
    std::vector<StatementTransaction> txs;
    std::int64_t cents = 0;
    for (int i = 1; i <= 100000; ++i) {
        // Odd i adds and even i subtracts i % 9973 hundredths, so every value stays below 100.00
        // and both signs occur.
        const int value = (i % 2 == 0 ? -1 : 1) * (i % 9973);
        cents += value;
        StatementTransaction t;
        t.amount = Amount{value, 2};
        txs.push_back(t);
    }
    const Totals totals = SumOf(txs);
    // in plus out must also rebuild the net to the cent.
    EXPECT_TRUE(totals.exact);
    EXPECT_EQ(totals.net.units, cents);
    EXPECT_EQ(totals.net.scale, 2);
    EXPECT_EQ(Add(totals.in, totals.out)->units, cents);
}

}  // namespace
}  // namespace qifimport
