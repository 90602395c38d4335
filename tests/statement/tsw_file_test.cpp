// SPDX-License-Identifier: GPL-3.0-or-later
#include "statement/tsw_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/failing_file_ops.h"
#include "tests/support/failing_libxml_memory.h"
#include "tests/support/memory_limit.h"
#include "tests/support/recording_messages.h"
#include "tests/support/system_reasons.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::Names;
using testing::ReadFile;
using testing::RecordingMessages;
using testing::TempDir;
using testing::WriteFile;

// Payee, memo and number default to empty, which the later cases treat as absent.
CQIFTx Tx(std::string date, std::string amount, std::string payee = "", std::string memo = "",
          std::string num = "") {
    CQIFTx t;
    t.set_sDate(std::move(date));
    t.set_sAmount(std::move(amount));
    t.set_sPayee(std::move(payee));
    t.set_sMemo(std::move(memo));
    t.set_sNum(std::move(num));
    return t;
}

CAcctInfo Account(std::string type) {
    CAcctInfo a;
    a.AcctName = "Cheque";
    a.AcctType = std::move(type);
    a.CurDef = "AUD";
    a.AcctNum = "12345678";
    a.BranchNum = "062-000";
    a.BID = "B42";
    return a;
}

// Members are built in declaration order, so dir must stay above path; the writer's third argument
// returns a fixed date, which the expected outputs show in DTSERVER and in every date left empty.
struct Statement {
    TempDir dir;
    std::filesystem::path path = dir / "out.tsw";
    RecordingMessages messages;
    CTSWFile writer{Libxml2ParserFactory(), &messages, [] { return std::string("20261208"); }};

    // Writes a whole statement and returns the file's bytes.
    std::string Write(const CAcctInfo& account, const std::vector<CQIFTx>& transactions,
                      const std::string& start, const std::string& end) {
        // The writer's calls must come in this order: create, standard info, each transaction, the
        // start and end dates, the ledger balance, then save.
        EXPECT_TRUE(writer.CreateFile(path));
        EXPECT_TRUE(writer.WriteOFXStandardInfo(account));
        for (const auto& t : transactions) {
            EXPECT_TRUE(writer.WriteOFXTrans(t, account));
        }
        writer.InsertSTMTStartEndDate(account, start, end);
        writer.InsertLEDGERBAL(account, end);
        EXPECT_TRUE(writer.SaveFile());
        return ReadFile(path);
    }
};

// Nine CRLF-ended lines, 150 bytes in all.
const std::string kHeader =
    "OFXHEADER: 100\r\nDATA: OFXSGML\r\nVERSION: 102\r\nSECURITY: NONE\r\nENCODING: USASCII\r\n"
    "CHARSET: 1252\r\nCOMPRESSION: NONE\r\nOLDFILEUID: NONE\r\nNEWFILEUID: NONE\r\n";

// DTSERVER is the fixture's clock date and TLYS.BID the account's BID.
const std::string kSignOn =
    "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY><MESSAGE>OK</MESSAGE>"
    "</STATUS><DTSERVER>20261208</DTSERVER><LANGUAGE>ENG</LANGUAGE><TLYS.BID>B42</TLYS.BID>"
    "</SONRS></SIGNONMSGSRSV1>";
const std::string kStatus =
    "<TRNUID>1</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY><MESSAGE>OK</MESSAGE>"
    "</STATUS>";

// Only "TSW" or "tsw" counts, mixed case does not, the name before the extension must be
// non-empty, and folders in the path are allowed.
TEST(TswFile, StatementNamesEndInTswWithANameOfTheirOwn) {
    const struct {
        const char* path;
        bool statement;
    } cases[] = {
        {"a.TSW", true},      {"a.tsw", true},  {"dir/June 2024.TSW", true},
        {"a.Tsw", false},     {".TSW", false},  {"dir/.tsw", false},
        {"a.TSW.qif", false}, {"a.ofx", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTSWFile::IsStatementName(c.path), c.statement) << c.path;
    }
}

TEST(TswFile, HeaderIsNineLinesOf150Bytes) {
    EXPECT_EQ(CTSWFile::kHeader, kHeader);
    EXPECT_EQ(kHeader.size(), 150U);
}

// Empty dates become the clock date in DTSTART, DTEND and DTASOF; a CHECKING account takes the
// bank message set with BANKID and ACCTTYPE, and the file ends with a single "\n".
TEST(TswFile, BankStatementWithoutTransactions) {
    Statement s;
    EXPECT_EQ(s.Write(Account("CHECKING"), {}, "", ""),
              kHeader + "<OFX>" + kSignOn + "<BANKMSGSRSV1><STMTTRNRS>" + kStatus +
                  "<STMTRS><CURDEF>AUD</CURDEF><BANKACCTFROM><BANKID>062-000</BANKID>"
                  "<ACCTID>12345678</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>"
                  "<BANKTRANLIST><DTSTART>20261208</DTSTART><DTEND>20261208</DTEND>"
                  "</BANKTRANLIST><LEDGERBAL><BALAMT>0.00</BALAMT><DTASOF>20261208</DTASOF>"
                  "</LEDGERBAL>"
                  "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
}

// A CREDIT account takes the credit-card set, whose account holds only ACCTID; the second
// transaction has no payee, so its NAME is its memo, and CHECKNUM appears only where a number was
// given.
TEST(TswFile, CreditCardStatementWithTransactions) {
    Statement s;
    const std::string file = s.Write(
        Account("CREDIT"),
        {Tx("20080315", "-12.50", "Shop", "", "1001"), Tx("20080316", "40.00", "", "Refund")},
        "20080315", "20080316");
    EXPECT_EQ(file,
              kHeader + "<OFX>" + kSignOn + "<CREDITCARDMSGSRSV1><CCSTMTTRNRS>" + kStatus +
                  "<CCSTMTRS><CURDEF>AUD</CURDEF><CCACCTFROM><ACCTID>12345678</ACCTID>"
                  "</CCACCTFROM><BANKTRANLIST><DTSTART>20080315</DTSTART><DTEND>20080316</DTEND>"
                  "<STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20080315</DTPOSTED>"
                  "<TRNAMT>-12.50</TRNAMT><FITID>6EF999031D49A6E72045E04007DEA773</"
                  "FITID><CHECKNUM>1001</CHECKNUM>"
                  "<NAME>Shop</NAME><MEMO></MEMO></STMTTRN>"
                  "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20080316</DTPOSTED>"
                  "<TRNAMT>40.00</TRNAMT><FITID>6D3ADC5A38C1516C33884A16D2070E87</"
                  "FITID><NAME>Refund</NAME>"
                  "<MEMO>Refund</MEMO>"
                  "</STMTTRN></BANKTRANLIST><LEDGERBAL><BALAMT>0.00</BALAMT>"
                  "<DTASOF>20080316</DTASOF></LEDGERBAL></CCSTMTRS></CCSTMTTRNRS>"
                  "</CREDITCARDMSGSRSV1></OFX>\n");
}

// Reads one element's text from the statement body.
std::string Element(const std::string& file, const std::string& name, std::size_t nth = 0) {
    // Steps past each earlier "<name>" to the nth one, returning "(none)" when there are fewer; a
    // missing closing tag makes the length npos - pos, so substr takes the rest of the file.
    std::size_t pos = 0;
    for (std::size_t i = 0; i <= nth; ++i) {
        pos = file.find("<" + name + ">", pos);
        if (pos == std::string::npos) {
            return "(none)";
        }
        pos += name.size() + 2;
    }
    return file.substr(pos, file.find("</" + name + ">", pos) - pos);
}

// The type check is case-sensitive: "credit" behaves as a bank account, and an empty type counts
// as bank too, so 5 is a CREDIT.
TEST(TswFile, TransactionTypeBySignAndAccount) {
    struct Case {
        const char* type;
        const char* amount;
        const char* trntype;
    };
    const Case cases[] = {
        {"CHECKING", "-12.50", "DEBIT"},
        {"CHECKING", "12.50", "CREDIT"},
        {"CHECKING", "+1", "CREDIT"},
        {"CREDIT", "-12.50", "CREDIT"},
        {"CREDIT", "12.50", "DEBIT"},
        {"credit", "-12.50", "DEBIT"},
        {"", "5", "CREDIT"},
    };
    for (const auto& c : cases) {
        Statement s;
        const std::string file = s.Write(Account(c.type), {Tx("20080101", c.amount)}, "", "");
        EXPECT_EQ(Element(file, "TRNTYPE"), c.trntype) << c.type << " " << c.amount;
        // TRNAMT is the QIF text as written, so "+1" keeps its sign.
        EXPECT_EQ(Element(file, "TRNAMT"), c.amount);
    }
    // A lowercase type is still written to ACCTTYPE, inside the bank message set.
    Statement lower;
    const std::string file = lower.Write(Account("credit"), {}, "", "");
    EXPECT_EQ(Element(file, "ACCTTYPE"), "credit");
    EXPECT_NE(file.find("<BANKMSGSRSV1>"), std::string::npos);
}

// From the cases: a blank payee gives way to the memo, then to "Not Provided"; NAME keeps the
// first 32 characters and CHECKNUM the last 12, while the memo stays whole but has '&' escaped.
TEST(TswFile, NameAndCheckNumberLimitsCountCharacters) {
    struct Case {
        CQIFTx tx;
        const char* name;
        const char* checkNum;
        const char* memo;
    };
    // Forty ASCII characters, one of them '&', so the memo's escaping shows.
    const std::string forty = "0123456789abcdefghijABCDEFGHIJ!@#$%^&*()";
    const std::string accented =
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
        "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    const Case cases[] = {
        {Tx("20080101", "1"), "Not Provided", "(none)", ""},
        {Tx("20080101", "1", "", "abc"), "abc", "(none)", "abc"},
        // A payee of blanks names nobody.
        {Tx("20080101", "1", "   ", "abc"), "abc", "(none)", "abc"},
        {Tx("20080101", "1", " \xC2\xA0\t", " "), "Not Provided", "(none)", " "},
        {Tx("20080101", "1", forty, forty), "0123456789abcdefghijABCDEFGHIJ!@", "(none)",
         "0123456789abcdefghijABCDEFGHIJ!@#$%^&amp;*()"},
        {Tx("20080101", "1", "P", "", "123456789012345"), "P", "456789012345", ""},
        {Tx("20080101", "1", "P", "", "123456789012"), "P", "123456789012", ""},
        // 32 characters, 64 bytes in UTF-8, 32 bytes in the file.
        {Tx("20080101", "1", accented + accented, "", accented), "", "", ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Statement s;
        const std::string file = s.Write(Account("CHECKING"), {c.tx}, "", "");
        // The last case is checked apart because its expected text is raw bytes: each character
        // becomes one byte, all 32 fit in NAME, and the last 12 of 16 stay in CHECKNUM.
        if (i + 1 == std::size(cases)) {
            EXPECT_EQ(Element(file, "NAME"), std::string(32, '\xE9'));
            EXPECT_EQ(Element(file, "CHECKNUM"), std::string(12, '\xE9'));
            continue;
        }
        EXPECT_EQ(Element(file, "NAME"), c.name) << i;
        EXPECT_EQ(Element(file, "CHECKNUM"), c.checkNum) << i;
        EXPECT_EQ(Element(file, "MEMO"), c.memo) << i;
    }
}

#ifndef _WIN32
// Cutting a field keeps nothing per character: a 50 MB check number is cut
// to its last 12 characters within a few MB more than the text itself
// (a table of where each character starts would take 400 MB).
TEST(TswFile, LongCheckNumberIsCutWithinBoundedMemory) {
    // The address-space limit below would fail under AddressSanitizer for reasons other than the
    // writer.
    if (testing::kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
    }
    Statement s;
    const std::vector<CQIFTx> txs = {
        Tx("20080101", "1", "P", "", std::string(50U * 1000U * 1000U, '7') + "123456789012")};
    // The 50 MB text is already mapped when this is measured, so the child gets 48 MiB beyond it
    // for the whole write.
    const rlim_t limit = testing::MappedBytes() + 48U * 1024U * 1024U;
    // The limit is set only in a forked child so the test process keeps its own; the child ends
    // with _exit, 0 for the right digits, 1 for wrong ones, 2 for any exception such as a failed
    // allocation.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        try {
            const std::string file = s.Write(Account("CHECKING"), txs, "", "");
            _exit(Element(file, "CHECKNUM") == "123456789012" ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal, not just a nonzero exit, fails the test.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST(TswFile, SequenceFitidsCountFromZeroInOrder) {
    Statement s;
    // Under the Sequence scheme the nth transaction's FITID is n from zero; amounts equal to the
    // index show the order is kept too.
    s.writer.SetFitidScheme(FitidScheme::Sequence);
    std::vector<CQIFTx> txs;
    for (int i = 0; i < 40; ++i) {
        txs.push_back(Tx("20080101", std::to_string(i)));
    }
    const std::string file = s.Write(Account("CHECKING"), txs, "20080101", "20080101");
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(Element(file, "FITID", static_cast<std::size_t>(i)), std::to_string(i));
        EXPECT_EQ(Element(file, "TRNAMT", static_cast<std::size_t>(i)), std::to_string(i));
    }
}

// The ids of the transactions of one statement, in order.
std::vector<std::string> Fitids(const std::vector<CQIFTx>& txs) {
    // Each call writes its own statement, so the ids come from these transactions alone.
    Statement s;
    const std::string file = s.Write(Account("CHECKING"), txs, "20080101", "20080131");
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < txs.size(); ++i) {
        ids.push_back(Element(file, "FITID", i));
    }
    return ids;
}

TEST(TswFile, ContentFitidsFollowTheTransactionNotItsPlace) {
    const CQIFTx coffee = Tx("20080101", "-3.20", "Coffee");
    const CQIFTx rent = Tx("20080102", "-900.00", "Rent", "March", "101");
    // The recipe is fixed. The values come from a separate implementation in
    // Python: the date; the amount as Decimal(text) * 100, normalised and
    // written without exponent ("-320"); the check number stripped; payee
    // and memo with every run of blanks as one space, stripped and
    // str.casefold()ed; joined by U+001F, NFC, UTF-8, hashed by FNV-1a 128
    // with Python's integers, and for the second identical one that hash
    // continued over U+001F and "1".
    const auto ids = Fitids({coffee, coffee, rent});
    // With the default scheme two identical coffees still get different ids, the second marked by
    // its occurrence.
    EXPECT_EQ(ids[0], "3931E432AA4BC063C8E4286E9406F37D");
    EXPECT_EQ(ids[1], "BB1314AB881CD453F97B53DCFA14B07D");
    EXPECT_EQ(ids[2], "A4EDB84C7A668E59C17F0AA5B51563D4");
    // The same transactions in another download, later and among others,
    // keep their ids.
    const auto later = Fitids({Tx("20071231", "1.00"), coffee, rent, coffee});
    EXPECT_EQ(later[1], ids[0]);
    EXPECT_EQ(later[2], ids[2]);
    EXPECT_EQ(later[3], ids[1]);
    // Each id is 32 uppercase hex digits.
    for (const auto& id : later) {
        EXPECT_EQ(id.size(), 32U) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    }

    // Any value the bank wrote makes another transaction; its spelling
    // (blanks, case, the amount's form) does not.
    struct Case {
        CQIFTx tx;
        bool sameAsRent;
    };
    // Date, amount value or sign, check number, memo, an empty number, a payee and memo run
    // together, or a blank inside a word each make another id; outer blanks, case and "-900",
    // "-900,00" or "-900.0" do not.
    const Case cases[] = {
        {Tx("20080103", "-900.00", "Rent", "March", "101"), false},
        {Tx("20080102", "-900.01", "Rent", "March", "101"), false},
        {Tx("20080102", "-900.00", "Rent", "March", "102"), false},
        {Tx("20080102", "-900.00", "Rent ", "March", "101"), true},
        {Tx("20080102", "-900.00", "Rent", "April", "101"), false},
        {Tx("20080102", "-900.00", "Rent", " March", " 101"), true},
        {Tx("20080102", "-900.00", "RentMarch", "", "101"), false},
        {Tx("20080102", "-900.00", "Rent", "March", ""), false},
        {Tx("20080102", "-900", "RENT", "march", "101"), true},
        {Tx("20080102", "-900,00", "rent", " MARCH\t", "101 "), true},
        {Tx("20080102", "-900.0", "Rent", "March", "101"), true},
        {Tx("20080102", "900.00", "Rent", "March", "101"), false},
        {Tx("20080102", "-90.00", "Rent", "March", "101"), false},
        {Tx("20080102", "-900.00", "Re nt", "March", "101"), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each case is alone in its statement, so it is a first occurrence like the rent in
        // ids[2].
        EXPECT_EQ(Fitids({cases[i].tx})[0] == ids[2], cases[i].sameAsRent) << i;
    }
}

TEST(TswFile, BodyIsWindows1252WithoutCharacterReferences) {
    Statement s;
    // The second memo is built with an explicit length of 14 so its NUL byte is kept rather than
    // ending the string.
    const std::string file =
        s.Write(Account("CHECKING"),
                {Tx("20080101", "1", "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81 \xC2\x80",
                    "\xC5\x81\xC3\xB3"
                    "d\xC5\xBA"),
                 Tx("20080101", "2", "\xE4\xB8\xAD \xF0\x9F\x92\xB0",
                    std::string("tab\there\x01nul\0!", 14)),
                 Tx("20080101", "3",
                    "No\xC2\xA0"
                    "break",
                    "Cafe\xCC\x81 \xC5\x91 \xEF\xAC\x81 \xE2\x80\x90")},
                "", "");
    // U+0081 is what an undefined Windows-1252 byte decodes to; OFX readers
    // stop at that byte, so it goes out as "?", as does every C1 control
    // (U+0080 would otherwise become "&#128;").
    EXPECT_EQ(Element(file, "NAME"), "Caf\xE9 \x80 ? ?");
    EXPECT_EQ(Element(file, "MEMO"),
              "L\xF3"
              "dz");
    // Characters with no Windows-1252 byte become "?".
    EXPECT_EQ(Element(file, "NAME", 1), "? ?");
    // The tab stays, while the control byte and the NUL each become a space.
    EXPECT_EQ(Element(file, "MEMO", 1), "tab\there nul !");
    EXPECT_EQ(Element(file, "NAME", 2),
              "No\xA0"
              "break");
    // Composed first (e and a combining acute is é), then spelled: ő as o,
    // the ligature ﬁ as fi, a hyphen as "-".
    EXPECT_EQ(Element(file, "MEMO", 2), "Caf\xE9 o fi -");
    // No "&#" anywhere shows nothing was written as a character reference.
    EXPECT_EQ(file.find("&#"), std::string::npos);
}

TEST(TswFile, OldStatementStaysUntilTheNewOneIsWhole) {
    TempDir dir;
    const std::string old = "OLD STATEMENT\r\n";
    WriteFile(dir / "old.tsw", old);
    {
        // Nothing is on the disk before the save, so a kill before it
        // leaves nothing behind.
        testing::FailingFileOps ops(testing::FailingFileOps::Step::None, std::errc::io_error);
        // Step::None never fails; the ops only record their calls, so an empty list means nothing
        // touched the disk.
        CTSWFile writer(Libxml2ParserFactory(), nullptr, {}, &ops);
        ASSERT_TRUE(writer.CreateFile(dir / "old.tsw"));
        ASSERT_TRUE(writer.WriteOFXStandardInfo(Account("CHECKING")));
        ASSERT_TRUE(writer.WriteOFXTrans(Tx("20080101", "1"), Account("CHECKING")));
        writer.InsertLEDGERBAL(Account("CHECKING"), "20080101");
        EXPECT_EQ(ops.calls, std::vector<std::string>());
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"old.tsw"});
        // Dropped before its save, as after a QIF line that fails.
    }
    EXPECT_EQ(ReadFile(dir / "old.tsw"), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"old.tsw"});

    // A writer built with no arguments uses the real file system.
    CTSWFile writer;
    EXPECT_FALSE(writer.CreateFile(""));
    // A missing folder is not noticed when the file is created, only when it is saved.
    ASSERT_TRUE(writer.CreateFile(dir / "missing" / "a.tsw"));
    ASSERT_TRUE(writer.WriteOFXStandardInfo(Account("CHECKING")));
    EXPECT_FALSE(writer.SaveFile());
    EXPECT_EQ(writer.Failure().kind, WriteFailure::Kind::Unwritable);
    // The reason text must match what the system reports for a missing folder.
    EXPECT_EQ(writer.Failure().reason, testing::MissingFolderReason());

    // A folder of the statement's name is never replaced.
    std::filesystem::create_directory(dir / "folder.tsw");
    CTSWFile onFolder;
    ASSERT_TRUE(onFolder.CreateFile(dir / "folder.tsw"));
    ASSERT_TRUE(onFolder.WriteOFXStandardInfo(Account("CHECKING")));
    // Saving onto a folder fails, and the folder and its neighbours stay as they were.
    EXPECT_FALSE(onFolder.SaveFile());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.tsw"));
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder.tsw", "old.tsw"}));
}

TEST(TswFile, SaveWithoutALoadedStatementWritesNothing) {
    Statement s;
    // Created but with no standard info written, there is no statement to save, and no file
    // appears.
    ASSERT_TRUE(s.writer.CreateFile(s.path));
    EXPECT_FALSE(s.writer.SaveFile());
    EXPECT_TRUE(Names(s.dir.path()).empty());
}

// Every step of the write can fail; none may leave a file of its own or
// touch the statement that was there.
TEST(TswFile, FailedWriteKeepsTheEarlierStatement) {
    using Step = testing::FailingFileOps::Step;
    // The save makes one file, writes it (header and body through one
    // buffer) and renames it.
    const struct {
        Step step;
        // Passed to FailingFileOps with the step and error; every case here gives 0.
        int skip;
        std::errc error;
        // Unnamed cases fail before any file has a name, so they cannot leave one behind.
        bool unnamed;  // the file system can create files without a name
    } cases[] = {
        {Step::Link, 0, std::errc::no_space_on_device, true},
        {Step::Write, 0, std::errc::no_space_on_device, true},
        {Step::Write, 0, std::errc::file_too_large, true},
        {Step::Flush, 0, std::errc::io_error, true},
        {Step::Replace, 0, std::errc::cross_device_link, true},
        {Step::CreateNew, 0, std::errc::permission_denied, false},
        {Step::CreateNew, 0, std::errc::too_many_files_open, false},
        {Step::Write, 0, std::errc::no_space_on_device, false},
        {Step::Flush, 0, std::errc::io_error, false},
        {Step::Close, 0, std::errc::io_error, false},
        {Step::Replace, 0, std::errc::cross_device_link, false},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        if (c.unnamed) {
            continue;  // Windows makes no unnamed files: every new file has a name
        }
#endif
        SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(c.step) << " after "
                                          << c.skip << (c.unnamed ? " unnamed" : " named"));
        TempDir dir;
        const std::string old = kHeader + "<OFX>MARCH</OFX>";
        WriteFile(dir / "statement.tsw", old);
        testing::FailingFileOps ops(c.step, c.error, c.skip);
        if (!c.unnamed) {
            // Forces the named new-file route, whose temporary file must itself be removed when a
            // later step fails.
            ops.NoUnnamedFiles();
        }
        CTSWFile writer(Libxml2ParserFactory(), nullptr, {}, &ops);
        const CAcctInfo account = Account("CHECKING");
        // A failure at creation or the standard info stops the run there; the save is only tried
        // when both succeeded.
        bool ok = writer.CreateFile(dir / "statement.tsw") && writer.WriteOFXStandardInfo(account);
        if (ok) {
            writer.WriteOFXTrans(Tx("20080401", "-1.00", "Shop"), account);
            writer.InsertLEDGERBAL(account, "20080401");
            ok = writer.SaveFile();
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(writer.Failure().kind, WriteFailure::Kind::Unwritable);
        // The reported reason is the message of the error that was injected.
        EXPECT_EQ(writer.Failure().reason, std::make_error_code(c.error).message());
        // The earlier statement is byte for byte the same and no temporary file is left in the
        // folder.
        EXPECT_EQ(ReadFile(dir / "statement.tsw"), old);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"statement.tsw"});
    }
}

// A statement handed to an output instead of a file: the same bytes, no
// file at all, and an output that fails at any piece fails the save.
TEST(TswFile, OutputGetsTheFileBytesOrFailsTheSave) {
    const CAcctInfo account = Account("CHECKING");
    Statement file;
    // Same account, transaction and empty dates as below, so its bytes are what the output must
    // receive.
    const std::string expected = file.Write(account, {Tx("20080401", "-1.00", "Shop")}, "", "");
    // -1 never fails, 0 fails the first piece and 1 the second; the test expects failAt 1 to fail
    // the save, so the writer must hand over at least two pieces.
    for (const int failAt : {-1, 0, 1}) {
        SCOPED_TRACE(failAt);
        TempDir dir;
        testing::FailingFileOps ops(testing::FailingFileOps::Step::None, std::errc::io_error);
        CTSWFile writer(
            Libxml2ParserFactory(), nullptr, [] { return std::string("20261208"); }, &ops);
        std::string got;
        int pieces = 0;
        // pieces counts every call, the failing one included.
        writer.SetOutput([&](std::string_view bytes) {
            if (pieces++ == failAt) {
                return false;
            }
            got.append(bytes);
            return true;
        });
        ASSERT_TRUE(writer.CreateFile(dir / "out.tsw"));
        ASSERT_TRUE(writer.WriteOFXStandardInfo(account));
        ASSERT_TRUE(writer.WriteOFXTrans(Tx("20080401", "-1.00", "Shop"), account));
        writer.InsertSTMTStartEndDate(account, "", "");
        writer.InsertLEDGERBAL(account, "");
        EXPECT_EQ(writer.SaveFile(), failAt < 0);
        if (failAt < 0) {
            EXPECT_EQ(got, expected);
        } else {
            EXPECT_EQ(writer.Failure().kind, WriteFailure::Kind::Unwritable);
        }
        // With an output set, no file operation is made at all.
        EXPECT_EQ(ops.calls, std::vector<std::string>());
        EXPECT_TRUE(Names(dir.path()).empty());
    }
}

TEST(TswFile, StatementMissingAnElementIsNotSaved) {
    Statement s;
    ASSERT_TRUE(s.writer.CreateFile(s.path));
    ASSERT_TRUE(s.writer.WriteOFXStandardInfo(Account("CHECKING")));
    // A credit-card transaction has no place in a bank statement.
    EXPECT_FALSE(s.writer.WriteOFXTrans(Tx("20080101", "1"), Account("CREDIT")));
    s.writer.InsertLEDGERBAL(Account("CHECKING"), "");
    // A statement lacking the transaction element is not saved.
    EXPECT_FALSE(s.writer.SaveFile());
}

// Memory that runs out while the statement is built ends it at the first
// element that cannot be made: that step says false, the failure is a
// shortage of memory, libxml2 prints nothing, and no file is written. A
// failed allocation that libxml2 gets over must leave the statement exact.
TEST(TswFile, ElementThatCannotBeMadeEndsTheStatement) {
    // Names the one writer call that runs with libxml2's allocations failing.
    enum class Step { None, StandardInfo, Transaction, LedgerBalance, Save };
    const CAcctInfo account = Account("CHECKING");
    // Writes the statement, with one of libxml2's allocations failing in
    // `failing`; the bytes written, or nullopt.
    const auto write = [&account](Step failing, int allocations, bool& stepResult,
                                  WriteFailure& failure) -> std::optional<std::string> {
        Statement s;
        // Only the chosen step runs under FailingLibxmlMemory, scoped to that call, and only it
        // writes stepResult.
        const auto step = [&](Step which, const auto& call) {
            if (failing != which) {
                return call();
            }
            testing::FailingLibxmlMemory fails(allocations);
            stepResult = call();
            return stepResult;
        };
        EXPECT_TRUE(s.writer.CreateFile(s.path));
        step(Step::StandardInfo, [&] { return s.writer.WriteOFXStandardInfo(account); });
        // The first transaction is always written normally, so a failing Transaction step hits a
        // statement that already has one.
        s.writer.WriteOFXTrans(Tx("20080101", "-1.00", "First"), account);
        step(Step::Transaction, [&] {
            return s.writer.WriteOFXTrans(Tx("20080102", "-2.00", "Second", "Memo", "7"), account);
        });
        step(Step::LedgerBalance, [&] {
            s.writer.InsertLEDGERBAL(account, "20080102");
            return true;
        });
        const bool saved = step(Step::Save, [&] { return s.writer.SaveFile(); });
        failure = s.writer.Failure();
        const auto names = Names(s.dir.path());
        // A save that did not happen must leave the folder empty.
        if (!saved) {
            EXPECT_TRUE(names.empty());
            return std::nullopt;
        }
        return ReadFile(s.path);
    };
    bool ignored = true;
    WriteFailure none;
    // A run with nothing failing gives the bytes every surviving run must match.
    const auto expected = write(Step::None, 0, ignored, none);
    ASSERT_TRUE(expected);
    for (const Step failing :
         {Step::StandardInfo, Step::Transaction, Step::LedgerBalance, Step::Save}) {
        int failed = 0;
        // Failing after each count from 0 to 99 allocations, a run either ends with the baseline
        // bytes and no failure, or with no file and OutOfMemory.
        for (int allocations = 0; allocations < 100; ++allocations) {
            SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(failing) << ", after "
                                              << allocations << " allocations");
            bool stepResult = true;
            WriteFailure failure;
            ::testing::internal::CaptureStderr();
            const auto file = write(failing, allocations, stepResult, failure);
            // libxml2's own error output must stay silent.
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            if (file) {
                EXPECT_EQ(*file, *expected);
                EXPECT_TRUE(stepResult);
                EXPECT_EQ(failure.kind, WriteFailure::Kind::None);
                continue;
            }
            ++failed;
            EXPECT_EQ(failure.kind, WriteFailure::Kind::OutOfMemory) << failure.reason;
            // Only these two steps report their own result; the ledger-balance step always returns
            // true, and a failed save already shows as no file.
            if (failing == Step::StandardInfo || failing == Step::Transaction) {
                EXPECT_FALSE(stepResult);
            }
        }
        // The step makes that many of its own.
        EXPECT_GE(failed, failing == Step::StandardInfo ? 40 : failing == Step::Save ? 4 : 5);
    }
}

TEST(TswFile, WithoutParserTheErrorReachesTheCaller) {
    TempDir dir;
    // The factory returns a null document.
    CTSWFile writer([](const std::string&) { return std::unique_ptr<ParserDocument>(); });
    // Creating the file still succeeds; the error comes from the first call that needs a document,
    // thrown to the caller.
    ASSERT_TRUE(writer.CreateFile(dir / "a.tsw"));
    EXPECT_THROW(writer.WriteOFXStandardInfo(Account("CHECKING")), XmlError);
}

}  // namespace
}  // namespace qifimport
