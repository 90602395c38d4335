// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csv/csv_detect.h"
#include "csv/csv_reader.h"

namespace qifimport {
namespace {

using namespace std::string_literals;
// Reference year for every read in this file.
constexpr int kYear = 2026;

// Reads a file with the profile guessed for it.
CsvRead Guessed(const std::string& bytes, std::optional<CsvDateOrder> answer = std::nullopt) {
    // The path of a file with no saved profile: detect, guess, read. answer stands for the user's
    // reply to a date-order question.
    return ReadCsv(bytes, GuessProfile(DetectLayout(bytes)), answer, kYear);
}

// Amounts as text after cleaning; fraction digits stay as in the file, so "5.5" is not padded.
std::vector<std::string> Amounts(const CsvRead& read) {
    std::vector<std::string> amounts;
    for (const StatementTransaction& t : read.statement.transactions) {
        amounts.push_back(t.tx.sAmount());
    }
    return amounts;
}

std::vector<std::string> Dates(const CsvRead& read) {
    std::vector<std::string> dates;
    for (const StatementTransaction& t : read.statement.transactions) {
        dates.push_back(t.tx.sDate());
    }
    return dates;
}

// Expected amounts and dates in file order. The skip counts are written as {pending, balance,
// notices, other, continuation}.
struct GuessCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> amounts;
    std::vector<std::string> dates;
    CsvSkipped skipped;
};

// In these cases, a 0 in the out column lets the in column stand, while a row whose only money is
// 0.00 is skipped as a notice. An opening-balance row, a PENDING row and a 0.00 row each go under
// their own counter. Title lines, a blank line and a trailing sum line are dropped without being
// counted. Rows keep the file's order even when it is newest first. A lone CR ends a row, while a
// quoted CRLF stays in its cell. UTF-16 with no byte order mark still reads.
const GuessCase kGuessed[] = {
    {"comma file, quoted decimal commas",
     "Datum,Omschrijving,Bedrag\n13-02-2020,a,\"-6,19\"\n"
     "14-02-2020,b,\"1.000,00\"\n",
     {"-6.19", "1000.00"},
     {"20200213", "20200214"},
     {}},
    {"semicolon, dot thousands",
     "Buchungstag;Text;Betrag\n01.02.2020;a;-3.000\n"
     "02.02.2020;b;1.500,5\n",
     {"-3000", "1500.5"},
     {"20200201", "20200202"},
     {}},
    {"money out and in, one empty or 0",
     "Date,Description,Debit,Credit\n2020-01-01,a,10.00,\n"
     "2020-01-02,b,0,5.5\n2020-01-03,c,,0.00\n",
     {"-10.00", "5.5"},
     {"20200101", "20200102"},
     {0, 0, 1, 0, 0}},
    {"Af/Bij",
     "Datum,Naam,Af Bij,Bedrag (EUR)\n20200213,a,Af,\"1,25\"\n20200214,b,Bij,\"2,00\"\n",
     {"-1.25", "2.00"},
     {"20200213", "20200214"},
     {}},
    {"D/K by values",
     "Date;Text;Amount;X\n2012-01-02;a;14.34;D\n2012-01-03;b;1600.00;K\n",
     {"-14.34", "1600.00"},
     {"20120102", "20120103"},
     {}},
    {"pending, balance and notices",
     "Date,Description,Amount,State\n2022-01-02,Opening balance,100.00,COMPLETED\n"
     "2022-01-03,food,-5.00,PENDING\n2022-01-04,hold,0.00,COMPLETED\n2022-01-05,x,-1.00,"
     "COMPLETED\n",
     {"-1.00"},
     {"20220105"},
     {1, 1, 1, 0, 0}},
    {"preamble, footer, no final line end",
     "Konto;123\nSaldo;150,00;EUR\n\nBuchung;Verwendungszweck;Betrag;W\xC3\xA4hrung\n"
     "28.12.2018;a;-5,50;EUR\n27.12.2018;b;50,00;EUR\nSumme;44,50",
     {"-5.50", "50.00"},
     {"20181228", "20181227"},
     {}},
    {"mixed line ends, quoted line break",
     "Date,Memo,Amount\r\n2020-01-01,\"two\r\nlines\",1.00\r"
     "2020-01-02,x,-2.00\n",
     {"1.00", "-2.00"},
     {"20200101", "20200102"},
     {}},
    {"continuation rows",
     "Transaction date,Description,Withdrawals,Deposits\n18/04/2018,A,6.66,\n"
     ",more of A\n17/04/2018,B,,1.00\n",
     {"-6.66", "1.00"},
     {"20180418", "20180417"},
     {0, 0, 0, 0, 1}},
    {"headerless",
     "10 Feb 18,Shop,20.59\n11 Feb 18,Other,-3.10\n",
     {"20.59", "-3.10"},
     {"20180210", "20180211"},
     {}},
    {"UTF-16 without a byte order mark",
     "D\0a\0t\0e\0;\0A\0m\0o\0u\0n\0t\0\n\0"
     "2\0"
     "7\0/\0"
     "0\0"
     "1\0/\0"
     "2\0"
     "0\0"
     "1\0"
     "0\0;\0"
     "1\0"
     "0\0.\0"
     "0\0"
     "0\0"s,
     {"10.00"},
     {"20100127"},
     {}},
};

TEST(CsvReader, ReadsWhatItGuessed) {
    for (const GuessCase& c : kGuessed) {
        SCOPED_TRACE(c.name);
        const CsvRead read = Guessed(c.bytes);
        ASSERT_EQ(read.status, CsvRead::Status::Read) << CsvFaultWords(read);
        EXPECT_EQ(Amounts(read), c.amounts);
        EXPECT_EQ(Dates(read), c.dates);
        EXPECT_EQ(read.skipped.pending, c.skipped.pending);
        EXPECT_EQ(read.skipped.balance, c.skipped.balance);
        EXPECT_EQ(read.skipped.notices, c.skipped.notices);
        EXPECT_EQ(read.skipped.continuation, c.skipped.continuation);
        // Continuation rows are merged, not left out, so the left-out total sums only the other
        // four counters.
        EXPECT_EQ(read.statement.leftOut.total(),
                  c.skipped.pending + c.skipped.balance + c.skipped.notices + c.skipped.other);
    }
}

TEST(CsvReader, MergesContinuationsIntoTheMemo) {
    // A row with no date and only text is appended to the previous transaction's memo after a
    // space.
    const CsvRead read = Guessed("Date,Description,Debit,Credit\n18/04/2018,A,6.66,\n,more\n");
    ASSERT_EQ(read.statement.transactions.size(), 1U);
    EXPECT_EQ(read.statement.transactions[0].tx.sMemo(), "A more");
}

// A minimal profile for ';' files: date in column 0, amount in 1, payee in 2; every other field
// keeps its default.
CsvProfile Signed() {
    CsvProfile p;
    p.name = "p";
    p.delimiter = ';';
    p.dateColumn = 0;
    p.amountColumn = 1;
    p.payeeColumn = 2;
    return p;
}

// line is the 1-based file line of the offending row, counting the header and blank lines.
struct FaultCase {
    const char* name;
    std::string bytes;
    CsvProfile profile;
    CsvFault fault;
    std::size_t line;
};

// Copies the profile and applies a captureless lambda, which converts to this function pointer, so
// each case can adjust Signed() inline in a constant table.
CsvProfile With(CsvProfile p, void (*change)(CsvProfile&)) {
    change(p);
    return p;
}

const FaultCase kFaults[] = {
    {"a 31 where the month should be", "Date;Amount\n01/02/2020;1\n12/31/2020;1\n", Signed(),
     CsvFault::BadDate, 3},
    {"the other decimal mark", "Date;Amount\n2020-01-01;1.234,5\n", Signed(),
     CsvFault::WrongDecimalMark, 2},
    {"thousands out of their groups", "Date;Amount\n2020-01-01;12,34,5.00\n", Signed(),
     CsvFault::ThousandsOutOfGroup, 2},
    {"no number", "Date;Amount\n\n2020-01-01;abc\n", Signed(), CsvFault::BadAmount, 3},
    {"too few columns", "Date;Amount\n2020-01-01\n", Signed(), CsvFault::TooFewColumns, 2},
    {"both out and in", "Date;Out;In\n2020-01-01;1,00;2,00\n",
     With(Signed(),
          [](CsvProfile& p) {
              p.amountKind = CsvAmountKind::OutIn;
              p.outColumn = 1;
              p.inColumn = 2;
              p.decimalMark = ',';
          }),
     CsvFault::BothOutAndIn, 2},
    {"no direction", "Date;Amount;Dir\n2020-01-01;1;X\n",
     With(Signed(),
          [](CsvProfile& p) {
              p.amountKind = CsvAmountKind::WithDirection;
              p.directionColumn = 2;
              p.outValues = {"D"};
              p.inValues = {"K"};
          }),
     CsvFault::BadDirection, 2},
    {"a bad balance", "Date;Amount;X;Balance\n2020-01-01;1;a;1.234,5\n",
     With(Signed(), [](CsvProfile& p) { p.balanceColumn = 3; }), CsvFault::WrongDecimalMark, 2},
};

// A refused read returns no transactions at all, and its message must name the fault's line.
TEST(CsvReader, RefusesRowsThatContradictTheProfile) {
    for (const FaultCase& c : kFaults) {
        SCOPED_TRACE(c.name);
        const CsvRead read = ReadCsv(c.bytes, c.profile, std::nullopt, kYear);
        EXPECT_EQ(read.status, CsvRead::Status::Fault);
        EXPECT_EQ(read.fault, c.fault);
        EXPECT_EQ(read.faultLine, c.line);
        EXPECT_TRUE(read.statement.transactions.empty());
        EXPECT_NE(CsvFaultWords(read).find(std::to_string(c.line)), std::string::npos);
    }
}

TEST(CsvReader, RefusesFilesWithoutTransactions) {
    // An empty file, a header alone, and a header followed by a blank line each give NoRows.
    for (const std::string& bytes : {""s, "Date;Amount\n"s, "Date;Amount\r\n\r\n"s}) {
        EXPECT_EQ(ReadCsv(bytes, Signed(), std::nullopt, kYear).status, CsvRead::Status::NoRows);
    }
    CsvProfile p = Signed();
    // The saved header fingerprint differs from the file's lowercased "date;amount", so the read
    // stops with ProfileMismatch.
    p.fingerprint.header = "date;betrag";
    EXPECT_EQ(ReadCsv("Date;Amount\n2020-01-01;1\n", p, std::nullopt, kYear).status,
              CsvRead::Status::ProfileMismatch);
}

// Both dates fit day first and month first, so a guessed profile stops with DateOrderQuestion and
// returns the raw first dates for the user to judge.
TEST(CsvReader, AsksTheDateOrderWhenEveryDateReadsBothWays) {
    const std::string file = "Date,Amount\n03/04/2019,1.00\n05/06/2019,2.00\n";
    const CsvRead asked = Guessed(file);
    EXPECT_EQ(asked.status, CsvRead::Status::DateOrderQuestion);
    EXPECT_EQ(asked.firstDates, (std::vector<std::string>{"03/04/2019", "05/06/2019"}));
    EXPECT_EQ(Dates(Guessed(file, CsvDateOrder::Dmy)),
              (std::vector<std::string>{"20190403", "20190605"}));
    const CsvRead monthFirst = Guessed(file, CsvDateOrder::Mdy);
    EXPECT_EQ(Dates(monthFirst), (std::vector<std::string>{"20190304", "20190506"}));
    // Reading month first, even when that is the given answer, still adds a warning to the
    // statement.
    EXPECT_FALSE(monthFirst.statement.warnings.empty());
    // One date that reads one way only settles it.
    EXPECT_EQ(Dates(Guessed(file + "13/06/2019,3.00\n")),
              (std::vector<std::string>{"20190403", "20190605", "20190613"}));
    // A profile the user chose is not asked about.
    CsvProfile chosen = GuessProfile(DetectLayout(file));
    // With the order marked as the user's choice, the same file reads without the question.
    chosen.dateOrderGuessed = false;
    EXPECT_EQ(ReadCsv(file, chosen, std::nullopt, kYear).status, CsvRead::Status::Read);
}

// flipSign negates every amount: 20.59 becomes -20.59 and -5 becomes 5, with the digits kept as
// written.
TEST(CsvReader, FlipsTheSignOfInvertedCards) {
    CsvProfile p = Signed();
    p.flipSign = true;
    const CsvRead read = ReadCsv("D;A\n2020-01-01;20.59\n2020-01-02;-5\n", p, std::nullopt, kYear);
    EXPECT_EQ(Amounts(read), (std::vector<std::string>{"-20.59", "5"}));
}

std::vector<std::string> Fitids(const CsvRead& read) {
    std::vector<std::string> ids;
    for (const StatementTransaction& t : read.statement.transactions) {
        ids.push_back(t.fitid);
    }
    return ids;
}

// Rows a and b are the same purchase yet get different ids; the same bytes give the same ids; the
// pending row c is skipped. Once c is booked it adds a third id and leaves the first two
// unchanged.
TEST(CsvReader, GivesEachTransactionItsIdOnce) {
    const std::string head = "Date,Payee,Amount,Balance,State\n";
    const std::string a = "2020-01-01,Coffee,-2.00,10.00,BOOKED\n";
    const std::string b = "2020-01-01,Coffee,-2.00,8.00,BOOKED\n";  // the same coffee again
    const std::string c = "2020-01-02,Shop,-1.00,7.00,PENDING\n";
    const std::string cBooked = "2020-01-02,Shop,-1.00,7.00,BOOKED\n";
    const CsvRead first = Guessed(head + a + b + c);
    const CsvRead again = Guessed(head + a + b + c);
    ASSERT_EQ(first.statement.transactions.size(), 2U);
    EXPECT_EQ(Fitids(first), Fitids(again));
    EXPECT_NE(Fitids(first)[0], Fitids(first)[1]);
    EXPECT_EQ(first.skipped.pending, 1U);
    // The next download has the shop booked; the balance changed meanwhile
    // in another column, which no id depends on.
    const CsvRead second = Guessed(head + a + b + cBooked);
    ASSERT_EQ(second.statement.transactions.size(), 3U);
    EXPECT_EQ(Fitids(second)[0], Fitids(first)[0]);
    EXPECT_EQ(Fitids(second)[1], Fitids(first)[1]);
    // In this oldest-first file the latest day's last row holds 7.00.
    EXPECT_EQ(second.closingBalance, Amount::Parse("7.00"));
}

// The bank's id column becomes the FITID only when every row has a distinct id. A repeated or
// empty id turns bankIds off; with a repeat the ids are generated, 32 characters each, and a
// warning is added.
TEST(CsvReader, UsesTheBanksIdsOnlyWhenTheyAreUnique) {
    const std::string head = "id,created,amount,description\n";
    const CsvRead unique = Guessed(head + "tx_1,2020-01-01,-1,a\ntx_2,2020-01-01,-1,a\n");
    EXPECT_TRUE(unique.bankIds);
    EXPECT_EQ(Fitids(unique), (std::vector<std::string>{"tx_1", "tx_2"}));
    const CsvRead repeated = Guessed(head + "T-1,2020-01-01,-5,a\nT-1,2020-01-01,-1,fee\n");
    EXPECT_FALSE(repeated.bankIds);
    EXPECT_EQ(Fitids(repeated)[0].size(), 32U);
    EXPECT_FALSE(repeated.statement.warnings.empty());
    const CsvRead missing = Guessed(head + "T-1,2020-01-01,-5,a\n,2020-01-01,-1,fee\n");
    EXPECT_FALSE(missing.bankIds);
}

// Newest first, the latest day's balance is on that day's first row; oldest first, it is on the
// last row. Both files give 30. With no balance column there is no closing balance.
TEST(CsvReader, TakesTheClosingBalanceOfTheLatestDay) {
    const std::string head = "Date;Amount;Balance\n";
    // Newest first: the first row of the last day; oldest first: its last row.
    const CsvRead newest = Guessed(head + "2020-01-03;1;30\n2020-01-03;1;29\n2020-01-01;1;10\n");
    EXPECT_EQ(newest.closingBalance, Amount::Parse("30"));
    const CsvRead oldest = Guessed(head + "2020-01-01;1;10\n2020-01-03;1;29\n2020-01-03;1;30\n");
    EXPECT_EQ(oldest.closingBalance, Amount::Parse("30"));
    EXPECT_FALSE(Guessed("Date;Amount\n2020-01-01;1\n").closingBalance);
}

// MatchProfile returns a pointer into the given vector, so the vector must outlive the match. The
// saved header gives Exact, the same header with one column added gives Changed for that profile,
// and an unrelated layout gives None. ReadCsv still refuses the changed layout with the old
// profile.
TEST(CsvDetect, MatchesTheSameBankInTwoLayouts) {
    const std::string v1 = "Buchung;Verwendungszweck;Betrag\n01.02.2020;a;-1,00\n";
    const std::string v2 = "Buchung;Verwendungszweck;Betrag;Saldo\n01.02.2020;a;-1,00;5,00\n";
    CsvProfile saved = GuessProfile(DetectLayout(v1));
    saved.name = "ING Girokonto";
    CsvProfile other = GuessProfile(DetectLayout("Date,Amount\n2020-01-01,1\n"));
    const std::vector<CsvProfile> profiles = {other, saved};
    const CsvProfileMatch exact = MatchProfile(DetectLayout(v1), profiles);
    EXPECT_EQ(exact.kind, CsvProfileMatch::Kind::Exact);
    EXPECT_EQ(exact.profile, &profiles[1]);
    const CsvProfileMatch changed = MatchProfile(DetectLayout(v2), profiles);
    EXPECT_EQ(changed.kind, CsvProfileMatch::Kind::Changed);
    EXPECT_EQ(changed.profile, &profiles[1]);
    EXPECT_EQ(MatchProfile(DetectLayout("a|b\nc|d\n"), profiles).kind, CsvProfileMatch::Kind::None);
    // The old mapping never reads the changed layout.
    EXPECT_EQ(ReadCsv(v2, saved, std::nullopt, kYear).status, CsvRead::Status::ProfileMismatch);
}

// skipTop counts the lines before the header, blank ones included. The fingerprint is the header's
// lowercased cells, without quotes or byte order mark, joined by ';', and it is empty when no
// header is found. Rows longer than the header do not hide it.
TEST(CsvDetect, FindsTheHeader) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t skipTop;
        bool header;
        std::string firstHeaderCell;
    } cases[] = {
        {"byte order mark kept out", "\xEF\xBB\xBF\"Date\";\"Amount\"\n\"01.01.2024\";\"1\"\n", 0,
         true, "date;amount"},
        {"preamble", "Title;x\n\nSaldo;1,00;EUR\nA;B;C;D\n1.1.2020;x;1,00;y\n", 3, true, "a;b;c;d"},
        {"no header", "17-06-2022,NL00,130.44\n18-06-2022,,1.00\n", 0, false, ""},
        {"rows longer than the header",
         "A;B;C\n2020-01-01;1;x;y;z\n2020-01-02;1;x;y;z\n"
         "2020-01-03;1;x\n",
         0, true, "a;b;c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvLayout layout = DetectLayout(c.bytes);
        EXPECT_EQ(layout.skipTop, c.skipTop);
        EXPECT_EQ(layout.headerRow.has_value(), c.header);
        EXPECT_EQ(layout.fingerprint.header, c.firstHeaderCell);
    }
}

}  // namespace
}  // namespace qifimport
