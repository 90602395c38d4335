// SPDX-License-Identifier: GPL-3.0-or-later
// The stand-in for the accounting product: its account list, what it
// imports and refuses, its journal, and its registration.
#include "tools/tallystone-standin/standin.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "conversion/account_list.h"
#include "conversion/qif_file.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/failing_libxml_memory.h"
#include "tests/support/memory_limit.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace standin {
namespace {

using qifimport::testing::ReadFile;
using qifimport::testing::TempDir;
using qifimport::testing::WriteFile;

// Writes the text that AccountListText() returns and reads it back with the import utility's own
// reader, so any change to the list's format on either side shows up here. The expected names come
// in list order, and the card account must carry the CREDIT type and a non-empty BID.
TEST(StandinAccounts, ListIsReadByTheImportUtility) {
    TempDir dir;
    WriteFile(dir / "olacclst.dat", AccountListText());
    const auto list = qifimport::ReadAccountList(dir / "olacclst.dat");
    EXPECT_TRUE(list.malformedLines.empty());
    EXPECT_EQ(list.Names(),
              (std::vector<std::string>{"Cheque Account", "Savings Account", "Visa Card"}));
    qifimport::CAcctInfo card;
    // ReadAcctInfo looks the account up by its name. ASSERT stops the test when the lookup fails,
    // so the fields of an unfilled CAcctInfo are never compared.
    ASSERT_TRUE(qifimport::ReadAcctInfo(dir / "olacclst.dat", "Visa Card", card));
    EXPECT_EQ(card.AcctType, "CREDIT");
    EXPECT_FALSE(card.BID.empty());
}

// The list lies in a folder every user may write to: a link planted at its
// name is replaced, never followed, and the list is the user's own.
TEST(StandinAccounts, WritingTheListNeverFollowsAPlantedLink) {
    namespace fs = std::filesystem;
    TempDir dir;
    WriteFile(dir / "precious.txt", "precious");
    // The link at the list's name points at precious.txt. A writer that opened the path and
    // followed the link would overwrite that file, and the check below that it still reads
    // "precious" catches this.
    fs::create_symlink(dir / "precious.txt", dir / "olacclst.dat");
    std::string error;
    // `error` is filled only when the call returns false; streaming it into the assertion prints
    // the reason on failure.
    ASSERT_TRUE(WriteAccountList(dir / "olacclst.dat", error)) << error;
    EXPECT_EQ(ReadFile(dir / "precious.txt"), "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "olacclst.dat"));
    EXPECT_EQ(ReadFile(dir / "olacclst.dat"), AccountListText());
    // Masks out every bit except group write and others write, and both must be clear. The owner's
    // bits are not checked here.
    EXPECT_EQ(fs::status(dir / "olacclst.dat").permissions() &
                  (fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    EXPECT_TRUE(qifimport::ReadAccountList(dir / "olacclst.dat").malformedLines.empty());
    // The folder "missing" does not exist, so the write must fail, and the error text must name
    // the part of the path that is absent.
    EXPECT_FALSE(WriteAccountList(dir / "missing" / "olacclst.dat", error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

// A statement written by the utility itself for one of the demo accounts.
std::filesystem::path Convert(const TempDir& dir, const std::string& accountName,
                              const std::string& qif) {
    // Each call rewrites the account list in `dir` and converts into dir/out.tsw. A second Convert
    // into the same folder therefore replaces the first result, so callers read the file before
    // converting again.
    WriteFile(dir / "olacclst.dat", AccountListText());
    qifimport::CAcctInfo account;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    // A failed lookup is recorded and the conversion still runs with whatever `account` holds.
    EXPECT_TRUE(qifimport::ReadAcctInfo(dir / "olacclst.dat", accountName, account));
    WriteFile(dir / "in.qif", qif);
    qifimport::CQIFFile reader;
    EXPECT_TRUE(reader.OpenFile(dir / "in.qif"));
    EXPECT_TRUE(reader.ConvertQIFtoTSW(dir / "out.tsw", account));
    return dir / "out.tsw";
}

// Two bank records with CRLF line ends and dates written day/month/year: "D1/6/2024" is read as 1
// June, giving "20240601" in the check below. The first record is -5.00 with a non-ASCII payee;
// the second is 7.25 with the memo "Refund".
const std::string kQif =
    "!Type:Bank\r\nD1/6/2024\r\nT-5.00\r\nPCaf\xC3\xA9 \xE2\x82\xAC\r\n^\r\n"
    "D2/6/2024\r\nT7.25\r\nMRefund\r\n^\r\n";

// Two downloads that overlap (1-31 March, then 15 March-15 April, with two
// identical coffees on one day of the overlap), converted by the utility
// and imported: each transaction reaches the journal once.
TEST(StandinImport, OverlappingDownloadsReachTheJournalOnce) {
    // day(20, 3) gives "D20/3/2024\r\n", with the day first as in kQif.
    const auto day = [](int d, int m) {
        return "D" + std::to_string(d) + "/" + std::to_string(m) + "/2024\r\n";
    };
    // record(day(7, 3), 7, "Shop 7") gives the date line, then "T-7.00\r\nPShop 7\r\n^\r\n". Every
    // amount is negative and a whole number of units.
    const auto record = [](const std::string& date, int amount, const std::string& payee) {
        return date + "T-" + std::to_string(amount) + ".00\r\nP" + payee + "\r\n^\r\n";
    };
    std::string march = "!Type:Bank\r\n";
    std::string april = "!Type:Bank\r\n";
    // Expected counts. March holds 31 shops plus 2 coffees, which is 33. April holds 17 shops
    // (days 15 to 31), 2 coffees and 15 rents, which is 34. The overlap is 17 + 2 = 19.
    std::size_t inMarch = 0, inApril = 0, overlap = 0;
    for (int d = 1; d <= 31; ++d) {
        march += record(day(d, 3), d, "Shop " + std::to_string(d));
        ++inMarch;
        // Days 15 to 31 of March go into both files, each with the same record.
        if (d >= 15) {
            april += record(day(d, 3), d, "Shop " + std::to_string(d));
            ++inApril;
            ++overlap;
        }
        // Two identical records on day 20 in both files. The checks below require that they get
        // two distinct FITIDs within each statement and the same pair in both statements.
        if (d == 20) {  // two coffees of one price on one day
            for (std::string* file : {&march, &april}) {
                *file += record(day(d, 3), 4, "Coffee") + record(day(d, 3), 4, "Coffee");
            }
            inMarch += 2;
            inApril += 2;
            overlap += 2;
        }
    }
    // April's own days 1 to 15, with amounts 101 to 115 and distinct payees, appear only in the
    // April file.
    for (int d = 1; d <= 15; ++d) {
        april += record(day(d, 4), 100 + d, "Rent " + std::to_string(d));
        ++inApril;
    }
    TempDir dir;
    // A set keeps each FITID once, so a set smaller than the transaction count exposes a FITID
    // repeated within one statement.
    const auto fitids = [](const Statement& s) {
        std::set<std::string> ids;
        for (const auto& t : s.transactions) {
            ids.insert(t.fitid);
        }
        return ids;
    };
    // The two conversions run in separate folders. `dir` holds only the journal both imports
    // share.
    TempDir marchDir, aprilDir;
    const Statement first = ReadStatement(Convert(marchDir, "Cheque Account", march));
    const Statement second = ReadStatement(Convert(aprilDir, "Cheque Account", april));
    ASSERT_EQ(first.transactions.size(), inMarch);
    ASSERT_EQ(second.transactions.size(), inApril);
    // Unique within each statement; the overlap's ids are the same in both.
    const auto a = fitids(first), b = fitids(second);
    EXPECT_EQ(a.size(), inMarch);
    EXPECT_EQ(b.size(), inApril);
    std::vector<std::string> common;
    // set_intersection needs sorted ranges, which std::set iteration provides. The result is the
    // list of ids found in both statements.
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
    EXPECT_EQ(common.size(), overlap);

    // One journal below dir/data receives both imports in order, March first.
    const auto journal = JournalPath(dir / "data");
    const ImportResult one = ImportIntoJournal(journal, first, "march.tsw");
    const ImportResult two = ImportIntoJournal(journal, second, "april.tsw");
    EXPECT_EQ(one.imported, inMarch);
    // The second import must skip exactly the 19 overlapping ids and add 34 - 19 = 15.
    EXPECT_EQ(two.imported, inApril - overlap);
    EXPECT_EQ(two.skipped, overlap);
    const std::string lines = ReadFile(journal);
    // Each journal line ends in '\n', so counting newlines counts transactions: 33 + 15 = 48.
    EXPECT_EQ(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n')),
              inMarch + inApril - overlap);
}

// Converts the same QIF for each of the three demo accounts and reads the result back. Each must
// resolve to its account and hold both records.
TEST(StandinImport, ReadsStatementsOfItsAccounts) {
    for (const char* name : {"Cheque Account", "Savings Account", "Visa Card"}) {
        TempDir dir;
        const Statement s = ReadStatement(Convert(dir, name, kQif));
        ASSERT_EQ(s.error, "") << name;
        // Asserted before `s.account->name` is read, so a null account ends the iteration instead
        // of crashing.
        ASSERT_NE(s.account, nullptr);
        EXPECT_EQ(s.account->name, name);
        ASSERT_EQ(s.transactions.size(), 2U);
        EXPECT_EQ(s.transactions[0].date, "20240601");
        EXPECT_EQ(s.transactions[0].amount, "-5.00");
        EXPECT_EQ(s.transactions[0].name, "Caf\xC3\xA9 \xE2\x82\xAC");
        // Only the length of the FITID is checked, at 32 characters; its content is left to the
        // converter.
        EXPECT_EQ(s.transactions[1].fitid.size(), 32U);
        EXPECT_EQ(s.transactions[1].memo, "Refund");
    }
}

// Builds damaged variants of one converted statement and expects each refusal to contain a given
// phrase.
TEST(StandinImport, RefusesWhatItCannotImport) {
    TempDir dir;
    const std::string good = ReadFile(Convert(dir, "Cheque Account", kQif));
    // The cases here treat the first 150 bytes of a converted statement as its header. Variants
    // are built by splicing at that offset.
    const std::string body = good.substr(150);
    struct Case {
        const char* what;
        std::string bytes;
        std::string says;
        // Only the last case lowers the limit; every other case is read with the default limit.
        std::uintmax_t maxBytes = kMaxStatementBytes;
    };
    std::string otherBank = good;
    // 14 is the length of "<BANKID>062000" (8 + 6). The refusal must name both the account number
    // and the foreign bank id.
    otherBank.replace(otherBank.find("<BANKID>062000"), 14, "<BANKID>999999");
    std::string otherNumber = good;
    // 16 is the length of "<ACCTID>12345678" (8 + 8).
    otherNumber.replace(otherNumber.find("<ACCTID>12345678"), 16, "<ACCTID>11111111");
    std::string header = good;
    // Overwrites the first 15 bytes with a header line that has no blank after the colon and ends
    // with a stray blank; this must be refused as not the OFX 1.02 header. Among the case lines:
    // the second undefined-byte case expects the first undefined byte and its line to be reported,
    // since 0x8E before the line break is accepted. The last case sets the limit one byte below
    // the file's size.
    header.replace(0, 15, "OFXHEADER:100\r\n ");
    const Case cases[] = {
        {"no header", body, "does not begin with the OFX 1.02 header"},
        {"header without blanks", header, "does not begin with the OFX 1.02 header"},
        {"empty", "", "does not begin with the OFX 1.02 header"},
        {"cut short", good.substr(0, good.size() / 2), "cannot be read"},
        {"another bank", otherBank, "is for account 12345678 at bank 999999"},
        {"another account", otherNumber, "is for account 11111111"},
        {"no statement", good.substr(0, 150) + "<OFX><SIGNONMSGSRSV1/></OFX>",
         "holds no bank or credit-card statement"},
        {"document type", good.substr(0, 150) + "<!DOCTYPE OFX>" + body,
         "has a document type declaration"},
        {"entity without a declaration", good.substr(0, 150) + "<OFX>&a;</OFX>", "cannot be read"},
        {"undefined byte", good.substr(0, 150) + "<OFX>\x81</OFX>",
         "the byte 0x81 is not a Windows-1252 character (line 1)"},
        {"undefined byte further on", good.substr(0, 150) + "<OFX>\x8E\r\n\x8F\x9D</OFX>",
         "the byte 0x8F is not a Windows-1252 character (line 2)"},
        {"last undefined byte", good.substr(0, 150) + "<OFX>\x9D</OFX>", "byte 0x9D"},
        {"one byte over the limit", good,
         "is larger than " + std::to_string(good.size() - 1) + " bytes", good.size() - 1},
    };
    // Every case reuses bad.tsw, and the error is matched by substring so its wording around the
    // phrase may vary.
    for (const auto& c : cases) {
        WriteFile(dir / "bad.tsw", c.bytes);
        const Statement s = ReadStatement(dir / "bad.tsw", c.maxBytes);
        EXPECT_NE(s.error.find(c.says), std::string::npos) << c.what << ": " << s.error;
    }
    WriteFile(dir / "good.tsw", good);
    // A limit equal to the file's size is accepted. Together with the last case, this fixes the
    // boundary: a file of exactly maxBytes passes, one byte more is refused.
    EXPECT_EQ(ReadStatement(dir / "good.tsw", good.size()).error, "");
    // The body is Windows-1252 whatever an XML declaration says; the bytes
    // beside the undefined ones are characters.
    std::string named = good;
    // Inserts four bytes straight after "<NAME>". The expected name is their UTF-8 form followed
    // by the original payee bytes.
    named.replace(named.find("<NAME>") + 6, 0, "\x80\x8E\x9F\x8C");
    // An XML declaration naming another encoding, placed after the header, must not change how the
    // body bytes are decoded.
    named.insert(150, "<?xml version=\"1.0\" encoding=\"ISO-8859-5\"?>");
    WriteFile(dir / "named.tsw", named);
    const Statement s = ReadStatement(dir / "named.tsw");
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.transactions.at(0).name,
              "\xE2\x82\xAC\xC5\xBD\xC5\xB8\xC5\x92"
              "Caf\xC3\xA9 \xE2\x82\xAC");
    // A file that does not exist is refused with the same "cannot be read" text as a damaged one.
    EXPECT_NE(ReadStatement(dir / "missing.tsw").error.find("cannot be read"), std::string::npos);
    // A pipe or a device could go on for ever: only regular files are read.
    EXPECT_NE(ReadStatement(dir.path()).error.find("not a regular file"), std::string::npos);
}

TEST(StandinImport, JournalGetsOneLinePerTransaction) {
    TempDir dir;
    const auto tsw = Convert(dir, "Visa Card", kQif);
    const Statement s = ReadStatement(tsw);
    const auto journal = JournalPath(dir / "data");
    // The source path given here is written into each journal line, as `tsw.string()` in the
    // expected lines below shows.
    const ImportResult first = ImportIntoJournal(journal, s, tsw);
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.imported, 2U);
    // The same statement again: its FITIDs are known, nothing is added.
    const ImportResult again = ImportIntoJournal(journal, s, tsw);
    // A repeat import of the same statement adds nothing and counts both transactions as skipped.
    EXPECT_EQ(again.imported, 0U);
    EXPECT_EQ(again.skipped, 2U);
    // A journal line holds the account, date, amount, type, FITID, name, memo and source path,
    // separated by tabs and ended by a newline. For the card account, -5.00 is written as CREDIT
    // and 7.25 as DEBIT, whereas the savings account's -5.00 is DEBIT in the program test.
    const std::string line0 = "Visa Card\t20240601\t-5.00\tCREDIT\t" + s.transactions[0].fitid +
                              "\tCaf\xC3\xA9 \xE2\x82\xAC\t\t" + tsw.string() + "\n";
    const std::string line1 = "Visa Card\t20240602\t7.25\tDEBIT\t" + s.transactions[1].fitid +
                              "\tRefund\tRefund\t" + tsw.string() + "\n";
    EXPECT_EQ(ReadFile(journal), line0 + line1);
    // Exactly owner read and write (0600), with no other permission bit set.
    EXPECT_EQ(std::filesystem::status(journal).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A journal path that cannot be created must yield an error, not a silent no-op.
    EXPECT_NE(ImportIntoJournal("/proc/no/journal.txt", s, tsw).error, "");
    // A journal that cannot be read is never taken for an empty one.
    std::filesystem::create_directories(dir / "unreadable" / "journal.txt");
    // A folder at the journal's path cannot be read as a file. The import must report this rather
    // than start a new journal over it.
    EXPECT_NE(
        ImportIntoJournal(dir / "unreadable" / "journal.txt", s, tsw).error.find("cannot be read"),
        std::string::npos);
}

// A journal line as the stand-in writes it, for a transaction of this FITID.
std::string JournalLine(const std::string& account, const std::string& fitid) {
    // Matches the transactions StatementOf builds when they are imported from "/in.tsw": fixed
    // date, amount and type, name "Shop <id>" and an empty memo. This lets journals be compared
    // byte for byte.
    return account + "\t20240301\t-1.00\tDEBIT\t" + fitid + "\tShop " + fitid + "\t\t/in.tsw\n";
}

// The fields in brace order are date, amount, type, FITID, name and memo, the same order the
// journal line uses. The account is taken by index from DemoAccounts().
Statement StatementOf(std::size_t account, const std::vector<std::string>& fitids) {
    Statement s;
    s.account = &DemoAccounts()[account];
    for (const auto& id : fitids) {
        s.transactions.push_back({"20240301", "-1.00", "DEBIT", id, "Shop " + id, ""});
    }
    return s;
}

// Indexes into DemoAccounts(), in the same order as the list's names: cheque, savings, card.
constexpr std::size_t kCheque = 0;
constexpr std::size_t kSavings = 1;
constexpr std::size_t kCard = 2;

// How often the journal holds each account's FITID.
std::map<std::string, int> IdCounts(const std::string& journal) {
    std::map<std::string, int> counts;
    std::istringstream lines(journal);
    for (std::string line; std::getline(lines, line);) {
        // The account is everything before the first tab; a line with no tab yields the whole
        // line.
        const auto account = line.substr(0, line.find('\t'));
        std::string fitid;
        std::istringstream fields(line);
        // Five getline calls leave the fifth tab-separated field, the FITID, in `fitid`. For
        // example, "Cheque Account\t20240301\t-1.00\tDEBIT\t7\t..." is counted as "Cheque
        // Account/7".
        for (int i = 0; i < 5; ++i) {
            std::getline(fields, fitid, '\t');
        }
        // The key joins account and FITID, so one id in two accounts counts as two entries. A
        // count above 1 means a duplicate.
        ++counts[account + "/" + fitid];
    }
    return counts;
}

// As an OFX client does, the stand-in knows a transaction by its FITID within
// its account, whatever the id looks like.
TEST(StandinJournal, SkipsTransactionsItHasByFitidWithinTheirAccount) {
    // A 32-character id, the length converted statements give their FITIDs.
    const std::string hex = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";
    const std::string cheque = "Cheque Account";
    struct Case {
        const char* what;
        std::string journal;  // before the import
        Statement statement;
        std::size_t imported, skipped;
        std::string added;  // what follows the old journal afterwards
    };
    // An id repeated inside one statement is imported once and skipped once. Empty FITIDs never
    // match, so both are added beside an existing empty one. A journal cut off without its final
    // newline gets that newline before new lines. An id followed by its tab counts as known, while
    // "12", which may be cut inside, does not.
    const Case cases[] = {
        {"first import", "", StatementOf(kCheque, {"0", "1"}), 2, 0,
         JournalLine(cheque, "0") + JournalLine(cheque, "1")},
        {"overlapping statement",
         JournalLine(cheque, "0") + JournalLine(cheque, "1") + JournalLine(cheque, "2"),
         StatementOf(kCheque, {"1", "2", "3", "4"}), 2, 2,
         JournalLine(cheque, "3") + JournalLine(cheque, "4")},
        {"same id in another account", JournalLine("Savings Account", "0"),
         StatementOf(kCheque, {"0"}), 1, 0, JournalLine(cheque, "0")},
        {"card", JournalLine("Visa Card", hex), StatementOf(kCard, {hex, hex + "0"}), 1, 1,
         JournalLine("Visa Card", hex + "0")},
        {"repeated within the statement", "", StatementOf(kSavings, {hex, "7", hex}), 2, 1,
         JournalLine("Savings Account", hex) + JournalLine("Savings Account", "7")},
        {"no FITID to know it by", JournalLine(cheque, ""), StatementOf(kCheque, {"", ""}), 2, 0,
         JournalLine(cheque, "") + JournalLine(cheque, "")},
        // An earlier version could stop mid-line on a full disk.
        {"cut off after its FITID", "Cheque Account\t20240301\t-1.00\tDEBIT\t5\tSh",
         StatementOf(kCheque, {"5", "6"}), 1, 1, "\n" + JournalLine(cheque, "6")},
        {"cut off inside its FITID", "Cheque Account\t20240301\t-1.00\tDEBIT\t12",
         StatementOf(kCheque, {"12"}), 1, 0, "\n" + JournalLine(cheque, "12")},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto journal = JournalPath(dir.path());
        // An empty `journal` string means no journal file at all, not an empty file.
        if (!c.journal.empty()) {
            std::filesystem::create_directories(journal.parent_path());
            WriteFile(journal, c.journal);
        }
        const ImportResult r = ImportIntoJournal(journal, c.statement, "/in.tsw");
        EXPECT_EQ(r.error, "") << c.what;
        EXPECT_EQ(r.imported, c.imported) << c.what;
        EXPECT_EQ(r.skipped, c.skipped) << c.what;
        // The old bytes must stay exactly as they were, with only the new lines appended.
        EXPECT_EQ(ReadFile(journal), c.journal + c.added) << c.what;
    }
}

// Imports `first`, then `second` through `ops` after `fail`, then `second`
// again after `mend`: what went wrong, or "" when the failed import left the
// journal byte for byte as it was with nothing beside it and the retry added
// each transaction once.
std::string FailThenRetry(const std::filesystem::path& journal, qifimport::FileOps& ops,
                          const std::function<void()>& fail, const std::function<void()>& mend) {
    std::vector<std::string> ids;
    // Enough that the new journal takes more than one write.
    for (int i = 0; i < 10000; ++i) {
        // 33 bytes hold 32 hex digits plus the terminator. %032X zero-pads, so i = 0 gives 32
        // zeros. The product wraps modulo 2^32, but the multiplier is twice an odd number, so two
        // indexes below 10000 can never give the same id.
        char id[33];
        std::snprintf(id, sizeof id, "%032X", 0xA11CEU * static_cast<unsigned>(i));
        ids.emplace_back(id);
    }
    // First holds ids 0 to 9 and second holds ids 5 to 9999. They overlap in 5, so the retry must
    // import 9990 and skip 5.
    const Statement first = StatementOf(kCheque, {ids.begin(), ids.begin() + 10});
    const Statement second = StatementOf(kCheque, {ids.begin() + 5, ids.end()});
    std::ostringstream wrong;
    // Precondition: the first import must add all 10 transactions, or nothing after it means
    // anything.
    if (const auto r = ImportIntoJournal(journal, first, "/march.tsw"); r.imported != 10) {
        return "the first import failed: " + r.error;
    }
    // Snapshot of the journal's bytes before the failing import, compared afterwards.
    const std::string before = ReadFile(journal);
    fail();
    const ImportResult failed = ImportIntoJournal(journal, second, "/april.tsw", ops);
    // The failed import must say "cannot be written" and report nothing imported.
    if (failed.error.find("cannot be written") == std::string::npos || failed.imported != 0) {
        wrong << "the failure was not reported: '" << failed.error << "'; ";
    }
    if (ReadFile(journal) != before) {
        wrong << "the journal changed; ";
    }
    // Only the journal and its ".lock" file may remain in the folder; any other file left behind
    // is named in the report.
    for (const auto& entry : std::filesystem::directory_iterator(journal.parent_path())) {
        if (entry.path() != journal && entry.path() != journal.string() + ".lock") {
            wrong << "left " << entry.path().filename() << "; ";
        }
    }
    mend();
    // The retry uses the default file operations, after `mend` has undone what `fail` did.
    const ImportResult retry = ImportIntoJournal(journal, second, "/april.tsw");
    if (retry.imported != ids.size() - 10 || retry.skipped != 5) {
        wrong << "the retry imported " << retry.imported << " and skipped " << retry.skipped << ": "
              << retry.error << "; ";
    }
    const auto counts = IdCounts(ReadFile(journal));
    // 10000 distinct keys, each exactly once. A missing or doubled transaction breaks one of the
    // two conditions.
    if (counts.size() != ids.size() ||
        std::any_of(counts.begin(), counts.end(), [](const auto& c) { return c.second != 1; })) {
        wrong << "the journal does not hold each transaction once; ";
    }
    // An empty string means every check passed; otherwise the report holds each problem found,
    // separated by "; ".
    return wrong.str();
}

// Each case makes one step of writing the new journal fail with the given error. `skip` lets that
// many calls to the step succeed first.
TEST(StandinJournal, FailedWriteLeavesItAsItWasAndARetryAddsEachOnce) {
    using Step = qifimport::testing::FailingFileOps::Step;
    const struct {
        Step step;
        std::errc error;
        int skip;
    } cases[] = {
        {Step::Write, std::errc::no_space_on_device, 0},
        {Step::Write, std::errc::no_space_on_device, 1},  // after a first megabyte
        {Step::Flush, std::errc::io_error, 0},
        {Step::Replace, std::errc::permission_denied, 0},
    };
    // Both hooks do nothing, because the injected failure comes from FailingFileOps itself.
    const std::function<void()> nothing = [] {};
    for (const auto& c : cases) {
        TempDir dir;
        qifimport::testing::FailingFileOps failing(c.step, c.error, c.skip);
        EXPECT_EQ(FailThenRetry(JournalPath(dir.path()), failing, nothing, nothing), "")
            << static_cast<int>(c.step) << " " << c.skip;
    }
}

// A real full disk: a small tmpfs, filled up before the second import.
TEST(StandinJournal, FullDiskLeavesItAsItWasAndARetryAddsEachOnce) {
    TempDir dir;
    // Mounting needs privilege, so the test is skipped where the mount call fails, and the reason
    // is printed.
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=4m") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    // Declared after `dir`, so it is destroyed first. The tmpfs is detached before TempDir removes
    // its folder, and MNT_DETACH lets this happen even while the mount is busy.
    const struct Unmount {
        const TempDir& dir;
        ~Unmount() { ::umount2(dir.path().c_str(), MNT_DETACH); }
    } unmount{dir};
    const auto filler = dir / "filler";
    // Writes 4 KiB blocks until a write fails, which fills the 4 MiB tmpfs. The stream closes when
    // the lambda returns.
    const auto fill = [&] {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    };
    // The real file operations, so the failure comes from the full filesystem. The mend step
    // removes the filler to free space for the retry.
    EXPECT_EQ(FailThenRetry(JournalPath(dir / "data"), qifimport::SystemFileOps(), fill,
                            [&] { std::filesystem::remove(filler); }),
              "");
}

// An import killed while it writes the new journal leaves a copy of it
// beside the journal, a whole one when killed at the rename. The next import
// removes it at once and adds what the killed one did not.
TEST(StandinJournal, NextImportRemovesWhatAKilledOneLeft) {
    using Step = qifimport::testing::FailingFileOps::Step;
    // `left` counts the files a kill leaves beside the journal. `done` marks a kill after the
    // rename, when the new journal is already in place.
    const struct {
        const char* what;
        Step step;
        int skip;
        bool unnamed;
        std::size_t left;  // files the kill leaves beside the journal
        bool done;         // the killed import's journal is in place
    } cases[] = {
        {"at the rename", Step::Replace, 0, true, 1, false},
        {"at the rename, no unnamed files", Step::Replace, 0, false, 1, false},
        {"after the first megabyte, no unnamed files", Step::Write, 1, false, 1, false},
        {"at the flush, no unnamed files", Step::Flush, 0, false, 1, false},
        {"at the close, no unnamed files", Step::Close, 0, false, 1, false},
        {"naming the new journal", Step::Link, 0, true, 0, false},
        {"after the rename", Step::SyncFolder, 0, true, 0, true},
    };
    std::vector<std::string> ids;
    for (int i = 0; i < 20000; ++i) {
        ids.push_back(std::to_string(i));
    }
    // This statement also holds ids 0 and 1, which the first import adds, so a later import of it
    // adds ids.size() - 2.
    const Statement all = StatementOf(kCheque, ids);
    // Lists everything in the journal's folder except the journal and its lock.
    const auto beside = [](const std::filesystem::path& journal) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(journal.parent_path())) {
            if (entry.path() != journal && entry.path() != journal.string() + ".lock") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto journal = JournalPath(dir.path());
        ASSERT_EQ(ImportIntoJournal(journal, StatementOf(kCheque, {"0", "1"}), "/march.tsw").error,
                  "");
        // Forked so that the injected kill ends only the child. A child that never reaches the
        // step exits normally, and the WIFSIGNALED assertion then fails.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // KillInstead makes the chosen step kill the process instead of returning the error.
            qifimport::testing::FailingFileOps ops(c.step, std::errc::io_error, c.skip);
            ops.KillInstead();
            if (!c.unnamed) {
                ops.NoUnnamedFiles();
            }
            ImportIntoJournal(journal, all, "/april.tsw", ops);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.what;
        // The leftovers are checked before the next import, so the cleanup seen after it is that
        // import's own doing.
        EXPECT_EQ(beside(journal).size(), c.left) << c.what;

        const ImportResult next = ImportIntoJournal(journal, all, "/april.tsw");
        EXPECT_EQ(next.error, "") << c.what;
        // After a kill at the rename step's successor the journal is already whole, so every id is
        // skipped; otherwise the 19998 new ones are added.
        EXPECT_EQ(next.imported, c.done ? 0 : ids.size() - 2) << c.what;
        EXPECT_EQ(beside(journal), std::vector<std::string>()) << c.what;
        const auto counts = IdCounts(ReadFile(journal));
        EXPECT_EQ(counts.size(), ids.size()) << c.what;
        EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](const auto& count) {
            return count.second == 1;
        })) << c.what;
    }
}

// Only what is provably a copy of the journal goes: the user's own regular
// file under the name a new journal is written under.
TEST(StandinJournal, RemovesOnlyLeftoverCopiesOfTheJournal) {
    enum Kind { File, Link, Folder, OtherUsers };
    // The one name shape removed is "journal.txt." followed by ten digits or lowercase letters and
    // then ".qifimport-tmp". Nine or eleven characters, an uppercase letter, a '-', another
    // separator, suffix or base name, or a prefix all keep the file. A link, a folder, or a file
    // of another owner is kept even when the name fits.
    const struct {
        const char* name;
        Kind kind;
        bool removed;
    } cases[] = {
        {"journal.txt.0123456789.qifimport-tmp", File, true},
        {"journal.txt.abcdefghiz.qifimport-tmp", File, true},
        {"journal.txt.012345678.qifimport-tmp", File, false},
        {"journal.txt.0123456789a.qifimport-tmp", File, false},
        {"journal.txt.012345678A.qifimport-tmp", File, false},
        {"journal.txt.01234-6789.qifimport-tmp", File, false},
        {"journal.txtx0123456789.qifimport-tmp", File, false},
        {"journal.txt.0123456789.qifimport-tmq", File, false},
        {"journal.csv.0123456789.qifimport-tmp", File, false},
        {"xjournal.txt.0123456789.qifimport-tmp", File, false},
        {"journal.txt.9876543210.qifimport-tmp", Link, false},
        {"journal.txt.aaaaaaaaaa.qifimport-tmp", Folder, false},
        {"journal.txt.bbbbbbbbbb.qifimport-tmp", OtherUsers, false},
    };
    TempDir dir;
    const auto journal = JournalPath(dir.path());
    // The journal's folder must exist before the planted files go into it.
    std::filesystem::create_directories(journal.parent_path());
    WriteFile(dir / "elsewhere.txt", "kept");
    for (const auto& c : cases) {
        const auto path = journal.parent_path() / c.name;
        if (c.kind == Link) {
            std::filesystem::create_symlink(dir / "elsewhere.txt", path);
        } else if (c.kind == Folder) {
            std::filesystem::create_directory(path);
        } else {
            WriteFile(path, "copy");
        }
        // The chown to another uid succeeds only for the administrator. Otherwise the file would
        // just be one of the user's own copies, so it is removed and its check is skipped below.
        if (c.kind == OtherUsers && ::chown(path.c_str(), 4242, 4242) != 0) {
            std::filesystem::remove(path);  // only the administrator may give a file away
        }
    }
    // A single import of one transaction must run the cleanup as a side effect.
    ASSERT_EQ(ImportIntoJournal(journal, StatementOf(kCheque, {"1"}), "/in.tsw").error, "");
    for (const auto& c : cases) {
        if (c.kind == OtherUsers && ::geteuid() != 0) {
            continue;
        }
        // symlink_status does not follow links, so a kept link is seen as a link, and only a
        // removed entry reads not_found.
        EXPECT_EQ(std::filesystem::symlink_status(journal.parent_path() / c.name).type() ==
                      std::filesystem::file_type::not_found,
                  c.removed)
            << c.name;
    }
    // The link's target must be untouched whether or not the link itself was removed.
    EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), "kept");
    EXPECT_EQ(ReadFile(journal), JournalLine("Cheque Account", "1"));
}

// The program itself, without a display: its answers go to the terminal.
TEST(StandinProgram, ImportsOrRefusesWithItsExitStatus) {
    TempDir dir;
    const auto good = Convert(dir, "Savings Account", kQif);
    WriteFile(dir / "bad.tsw", "OFXHEADER:100\r\n<OFX/>");
    // env -u drops both display variables so the program answers on the terminal. XDG_DATA_HOME
    // points its data below dir/data, where JournalPath(dir / "data") looks.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=" +
                            qifimport::testing::ShellQuote((dir / "data").string()) + " ";
    // std::system returns the shell's wait status, so only zero versus non-zero is checked. stdout
    // and stderr go to files that each run overwrites.
    const auto run = [&](const std::string& args) {
        return std::system((env + qifimport::testing::ShellQuote(STANDIN) + " " + args + " >" +
                            (dir / "out").string() + " 2>" + (dir / "err").string())
                               .c_str());
    };
    const auto journal = JournalPath(dir / "data");

    // A refused statement must fail and must not create the journal.
    EXPECT_NE(run(qifimport::testing::ShellQuote((dir / "bad.tsw").string())), 0);
    EXPECT_NE(ReadFile(dir / "err").find("Nothing was imported."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(journal));
    // A file that does not exist is refused the same way and leaves no journal.
    EXPECT_NE(run(qifimport::testing::ShellQuote((dir / "none.tsw").string())), 0);
    EXPECT_FALSE(std::filesystem::exists(journal));

    EXPECT_EQ(run(qifimport::testing::ShellQuote(good.string())), 0);
    EXPECT_EQ(ReadFile(dir / "out"),
              "Imported 2 transactions into Savings Account from out.tsw.\n");
    // For the savings account, -5.00 is written as DEBIT.
    EXPECT_NE(ReadFile(journal).find("Savings Account\t20240601\t-5.00\tDEBIT"), std::string::npos);

    // --write-account-list writes exactly AccountListText() to the given path.
    EXPECT_EQ(
        run("--write-account-list " + qifimport::testing::ShellQuote((dir / "list").string())), 0);
    EXPECT_EQ(ReadFile(dir / "list"), AccountListText());
    EXPECT_NE(run("--no-such-option"), 0);
}

// A statement file for the bank account whose transactions have these FITIDs.
std::string StatementFile(std::size_t account, const std::vector<std::string>& fitids) {
    // Builds an OFX 1.02 SGML statement for an account: header lines in "KEY: value" form, then
    // one DEBIT of -1.00 on 20240301 named "Shop <id>" per FITID. These are the same values
    // StatementOf and JournalLine use.
    const Account& a = DemoAccounts()[account];
    std::string list;
    for (const auto& id : fitids) {
        list +=
            "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20240301</DTPOSTED><TRNAMT>-1.00"
            "</TRNAMT><FITID>" +
            id + "</FITID><NAME>Shop " + id + "</NAME></STMTTRN>";
    }
    const std::string header =
        "OFXHEADER: 100\r\nDATA: OFXSGML\r\nVERSION: 102\r\nSECURITY: NONE\r\nENCODING: USASCII\r\n"
        "CHARSET: 1252\r\nCOMPRESSION: NONE\r\nOLDFILEUID: NONE\r\nNEWFILEUID: NONE\r\n";
    // The account's branch, number and type fill BANKACCTFROM, so the statement is for that demo
    // account.
    return header + "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><BANKID>" + a.branch +
           "</BANKID><ACCTID>" + a.number + "</ACCTID><ACCTTYPE>" + a.type +
           "</ACCTTYPE></BANKACCTFROM><BANKTRANLIST>" + list +
           "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
}

// libxml2 leaves out of a document what it had no memory for, not always
// with a word: whichever of its allocations fails, a statement is read
// whole or refused as short of memory.
TEST(StandinImport, ReadsWholeOrRefusesWhenLibxmlRunsShort) {
    TempDir dir;
    std::vector<std::string> ids;
    for (int i = 0; i < 30; ++i) {
        ids.push_back(std::to_string(i));
    }
    WriteFile(dir / "in.tsw", StatementFile(kCheque, ids));
    int refused = 0;
    // `whole` counts successful reads in a row. The loop ends after 50 in a row, or after 100000
    // limits if that never happens.
    int whole = 0;  // in a row; once allocations stop failing, all are
    for (int allowed = 0; whole < 50 && allowed < 100000; ++allowed) {
        Statement s;
        {
            // The failing allocator is in force only inside this block. Its destructor runs before
            // the results are checked.
            const qifimport::testing::FailingLibxmlMemory failing(allowed);
            s = ReadStatement(dir / "in.tsw");
        }
        if (!s.error.empty()) {
            ++refused;
            whole = 0;
            // A refusal must be for lack of memory and must bring no transactions with it, so
            // there is no partial read.
            EXPECT_NE(s.error.find("cannot be read: there is not enough memory"), std::string::npos)
                << allowed << ": " << s.error;
            EXPECT_TRUE(s.transactions.empty()) << allowed;
            continue;
        }
        ++whole;
        ASSERT_EQ(s.transactions.size(), ids.size()) << allowed;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const Transaction& t = s.transactions[i];
            // Joins each transaction's fields so that one assertion compares all of them, and the
            // failure message shows the whole record.
            ASSERT_EQ(t.fitid + "/" + t.name + "/" + t.amount + "/" + t.date,
                      ids[i] + "/Shop " + ids[i] + "/-1.00/20240301")
                << allowed;
        }
    }
    // Both outcomes must occur: some limit refused the read, and reads ended whole.
    EXPECT_EQ(whole, 50);
    EXPECT_GT(refused, 0);
}

// Runs a command without a display, with the stand-in's journal below `data`.
qifimport::testing::CommandResult WithoutDisplay(const std::filesystem::path& data,
                                                 std::vector<std::string> command) {
    // Prepends env's own arguments, so the command runs as `env -u DISPLAY -u WAYLAND_DISPLAY
    // XDG_DATA_HOME=<data> ...`.
    command.insert(command.begin(),
                   {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "XDG_DATA_HOME=" + data.string()});
    return qifimport::testing::RunCommand("env", command);
}

TEST(StandinProgram, ImportsOverlappingStatementsOnceAndSaysWhatItSkipped) {
    TempDir dir;
    // March holds ids 1 to 5, April 4 to 8 (adding 3 and skipping 2), May 8 and 9 (adding 1 and
    // skipping 1). Savings repeats ids 4 to 6 in another account, so all 3 are new.
    WriteFile(dir / "march.tsw", StatementFile(kCheque, {"1", "2", "3", "4", "5"}));
    WriteFile(dir / "april.tsw", StatementFile(kCheque, {"4", "5", "6", "7", "8"}));
    WriteFile(dir / "may.tsw", StatementFile(kCheque, {"8", "9"}));
    WriteFile(dir / "savings.tsw", StatementFile(kSavings, {"4", "5", "6"}));
    const struct {
        const char* file;
        const char* says;
    } runs[] = {
        {"march.tsw", "Imported 5 transactions into Cheque Account from march.tsw.\n"},
        {"april.tsw",
         "Imported 3 transactions into Cheque Account from april.tsw; 2 were already there and "
         "were skipped.\n"},
        {"may.tsw",
         "Imported 1 transaction into Cheque Account from may.tsw; 1 was already there and was "
         "skipped.\n"},
        {"savings.tsw", "Imported 3 transactions into Savings Account from savings.tsw.\n"},
    };
    for (const auto& run : runs) {
        const auto r = WithoutDisplay(dir / "data", {STANDIN, (dir / run.file).string()});
        EXPECT_EQ(r.status, 0) << run.file << ": " << r.err;
        // The message must use the singular for one ("1 transaction", "1 was") and the plural
        // otherwise.
        EXPECT_EQ(r.out, run.says);
    }
    const auto counts = IdCounts(ReadFile(JournalPath(dir / "data")));
    // Nine distinct cheque ids plus three savings ids.
    EXPECT_EQ(counts.size(), 9U + 3U);
    for (const auto& [id, count] : counts) {
        EXPECT_EQ(count, 1) << id;
    }
}

// Two statements handed over at once: each import sees the other's lines.
TEST(StandinProgram, ImportsAtOnceKeepEveryTransaction) {
    TempDir dir;
    // In `sh -c`, the word after the script becomes $0, here the program. `for f` walks the
    // remaining arguments, and each import runs in the background before `wait` collects them all.
    std::vector<std::string> command = {"sh", "-c",
                                        "for f; do \"$0\" \"$f\" >/dev/null & done; wait", STANDIN};
    // 6 × 2000 = 12000 distinct ids. A journal that lost one import's lines to another would hold
    // fewer.
    constexpr int kRuns = 6;
    constexpr int kEach = 2000;
    for (int run = 0; run < kRuns; ++run) {
        std::vector<std::string> ids;
        for (int i = 0; i < kEach; ++i) {
            ids.push_back(std::to_string(run) + "-" + std::to_string(i));
        }
        const auto file = dir / ("s" + std::to_string(run) + ".tsw");
        WriteFile(file, StatementFile(kCheque, ids));
        command.push_back(file.string());
    }
    // `wait` with no operands exits 0, so the status does not reflect each import; the id count
    // below does.
    ASSERT_EQ(WithoutDisplay(dir / "data", command).status, 0);
    EXPECT_EQ(IdCounts(ReadFile(JournalPath(dir / "data"))).size(),
              static_cast<std::size_t>(kRuns * kEach));
}

// What one run of the stand-in took.
struct Measured {
    // Stays -1 unless the child exited normally, for example when it was killed or the wait
    // failed.
    int status = -1;
    int signal = 0;  // the one that ended it, if any
    double seconds = 0;
    long peakMiB = 0;  // counts the pages of the test it was forked from, too
    std::string err;
};

// Runs the program on `file`, within `addressSpace` bytes of memory
// (RLIMIT_AS) when one is given.
Measured RunMeasured(const std::filesystem::path& file, const std::filesystem::path& data,
                     const std::filesystem::path& err, rlim_t addressSpace = RLIM_INFINITY) {
    // The child's environment is XDG_DATA_HOME first, then the parent's entries without DISPLAY,
    // WAYLAND_DISPLAY or an earlier XDG_DATA_HOME. `rfind(prefix, 0) == 0` is a starts-with test.
    std::vector<std::string> env = {"XDG_DATA_HOME=" + data.string()};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("XDG_DATA_HOME=", 0) != 0) {
            env.emplace_back(entry);
        }
    }
    // execve needs a null-terminated array of char*. It points into `env`, which lives until the
    // function returns.
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string program = STANDIN;
    std::string path = file.string();
    // execve does not search PATH, so STANDIN has to be a path to the program.
    char* argv[] = {program.data(), path.data(), nullptr};
    // The clock starts before the fork, so the time includes fork and exec.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, stderr goes to the `err` file, created or emptied with mode 0600.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        // Soft and hard limits are set alike; with RLIM_INFINITY the address space stays
        // unlimited.
        const rlimit limit{addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &limit);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    Measured m;
    int status = 0;
    rusage usage{};
    // wait4 returns the resource usage of this child alone.
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        if (WIFEXITED(status)) {
            m.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            m.signal = WTERMSIG(status);
        }
    }
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // On Linux ru_maxrss is in kilobytes; dividing by 1024 gives MiB, rounded down.
    m.peakMiB = usage.ru_maxrss / 1024;
    m.err = ReadFile(err);
    return m;
}

// The program for every .tsw file, downloads included: a hostile file is
// refused at once, before it costs memory, and libxml2 prints nothing.
TEST(StandinProgram, RefusesHostileFilesQuicklyInLittleMemory) {
    TempDir dir;
    const std::string good = ReadFile(Convert(dir, "Cheque Account", kQif));
    const std::string header = good.substr(0, 150);
    std::string body = good.substr(150);
    // Puts a reference to entity j into the first name.
    body.replace(body.find("<NAME>") + 6, 0, "&j;");
    // Entity a is 10 characters, and each of b to j is ten references to the one before. So b
    // expands to 100 characters, c to 1000, and j to 10^10.
    std::string laughs = "<!DOCTYPE OFX [<!ENTITY a \"aaaaaaaaaa\">";
    for (char e = 'b'; e <= 'j'; ++e) {
        laughs += std::string("<!ENTITY ") + e + " \"";
        for (int i = 0; i < 10; ++i) {
            laughs += std::string("&") + static_cast<char>(e - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += "]>";
    // 40 KB that expand to a name of 100 MB.
    std::string blowup = body;
    std::string references;
    for (int i = 0; i < 10000; ++i) {
        references += "&x;";
    }
    blowup.replace(blowup.find("&j;"), 3, references);
    std::string undefinedByte = good;
    // A 0x81 byte inside the name.
    undefinedByte.replace(undefinedByte.find("<NAME>") + 6, 0, "\x81");
#if defined(__SANITIZE_ADDRESS__)
    // The child's peak counts this test's pages, which the sanitizer makes
    // hundreds of megabytes: only the plain build can tell.
    constexpr long kPeakMiB = 0;
#else
    // Bound on the child's peak resident memory, in MiB.
    constexpr long kPeakMiB = 50;
#endif
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"billion laughs", header + "<?xml version=\"1.0\"?>" + laughs + body,
         "has a document type declaration"},
        {"entities that grow out of proportion",
         header + "<!DOCTYPE OFX [<!ENTITY x \"" + std::string(10000, 'x') + "\">]>" + blowup,
         "has a document type declaration"},
        {"external document type",
         header + "<!DOCTYPE OFX SYSTEM \"http://127.0.0.1:9/ofx.dtd\">" + body,
         "has a document type declaration"},
        {"entity without a declaration", header + body, "cannot be read"},
        {"byte that Windows-1252 leaves undefined", undefinedByte, "cannot be read"},
        {"larger than the limit", header, "is larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "in.tsw", c.bytes);
        // The size case alone holds only the header. resize_file pads it with zero bytes to one
        // byte over kMaxStatementBytes without writing them one by one.
        if (c.bytes == header) {
            std::filesystem::resize_file(dir / "in.tsw", kMaxStatementBytes + 1);
        }
        const Measured m = RunMeasured(dir / "in.tsw", dir / "data", dir / "err");
        // Every hostile file must end with status 1 in under a second.
        EXPECT_EQ(m.status, 1) << c.what;
        EXPECT_LT(m.seconds, 1.0) << c.what;
        if (kPeakMiB > 0) {
            EXPECT_LT(m.peakMiB, kPeakMiB) << c.what;
        }
        // Exactly one stderr line, beginning with "Nothing was imported. ". Any extra libxml2
        // message would add a line and fail the count check.
        EXPECT_EQ(m.err.rfind("Nothing was imported. ", 0), 0U) << c.what << ": " << m.err;
        EXPECT_NE(m.err.find(c.says), std::string::npos) << c.what << ": " << m.err;
        EXPECT_EQ(std::count(m.err.begin(), m.err.end(), '\n'), 1) << c.what << ": " << m.err;
        EXPECT_FALSE(std::filesystem::exists(JournalPath(dir / "data"))) << c.what;
        // Prints the timings for inspection; nothing is asserted on this output.
        std::printf("%s: %.3f s, at most %ld MiB\n", c.what, m.seconds, m.peakMiB);
    }
}

// Short of memory anywhere, the program imports every transaction of a
// statement or none and says why; it never aborts or crashes, and the
// journal stays as it was. The limits run from too little to start the
// program to plenty.
TEST(StandinProgram, ImportsAllOrNothingWhenMemoryIsShort) {
    if (qifimport::testing::kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits allow";
    }
    TempDir dir;
    std::vector<std::string> ids;
    for (int i = 0; i < 20000; ++i) {
        ids.push_back(std::to_string(i));
    }
    // 20000 transactions, large enough that the memory limits below affect the run.
    WriteFile(dir / "big.tsw", StatementFile(kCheque, ids));
    const auto journal = JournalPath(dir / "data");
    // A savings line already in the journal. An import must keep it first, and a refusal must keep
    // the journal byte for byte.
    const std::string before = JournalLine("Savings Account", "1");
    int imported = 0, refused = 0;
    // Limits from 40 to 238 MiB in steps of 6, which is 34 runs.
    for (rlim_t mib = 40; mib <= 240; mib += 6) {
        std::filesystem::create_directories(journal.parent_path());
        WriteFile(journal, before);
        // Shifting by 20 converts MiB to bytes; 40 becomes 41943040.
        const Measured m = RunMeasured(dir / "big.tsw", dir / "data", dir / "err", mib << 20U);
        // 127 is the child's exit code when execve fails, and is taken here as too little memory
        // to start the program.
        if (m.status == 127) {
            continue;  // too little to load the program's libraries
        }
        // No signal, so an abort or a crash fails the test instead of counting as a refusal.
        ASSERT_EQ(m.signal, 0) << mib << " MiB: " << m.err;
        const std::string after = ReadFile(journal);
        if (m.status == 0) {
            ++imported;
            EXPECT_EQ(after.rfind(before, 0), 0U) << mib << " MiB";
            // 20001 keys: the savings line plus cheque ids 0 to 19999, since the same id in
            // another account is a separate key.
            EXPECT_EQ(IdCounts(after).size(), ids.size() + 1) << mib << " MiB";
        } else {
            ++refused;
            EXPECT_EQ(m.status, 1) << mib << " MiB";
            EXPECT_EQ(after, before) << mib << " MiB";
            EXPECT_EQ(m.err.rfind("Nothing was imported. ", 0), 0U) << mib << " MiB: " << m.err;
            EXPECT_NE(m.err.find("there is not enough memory"), std::string::npos)
                << mib << " MiB: " << m.err;
            EXPECT_EQ(std::count(m.err.begin(), m.err.end(), '\n'), 1) << mib << " MiB: " << m.err;
        }
        // At most two entries, the journal and its lock; a leftover copy would make a third.
        EXPECT_LE(std::distance(std::filesystem::directory_iterator(journal.parent_path()),
                                std::filesystem::directory_iterator()),
                  2)
            << mib << " MiB: more than the journal and its lock";
    }
    // The range must produce both outcomes, or it does not test the boundary between them.
    EXPECT_GT(imported, 0);
    EXPECT_GT(refused, 0);
}

TEST(StandinRegistration, RegistersAndUnregistersExactlyItsOwn) {
    TempDir dir;
    const auto data = dir / "data";
    const auto config = dir / "config";
    std::filesystem::create_directories(config);
    // Associations already set for text/plain that registering and unregistering must leave in
    // place.
    WriteFile(config / "mimeapps.list",
              "[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\n"
              "text/plain=editor.desktop;\n");
    std::string error;
    // A path with a blank, so the Exec line's quoting is exercised.
    const std::filesystem::path exe = "/opt/tally stone/tallystone-standin";
    ASSERT_TRUE(Register(exe, data, config, error)) << error;
    const std::string once = ReadFile(config / "mimeapps.list");
    // Registering a second time must leave mimeapps.list byte for byte as it was after the first
    // time.
    ASSERT_TRUE(Register(exe, data, config, error)) << error;
    EXPECT_EQ(ReadFile(config / "mimeapps.list"), once);
    EXPECT_NE(once.find("application/x-tallystone-statement=tallystone-standin.desktop"),
              std::string::npos);
    EXPECT_NE(once.find("text/plain=editor.desktop"), std::string::npos);
    const std::string desktop = ReadFile(data / "applications" / "tallystone-standin.desktop");
    // The path is quoted as one argument and followed by %f, which receives the statement file.
    EXPECT_NE(desktop.find("Exec=\"/opt/tally stone/tallystone-standin\" %f\n"), std::string::npos);
    EXPECT_NE(desktop.find("MimeType=application/x-tallystone-statement;\n"), std::string::npos);
    EXPECT_NE(ReadFile(data / "mime" / "packages" / "tallystone-standin.xml")
                  .find("<glob pattern=\"*.tsw\"/>"),
              std::string::npos);
    // The same files as the package installs, bar the program's path.
    const std::filesystem::path installed = QIFIMPORT_SOURCE_DIR "/tools/tallystone-standin";
    // The generated MIME package file must equal the one shipped in the source tree.
    EXPECT_EQ(ReadFile(data / "mime" / "packages" / "tallystone-standin.xml"),
              ReadFile(installed / "tallystone-standin.xml"));
    std::string system = ReadFile(installed / "tallystone-standin.desktop");
    // 23 is the length of "Exec=" plus the 18-character program name. The packaged entry's bare
    // name is swapped for the quoted path, and the rest must match.
    system.replace(system.find("Exec=tallystone-standin"), 23,
                   "Exec=\"/opt/tally stone/tallystone-standin\"");
    EXPECT_EQ(desktop, system);
    // The compiled database knows the type by its glob.
    EXPECT_NE(ReadFile(data / "mime" / "globs2").find("application/x-tallystone-statement:*.tsw"),
              std::string::npos);

    // Unregistering twice must succeed both times, so removing what is already gone is no error.
    ASSERT_TRUE(Unregister(data, config, error)) << error;
    ASSERT_TRUE(Unregister(data, config, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(data / "applications" / "tallystone-standin.desktop"));
    EXPECT_FALSE(std::filesystem::exists(data / "mime" / "packages" / "tallystone-standin.xml"));
    EXPECT_EQ(ReadFile(data / "mime" / "globs2").find("tallystone"), std::string::npos);
    const std::string after = ReadFile(config / "mimeapps.list");
    EXPECT_EQ(after.find("tallystone"), std::string::npos);
    // Unregistering removes every trace of the statement type while keeping the text/plain
    // association.
    EXPECT_NE(after.find("text/plain=editor.desktop"), std::string::npos);
}

// Wherever the program lies, its desktop entry runs exactly it: the Exec
// line quotes and escapes the path, and "%" is written "%%" since a lone one
// starts a field code.
TEST(StandinRegistration, DesktopEntryRunsTheProgramWhereverItLies) {
    // A lone '%' in the path leads to an `env` prefix and every '%' doubled. '"', '`', '$' and '\'
    // each get a backslash inside the quotes, and the entry's string escaping doubles every
    // backslash again.
    const struct {
        std::string path;
        std::string exec;  // as it stands in the file
    } cases[] = {
        {"/opt/tally stone/tallystone-standin", "\"/opt/tally stone/tallystone-standin\""},
        {"/opt/100% sure/%f/tallystone-standin", "env \"/opt/100%% sure/%%f/tallystone-standin\""},
        {"/opt/a\"b`c$d\\e/tallystone-standin",
         "\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e/tallystone-standin\""},
    };
    std::string error;
    for (const auto& c : cases) {
        TempDir dir;
        // Each case registers into a fresh folder and looks for the whole Exec line, framed by
        // newlines.
        ASSERT_TRUE(Register(c.path, dir / "data", dir / "config", error)) << error;
        EXPECT_NE(ReadFile(dir / "data" / "applications" / kDesktopFile)
                      .find("\nExec=" + c.exec + " %f\n"),
                  std::string::npos)
            << c.path;
    }

    // GIO starts a program lying where all of that comes together.
    TempDir dir;
    // One folder name that combines a quote, backtick, dollar, backslash, blank and percent sign.
    const auto folder = dir / "a\"b`c$d\\e f 100%";
    std::filesystem::create_directories(folder);
    const auto program = folder / "tallystone-standin";
    const auto args = dir / "args";
    // The script writes $0 and its arguments, one per line, to args.new and then renames it. The
    // polling loop below therefore sees either no file or a whole one.
    WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >" +
                           qifimport::testing::ShellQuote(args.string() + ".new") + " && mv " +
                           qifimport::testing::ShellQuote(args.string() + ".new") + " " +
                           qifimport::testing::ShellQuote(args.string()) + "\n");
    // owner_all gives the owner read, write and execute permission, so the launch can run the
    // script.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(Register(program, dir / "data", dir / "config", error)) << error;
    // GIO parses the written entry; a null result means it could not load it.
    GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(
        (dir / "data" / "applications" / kDesktopFile).c_str());
    ASSERT_NE(app, nullptr);
    GFile* statement = g_file_new_for_path((dir / "june.tsw").c_str());
    // A single-element list built on the stack; its next and prev pointers are null.
    GList files{statement, nullptr, nullptr};
    GError* gerror = nullptr;
    // The launched program runs as its own process, so its output is awaited below.
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(app), &files, nullptr, &gerror))
        << (gerror != nullptr ? gerror->message : "");
    g_clear_error(&gerror);
    g_object_unref(statement);
    g_object_unref(app);
    // Polls every 50 ms, up to 100 times, which is 5 seconds in all.
    for (int i = 0; i < 100 && !std::filesystem::exists(args); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // $0 must equal the program's path exactly, which shows the Exec line was unquoted correctly,
    // and %f must become the statement's path.
    EXPECT_EQ(ReadFile(args), program.string() + "\n" + (dir / "june.tsw").string() + "\n");
}

TEST(StandinRegistration, UnregisterKeepsOtherDefaultsForTheType) {
    TempDir dir;
    std::filesystem::create_directories(dir / "config");
    // The default for the statement type lists another entry before this program's own.
    WriteFile(dir / "config" / "mimeapps.list",
              "[Default Applications]\napplication/x-tallystone-statement=other.desktop;"
              "tallystone-standin.desktop;\n");
    std::string error;
    ASSERT_TRUE(Unregister(dir / "data", dir / "config", error)) << error;
    // Only the program's own entry is removed; the other default and its trailing ';' stay.
    EXPECT_NE(ReadFile(dir / "config" / "mimeapps.list")
                  .find("application/x-tallystone-statement=other.desktop;"),
              std::string::npos);
}

}  // namespace
}  // namespace standin
