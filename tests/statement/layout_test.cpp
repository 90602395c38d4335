// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces the statement writer is made of: its layout, its texts, and
// the ids of its transactions.
#include "statement/statement_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statement/fitid.h"
#include "statement/statement_writer.h"

namespace qifimport {
namespace {

// The limit counts UTF-8 characters, not bytes, and never splits one: a limit of 2 on three
// two-byte characters plus "x" yields four bytes from the front and three from the back. A zero
// limit or an empty text yields an empty string, and a limit past the length returns the whole
// text.
TEST(StatementLayout, CharactersAreCountedNotBytes) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string first, last;
    };
    const std::string e = "\xC3\xA9";  // é, two bytes
    const Case cases[] = {
        {"abcdef", 3, "abc", "def"},
        {"abc", 3, "abc", "abc"},
        {"ab", 5, "ab", "ab"},
        {"abc", 0, "", ""},
        {e + e + e + "x", 2, e + e, e + "x"},
        {"x" + e, 1, "x", e},
        {"", 4, "", ""},
    };
    for (const auto& c : cases) {
        // The text and limit are streamed so a failing case in the loop can be told from the
        // others.
        EXPECT_EQ(FirstCharacters(c.text, c.limit), c.first) << c.text << " " << c.limit;
        EXPECT_EQ(LastCharacters(c.text, c.limit), c.last) << c.text << " " << c.limit;
    }
}

// StatementText with a scratch string must return a view of the input itself when nothing changes
// and a view elsewhere when the text had to be rewritten. The one-argument form must give the same
// text.
TEST(StatementLayout, TextIsCopiedOnlyWhenItMustChange) {
    struct Case {
        std::string text, statement;
        bool copied;
    };
    const Case cases[] = {
        {"Shop 12", "Shop 12", false},
        {"Caf\xC3\xA9", "Caf\xC3\xA9", true},  // beyond ASCII: composed, mapped
        {"a\tb", "a\tb", false},               // a tab stays
        {"a\x01"
         "b",
         "a b", true},  // a control character is a blank
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "L\xC3\xB3"
         "dz",
         true},  // Łódź
    };
    for (const auto& c : cases) {
        // A fresh scratch per case keeps one case's rewritten text from standing in for another's.
        std::string scratch;
        const std::string_view out = StatementText(c.text, scratch);
        EXPECT_EQ(out, c.statement) << c.text;
        // A view pointing at the input's own bytes means no copy was made; any other pointer
        // counts as a copy.
        EXPECT_EQ(out.data() != c.text.data(), c.copied) << c.text;
        EXPECT_EQ(StatementText(c.text), c.statement) << c.text;
    }
}

// The account type is matched case-sensitively: only the exact text "CREDIT" selects the
// credit-card message set, while a lowercase or empty type falls back to the bank statement path.
// Each derived path extends the statement path with BANKTRANLIST and then DTSTART or DTEND.
TEST(StatementLayout, PathsFollowTheAccountsKind) {
    const struct {
        const char* type;
        const char* statement;
    } cases[] = {
        {"CREDIT", "/OFX/CREDITCARDMSGSRSV1/CCSTMTTRNRS/CCSTMTRS"},
        {"credit", "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS"},
        {"", "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS"},
    };
    for (const auto& c : cases) {
        CAcctInfo account;
        account.AcctType = c.type;
        const StatementPaths& paths = PathsFor(account);
        EXPECT_EQ(paths.statement, c.statement) << c.type;
        EXPECT_EQ(paths.transactionList, std::string(c.statement) + "/BANKTRANLIST");
        EXPECT_EQ(paths.startDate, std::string(c.statement) + "/BANKTRANLIST/DTSTART");
        EXPECT_EQ(paths.endDate, std::string(c.statement) + "/BANKTRANLIST/DTEND");
        // The layout's own entries lie where the paths say.
        const StatementLayout layout = StandardInfoLayout(account, "20261208");
        // LayoutPaths yields one path per layout element under "/OFX", and the layout's fields are
        // indices into that list, cast for subscripting.
        const auto all = LayoutPaths(layout.elements, "/OFX");
        EXPECT_EQ(all[static_cast<std::size_t>(layout.statement)], paths.statement);
        EXPECT_EQ(all[static_cast<std::size_t>(layout.transactionList)], paths.transactionList);
        EXPECT_EQ(all[static_cast<std::size_t>(layout.startDate)], paths.startDate);
        EXPECT_EQ(all[static_cast<std::size_t>(layout.endDate)], paths.endDate);
    }
}

// The TRNTYPE text depends on both the amount's sign and the flag: -1.00 gives DEBIT with false
// but CREDIT with true, and 2.00 gives CREDIT with false but DEBIT with true. NAME takes the
// payee, else the memo when the payee is empty, else "Not Provided" when the payee is blank and
// the memo is empty, and it is cut to 32 characters.
TEST(StatementLayout, TransactionChildrenInTheirOrder) {
    const struct {
        const char* amount;
        const char* num;
        const char* payee;
        const char* memo;
        bool credit;
        std::vector<std::string> names;
        std::string type, name;
    } cases[] = {
        {"-1.00",
         "",
         "Shop",
         "",
         false,
         {"TRNTYPE", "DTPOSTED", "TRNAMT", "FITID", "NAME", "MEMO"},
         "DEBIT",
         "Shop"},
        {"-1.00",
         "1234567890123456",
         "",
         "memo",
         true,
         {"TRNTYPE", "DTPOSTED", "TRNAMT", "FITID", "CHECKNUM", "NAME", "MEMO"},
         "CREDIT",
         "memo"},
        {"2.00",
         "",
         " ",
         "",
         false,
         {"TRNTYPE", "DTPOSTED", "TRNAMT", "FITID", "NAME", "MEMO"},
         "CREDIT",
         "Not Provided"},
        {"2.00",
         "7",
         "A payee whose name runs past thirty-two characters",
         "",
         true,
         {"TRNTYPE", "DTPOSTED", "TRNAMT", "FITID", "CHECKNUM", "NAME", "MEMO"},
         "DEBIT",
         "A payee whose name runs past thi"},
    };
    for (const auto& c : cases) {
        CQIFTx tx;
        tx.set_sDate("20240601");
        tx.set_sAmount(c.amount);
        tx.set_sNum(c.num);
        tx.set_sPayee(c.payee);
        tx.set_sMemo(c.memo);
        FitidMaker fitids;
        TransactionElements elements;
        // Make fills the children from the transaction and the flag, drawing the FITID from the
        // maker passed in.
        elements.Make(tx, c.credit, fitids);
        std::vector<std::string> names;
        for (const auto& child : elements.children()) {
            names.emplace_back(child.name);
        }
        EXPECT_EQ(names, c.names) << c.payee;
        EXPECT_EQ(elements.children()[0].text, c.type) << c.payee;
        // In every expected list NAME sits just before MEMO, so it is found by position.
        EXPECT_EQ(elements.children()[names.size() - 2].text, c.name) << c.payee;
        // Only lists that carry CHECKNUM have seven entries. There it sits at index 4, and even
        // the sixteen-digit number must fit within kCheckNumLimit.
        if (names.size() == 7) {
            EXPECT_LE(elements.children()[4].text.size(), kCheckNumLimit);
        }
    }
}

// With the Sequence scheme, ids are a running count from "0", whatever the fields hold. A default
// maker derives ids from the fields instead, yet repeats of one transaction still differ.
TEST(Fitid, IdsFromTheFieldsAndTheirOrdinal) {
    FitidMaker sequence(FitidScheme::Sequence);
    EXPECT_EQ(sequence.Next("20240601", "1", "", "a", ""), "0");
    EXPECT_EQ(sequence.Next("20240601", "1", "", "a", ""), "1");
    EXPECT_EQ(sequence.Next("20240602", "2", "", "b", ""), "2");

    // Three identical calls must give three different ids, so a repeat's ordinal enters the id.
    FitidMaker content;
    const std::string first(content.Next("20240601", "-1.00", "", "Coffee", ""));
    const std::string second(content.Next("20240601", "-1.00", "", "Coffee", ""));
    const std::string third(content.Next("20240601", "-1.00", "", "Coffee", ""));
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);
    // Where one field ends and the next begins counts; blanks round the
    // texts do not; a new maker counts from the start again.
    FitidMaker other;
    // Moving "ee" from the payee to the memo must change the id, so the fields are not simply run
    // together.
    EXPECT_NE(other.Next("20240601", "-1.00", "", "Coff", "ee"), first);
    FitidMaker trimmed;
    // Padded copies on a fresh maker reproduce first and then second, so trimming happens before
    // repeats are counted.
    EXPECT_EQ(trimmed.Next("20240601", "-1.00", " ", " Coffee\t", " "), first);
    EXPECT_EQ(trimmed.Next("20240601", "-1.00", "", "Coffee", ""), second);
    // Spelt otherwise, the same transactions are still the first and the
    // second of their kind.
    FitidMaker respelt;
    // "-1" and "-1,00" match "-1.00". Letter case and the extra trailing bytes on the payee are
    // ignored, so these still count as the first and second repeat.
    EXPECT_EQ(respelt.Next("20240601", "-1", "", "COFFEE", ""), first);
    EXPECT_EQ(respelt.Next("20240601", "-1,00", "", "coffee\xC2\xA0", ""), second);
}

// Amounts become a signed count of hundredths with no separator: "-5" gives "-500", "+12.75" drops
// the plus to "1275", "-0.00" collapses to "0", and a third decimal survives as a fraction, so
// "5.125" gives "512.5". Payees and memos are lowercased and trimmed, with each run of blanks or
// control characters turned into one space, while check numbers are only trimmed.
TEST(Fitid, CanonicalTextOfEachField) {
    using F = FitidField;
    const struct {
        FitidField field;
        std::string text, canonical;
    } cases[] = {
        {F::Date, "20240601", "20240601"},
        {F::Amount, "-5", "-500"},
        {F::Amount, "-5.00", "-500"},
        {F::Amount, "-5,00", "-500"},
        {F::Amount, " -5.0 ", "-500"},
        {F::Amount, "+12.75", "1275"},
        {F::Amount, "12.75", "1275"},
        {F::Amount, "1234,56", "123456"},
        {F::Amount, "5.125", "512.5"},
        {F::Amount, "-0.00", "0"},
        {F::Amount, ".5", "50"},
        // No number: kept as it is, so it cannot meet one that is.
        {F::Amount, "1,2,3", "1,2,3"},
        {F::Amount, "1,234.56", "1,234.56"},
        {F::Amount, "12.50-", "12.50-"},
        {F::Amount, "", ""},
        {F::CheckNumber, " 0042\t", "0042"},
        {F::CheckNumber, "A 7", "A 7"},
        {F::Payee,
         " \xC3\x89"
         "COLE  du\tNord ",
         "\xC3\xA9"
         "cole du nord"},  // ÉCOLE
        {F::Payee,
         "e\xCC\x81"
         "cole",
         "\xC3\xA9"
         "cole"},                                  // a decomposed é
        {F::Payee, "a\xC2\xA0\xC2\xA0 b", "a b"},  // no-break spaces
        {F::Payee,
         "a\xE2\x80\x89"
         "b",
         "a b"},  // a thin space
        {F::Payee,
         "a\x01"
         "b",
         "a b"},  // a control character
        {F::Payee,
         "Stra\xC3\x9F"
         "e",
         "strasse"},
        {F::Payee, "STRASSE", "strasse"},
        {F::Payee, "\xC5\xB8", "\xC3\xBF"},  // Ÿ, which Windows-1252 has
        {F::Payee,
         "\xC5\x81\xC3\x93"
         "D\xC5\xB9",
         "l\xC3\xB3"
         "dz"},  // ŁÓDŹ
        {F::Payee, " \t ", ""},
        {F::Memo, "Rent  MARCH", "rent march"},
    };
    // The field is streamed as an int to label a failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(CanonicalFitidText(c.field, c.text), c.canonical)
            << static_cast<int>(c.field) << " " << c.text;
    }
}

}  // namespace
}  // namespace qifimport
