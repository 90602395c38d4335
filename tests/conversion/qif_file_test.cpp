// SPDX-License-Identifier: GPL-3.0-or-later
// The QIF reader and conversion driver, checked through the calls the
// statement writer receives.
#include "conversion/qif_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "conversion/qif_reader.h"
#include "statement/tsw_file.h"
#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Writes down every call as one line of text.
class RecordingWriter final : public StatementWriter {
  public:
    // The vector is owned by the caller and must outlive the writer; every overridden call appends
    // one line to it.
    explicit RecordingWriter(std::vector<std::string>* calls) : calls_(calls) {}

    // Only the file name is recorded, so expected lines do not depend on the temporary directory.
    // The result is createResult, which lets a test make creation fail.
    bool CreateFile(const std::filesystem::path& path) override {
        calls_->push_back("CreateFile " + path.filename().string());
        return createResult;
    }
    // The account number shows in the line so a test can see which account the statement was
    // started for.
    bool WriteOFXStandardInfo(const CAcctInfo& account) override {
        calls_->push_back("WriteOFXStandardInfo " + account.AcctNum);
        return true;
    }
    // When a vector is attached, the whole transaction is kept for tests that compare parsed
    // fields. The line starts with "WriteOFXTrans " (14 characters), which Transactions() strips.
    bool WriteOFXTrans(const CQIFTx& t, const CAcctInfo&) override {
        if (written != nullptr) {
            written->push_back(t);
        }
        calls_->push_back("WriteOFXTrans date=" + t.sDate() + " amount=" + t.sAmount() +
                          " num=" + t.sNum() + " payee=" + t.sPayee() + " memo=" + t.sMemo() +
                          " category=" + t.sCategory() + " cleared=" + t.sCleared());
        return true;
    }
    // With no transactions, start and end are empty and the line ends in two spaces, as
    // EmptyFileGivesAnEmptyStatement expects.
    void InsertSTMTStartEndDate(const CAcctInfo&, const std::string& start,
                                const std::string& end) override {
        calls_->push_back("InsertSTMTStartEndDate " + start + " " + end);
    }
    void InsertLEDGERBAL(const CAcctInfo&, const std::string& end) override {
        calls_->push_back("InsertLEDGERBAL " + end);
    }
    // Always succeeds. Tests count "SaveFile" lines to tell whether a statement was completed.
    bool SaveFile() override {
        calls_->push_back("SaveFile");
        return true;
    }
    // Mirrors createResult: a refused creation reports Unwritable with a message, otherwise None
    // with an empty message.
    WriteFailure Failure() const override {
        return {createResult ? WriteFailure::Kind::None : WriteFailure::Kind::Unwritable,
                createResult ? "" : "Permission denied"};
    }

    // Public knobs set by the factory in Conversion::Convert before the reader uses the writer.
    bool createResult = true;
    std::vector<CQIFTx>* written = nullptr;

  private:
    // Not owned; points at Conversion::calls.
    std::vector<std::string>* calls_;
};

// One conversion run in its own temporary directory. The defaults are day-first dates, a decimal
// mark taken from the file, files that may be cut short accepted, no account chosen and no
// transactions required. Tests change the fields before calling Convert.
struct Conversion {
    TempDir dir;
    std::vector<std::string> calls;
    std::vector<CQIFTx> written;
    bool createResult = true;
    DateOrderSetting order = DateOrderSetting::DayFirst;
    DecimalMarkSetting mark = DecimalMarkSetting::FromFile;
    bool acceptCutShort = true;
    // nullopt means no account is chosen; set from an id in an earlier report to convert only that
    // account.
    std::optional<std::size_t> qifAccount;
    bool requireTransactions = false;
    ConversionReport report;

    // Converts `qif` with a recording writer; true when the conversion succeeded.
    bool Convert(const std::string& qif) {
        // The text is written byte for byte, so tests can give any line ends, encodings or bytes.
        WriteFile(dir / "in.qif", qif);
        // The factory captures this run, so every writer it makes appends to the same calls and
        // written vectors. When the reader makes more than one writer, their calls accumulate,
        // which is why Transactions() and DecimalMarkOfTheFile look only at the last statement.
        CQIFFile reader([this] {
            auto writer = std::make_unique<RecordingWriter>(&calls);
            writer->createResult = createResult;
            writer->written = &written;
            return writer;
        });
        // The settings are all applied before the file is opened and converted.
        reader.SetDateOrder(order);
        reader.SetDecimalMark(mark);
        reader.SetAcceptCutShort(acceptCutShort);
        reader.SetQifAccount(qifAccount);
        reader.SetRequireTransactions(requireTransactions);
        // EXPECT rather than ASSERT: a failed open is reported but the conversion is still
        // attempted.
        EXPECT_TRUE(reader.OpenFile(dir / "in.qif"));
        // The account number "123" is what WriteOFXStandardInfo records.
        CAcctInfo account;
        account.AcctNum = "123";
        const bool ok = reader.ConvertQIFtoTSW(dir / "out.tsw", account);
        // The report is copied whether or not the conversion succeeded; failure tests read its
        // status, line and reason.
        report = reader.Report();
        return ok;
    }
    // The transactions of the last statement written.
    std::vector<std::string> Transactions() const {
        // Lines are collected without their 14-character "WriteOFXTrans " prefix, leaving
        // "date=...". Each CreateFile starts a new statement and clears what was gathered, so only
        // the last statement's transactions remain.
        std::vector<std::string> out;
        for (const auto& c : calls) {
            // rfind at position 0 is a starts-with test.
            if (c.rfind("CreateFile", 0) == 0) {
                out.clear();
            }
            if (c.rfind("WriteOFXTrans", 0) == 0) {
                out.push_back(c.substr(14));
            }
        }
        return out;
    }
};

// Every line, including the last, gets the ending: Lines({"A", "B"}) gives "A\r\nB\r\n". Tests
// wanting a file without a final line end append text after it.
std::string Lines(std::initializer_list<const char*> lines, const char* end = "\r\n") {
    std::string out;
    for (const char* l : lines) {
        out += l;
        out += end;
    }
    return out;
}

// Two records end with "^"; the third has neither "^" nor a line end after "T5". "D1/4/08" read
// day first gives 20080401, and a U line alone supplies the amount. The expected lines show that
// the L line's text does not appear as the category.
TEST(QifFile, WorkedRun) {
    Conversion run;
    std::string qif = Lines({"!Type:Bank", "D15/03/2008", "T-12.50", "PShop", "LGroceries", "^",
                             "D1/4/08", "U100.00", "NCHQ1", "MRent", "^", "D02/04/2008"});
    qif += "T5\r\n";
    ASSERT_TRUE(run.Convert(qif));
    // The period runs from the earliest to the latest date, 20080315 to 20080402, and the ledger
    // balance line is written with the end date.
    const std::vector<std::string> expected = {
        "CreateFile out.tsw",
        "WriteOFXStandardInfo 123",
        "WriteOFXTrans date=20080315 amount=-12.50 num= payee=Shop memo= category= cleared=",
        "WriteOFXTrans date=20080401 amount=100.00 num=CHQ1 payee= memo=Rent category= cleared=",
        // The end of the file ends the last record, "^" or not.
        "WriteOFXTrans date=20080402 amount=5 num= payee= memo= category= cleared=",
        "InsertSTMTStartEndDate 20080315 20080402",
        "InsertLEDGERBAL 20080402",
        "SaveFile",
    };
    EXPECT_EQ(run.calls, expected);
    EXPECT_EQ(run.report.transactionsWritten, 3U);
}

// Reads the same two records with CRLF, LF and CR endings, each with and without a line end after
// the last "^". The first run's calls become the reference, so all six runs must make identical
// calls.
TEST(QifFile, EveryLineEndReadsAlike) {
    const char* record[] = {"!Type:Bank", "D15/03/2008", "T-12.50", "PShop",
                            "^",          "D16/03/2008", "T1",      "^"};
    std::vector<std::string> reference;
    for (const char* end : {"\r\n", "\n", "\r"}) {
        for (const bool finalEnd : {true, false}) {
            std::string qif;
            for (std::size_t i = 0; i < std::size(record); ++i) {
                qif += record[i];
                // The ending is left off only after the last line, and only when finalEnd is
                // false.
                if (i + 1 < std::size(record) || finalEnd) {
                    qif += end;
                }
            }
            Conversion run;
            ASSERT_TRUE(run.Convert(qif));
            EXPECT_EQ(run.Transactions().size(), 2U) << "final end " << finalEnd;
            if (reference.empty()) {
                reference = run.calls;
            }
            EXPECT_EQ(run.calls, reference);
        }
    }
    // Mixed line ends each end their own line.
    Conversion mixed;
    // No header, and each of "\n", "\r\n" and "\r" ends one line. "\r\n" counts as a single end,
    // so no extra blank line splits a record.
    ASSERT_TRUE(mixed.Convert("D15/03/2008\nT-1\r\n^\rD16/03/2008\r\nT2\n^"));
    EXPECT_EQ(mixed.Transactions().size(), 2U);
}

TEST(QifFile, RecordsAndTheirFields) {
    Conversion run;
    // Only upper-case D and T count as date and amount: "d4/1/2008" and "t5" are passed over, so
    // that record's date and amount come from the D5 and T6 lines that follow before its "^".
    ASSERT_TRUE(run.Convert(Lines({
        "D1/1/2008",
        "T1",
        "P",
        "^",  // empty payee: still written
        "D2/1/2008",
        "T2",
        "U3",
        "^",  // the later amount wins
        "D3/1/2008",
        "^",  // no amount: dropped
        "T4",
        "^",  // no date: dropped
        "d4/1/2008",
        "t5",
        "D5/1/2008",
        "T6",
        "C*",
        "L[Acct]",
        "S",
        "$1",
        "A",
        "^",  // ignored tags
        "",
        "^",  // a blank line only: nothing counted
        "D31/12/2007",
        "T7",  // ended by the end of the file: written
    })));
    // The dropped records and the ignored tags leave no trace in the written lines; cleared stays
    // empty even though the record had a C line.
    EXPECT_EQ(run.Transactions(), (std::vector<std::string>{
                                      "date=20080101 amount=1 num= payee= memo= category= cleared=",
                                      "date=20080102 amount=3 num= payee= memo= category= cleared=",
                                      "date=20080105 amount=6 num= payee= memo= category= cleared=",
                                      "date=20071231 amount=7 num= payee= memo= category= cleared=",
                                  }));
    // The record with only a date and the one with only an amount are counted; the record holding
    // just a blank line is not.
    EXPECT_EQ(run.report.recordsWithoutDateOrAmount, 2U);
    // The period is the smallest and largest date, not the first and last: 20071231 is the last
    // record in the file but starts the period.
    EXPECT_EQ(run.report.startDate, "20071231");
    EXPECT_EQ(run.report.endDate, "20080105");
}

// An empty file still completes a statement, with empty start and end dates and a saved file.
TEST(QifFile, EmptyFileGivesAnEmptyStatement) {
    Conversion run;
    ASSERT_TRUE(run.Convert(""));
    EXPECT_EQ(run.calls, (std::vector<std::string>{"CreateFile out.tsw", "WriteOFXStandardInfo 123",
                                                   "InsertSTMTStartEndDate  ", "InsertLEDGERBAL ",
                                                   "SaveFile"}));
}

// Records before any header are transactions. Records in the category, memorized, security,
// investment and price sections are not. Each !Account record makes the account named in it
// current, except inside the AutoSwitch block, where A and B are listed but get no transactions.
// After !Clear:AutoSwitch, C takes the credit card and "Oth L" records.
TEST(QifFile, SectionsDecideWhatIsATransaction) {
    const std::string qif = Lines({
        "D1/1/2008",
        "T1",
        "^",  // before any header: a transaction
        "!Type:Cat",
        "NFood",
        "DFood and drink",
        "^",  // not read: "D" is no date here
        "!Type:Memorized",
        "D2/2/2002",
        "T9",
        "^",
        "!Type:Bank",
        "D2/1/2008",
        "T2",
        "^",
        "!Account",
        "NChecking",
        "TBank",
        "DMy account",
        "^",  // one account record
        "D3/1/2008",
        "T3",
        "^",
        "!Option:AutoSwitch",
        "!Account",
        "NA",
        "TBank",
        "^",
        "NB",
        "TCCard",
        "^",
        "!Clear:AutoSwitch",
        "!Account",
        "NC",
        "^",
        "!type: ccard ",
        "D4/1/2008",
        "T4",
        "^",
        "!Type:Oth L",
        "D5/1/2008",
        "T5",
        "^",
        "!Type:Security",
        "NACME",
        "TStock",
        "^",
        "!Type:Invst",
        "D6/1/2008",
        "NBuy",
        "T6",
        "^",
        "!Type:Prices",
        "\"ACME\",1.5,\" 1/ 1'08\"",
        "^",
    });
    // Transactions belong to the account named last before them; the
    // investment record is none of them. The file holds three accounts'
    // transactions, so none is converted until one is chosen.
    Conversion run;
    // More than one account holds transactions, so the run stops with SeveralAccounts and saves
    // nothing.
    EXPECT_FALSE(run.Convert(qif));
    ASSERT_EQ(run.report.status, ConversionStatus::SeveralAccounts);
    EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "SaveFile"), 0);
    // Only the record under !Type:Invst is counted; the security list's record is not.
    EXPECT_EQ(run.report.investmentRecords, 1U);
    const struct {
        const char* name;
        std::vector<std::string> dates;
    } accounts[] = {
        {"", {"20080101", "20080102"}},
        {"Checking", {"20080103"}},
        {"C", {"20080104", "20080105"}},
    };
    // The accounts are listed in the order the file names them, each with its transaction count;
    // the unnamed first account holds the records before any account record.
    ASSERT_EQ(run.report.accounts.size(), std::size(accounts));
    for (std::size_t i = 0; i < std::size(accounts); ++i) {
        EXPECT_EQ(run.report.accounts[i].name, accounts[i].name);
        EXPECT_EQ(run.report.accounts[i].transactions, accounts[i].dates.size());
        Conversion chosen;
        // The id from the first report is fed back as the chosen account, so each rerun must write
        // only that account's dates.
        chosen.qifAccount = run.report.accounts[i].id;
        ASSERT_TRUE(chosen.Convert(qif)) << i;
        std::vector<std::string> dates;
        for (const auto& t : chosen.Transactions()) {
            // Each line starts "date=" (5 characters), so characters 5 to 12 are the YYYYMMDD
            // date.
            dates.push_back(t.substr(5, 8));
        }
        EXPECT_EQ(dates, accounts[i].dates) << i;
        // The period follows only the chosen account's transactions.
        EXPECT_EQ(chosen.report.startDate, accounts[i].dates.front()) << i;
        EXPECT_EQ(chosen.report.endDate, accounts[i].dates.back()) << i;
    }
}

// Files that must not turn into a plausible statement, and the small
// points of reading real files, each with what the conversion gives.
TEST(QifFile, WholeFileOutcomes) {
    const std::string bank = Lines({"!Type:Bank", "D1/6/2024", "T-5.00", "PShop", "^"});
    // A NUL after every byte of ASCII text is how UTF-16 little-endian looks without a byte order
    // mark.
    std::string utf16;
    for (const char c : bank) {
        utf16 += c;
        utf16 += '\0';
    }
    // An empty says matches any reason, since find("") returns 0.
    struct Case {
        const char* what;
        std::string qif;
        DateOrderSetting order;
        ConversionStatus status;
        std::vector<std::string> dates;  // of the transactions written
        std::string says;                // part of the failure's reason
    };
    using S = ConversionStatus;
    const auto dayFirst = DateOrderSetting::DayFirst;
    const auto fromFile = DateOrderSetting::FromFile;
    const auto ask = DateOrderSetting::Ask;
    // Row notes. The "binary" row has ten control bytes before a valid bank file, enough to reject
    // it. A trailing NUL after a record without "^" still converts. Records read after an account
    // of type Invst belong to that account and are not converted, even under !Type:Bank. Dates
    // 1/5, 2/3 and 3/4 rise only month first (5 January, 3 February, 4 March), so FromFile reads
    // them month first while DayFirst reads them as asked. "1/5" and "2/6" rise both ways over 32
    // days each, so FromFile must ask.
    const Case cases[] = {
        // Not QIF at all.
        {"web page",
         "<!DOCTYPE html>\n<html><body>Session expired</body></html>\n",
         dayFirst,
         S::NotQif,
         {},
         "web page"},
        {"web page after blanks", "\r\n  <HTML>\r\n", dayFirst, S::NotQif, {}, "web page"},
        {"XML", "<?xml version=\"1.0\"?><OFX/>", dayFirst, S::NotQif, {}, "markup"},
        {"NUL bytes", std::string(1 << 20, '\0'), dayFirst, S::NotQif, {}, "NUL bytes"},
        {"UTF-16 without mark", utf16, dayFirst, S::NotQif, {}, "UTF-16"},
        {"binary",
         std::string("\x01\x02\x03\x04\x05\x06\x07\x08PK\x03\x04", 12) + bank,
         dayFirst,
         S::NotQif,
         {},
         "control characters"},
        {"plain text",
         "Hello,\r\nyour statement is attached.\r\n",
         dayFirst,
         S::NotQif,
         {},
         "no QIF header or transaction"},
        // Still converted: nothing in it, or only headers and lists.
        {"empty", "", dayFirst, S::Converted, {}, ""},
        {"only a list", Lines({"!Type:Cat", "NFood", "^"}), dayFirst, S::Converted, {}, ""},
        {"a stray NUL",
         Lines({"!Type:Bank", "D1/6/2024", "T1", "PA"}) + std::string(1, '\0'),
         dayFirst,
         S::Converted,
         {"20240601"},
         ""},
        // Investments are no bank transactions.
        {"investments beside a bank",
         Lines({"!Type:Invst", "D1/6/2024", "NBuyX", "YACME", "T500.00", "^", "D2/6/2024", "NSellX",
                "T250.00", "^", "D3/6/2024", "NReinvDiv", "T12.00", "^"}) +
             bank,
         dayFirst,
         S::Converted,
         {"20240601"},
         ""},
        {"investment account's records",
         Lines({"!Account", "NBroker", "TInvst", "^", "!Type:Bank", "D1/6/2024", "T500", "^"}),
         dayFirst,
         S::NoTransactions,
         {},
         ""},
        {"only investments",
         Lines({"!Type:Invst", "D1/6/2024", "NBuyX", "T500.00", "^"}),
         dayFirst,
         S::NoTransactions,
         {},
         ""},
        // Dates that read both ways.
        {"US dates in order, asked",
         Lines({"!Type:Bank", "D1/5/2024", "T1", "^", "D2/3/2024", "T2", "^", "D3/4/2024", "T3",
                "^"}),
         ask,
         S::DateOrderQuestion,
         {},
         ""},
        {"US dates in order, from the file",
         Lines({"!Type:Bank", "D1/5/2024", "T1", "^", "D2/3/2024", "T2", "^", "D3/4/2024", "T3",
                "^"}),
         fromFile,
         S::Converted,
         {"20240105", "20240203", "20240304"},
         ""},
        {"US dates in order, day first asked for",
         Lines({"!Type:Bank", "D1/5/2024", "T1", "^", "D2/3/2024", "T2", "^"}),
         dayFirst,
         S::Converted,
         {"20240501", "20240302"},
         ""},
        // In order both ways over periods alike (1 May to 2 June, 5 January
        // to 6 February): auto cannot tell.
        {"both readings in order",
         Lines({"!Type:Bank", "D1/5/2024", "T1", "^", "D2/6/2024", "T2", "^"}),
         fromFile,
         S::DateOrderQuestion,
         {},
         ""},
        // A record without an amount has a date too: read only day first,
        // it keeps the file day first.
        {"dropped record's date only day first",
         Lines({"!Type:Bank", "D1/5/2024", "T1", "^", "D2/3/2024", "T2", "^", "D3/4/2024", "T3",
                "^", "D13/4/2024", "PNo amount", "^"}),
         fromFile,
         S::Converted,
         {"20240501", "20240302", "20240403"},
         ""},
        // ... and in order only month first with it.
        {"dropped record's date puts the file in order month first",
         Lines({"!Type:Bank", "D1/5/2024", "T1", "^", "D2/1/2024", "^", "D3/6/2024", "T3", "^"}),
         fromFile,
         S::Converted,
         {"20240105", "20240306"},
         ""},
        {"an option decides",
         Lines({"!Option:DMY", "!Type:Bank", "D1/5/2024", "T1", "^", "D2/3/2024", "T2", "^",
                "D3/4/2024", "T3", "^"}),
         ask,
         S::Converted,
         {"20240501", "20240302", "20240403"},
         ""},
        {"fails day first, asked",
         Lines({"!Type:Bank", "D12/31/2024", "T1", "^"}),
         ask,
         S::DateOrderQuestion,
         {},
         ""},
        // Two downloads joined: the second one's byte order mark stays
        // before its header.
        // A list type written with blanks round it is a list all the same.
        {"list type with blanks",
         Lines({"!Type: Cat ", "D1/6/2024", "T5", "^"}),
         dayFirst,
         S::Converted,
         {},
         ""},
        {"investment type with blanks",
         Lines({"!Type: Invst ", "D1/6/2024", "T5", "^"}) + bank,
         dayFirst,
         S::Converted,
         {"20240601"},
         ""},
        {"byte order mark before a header",
         Lines({"!Type:Cat", "NFood", "^", "\xEF\xBB\xBF!Type:Bank", "D1/6/2024", "T1", "^"}),
         dayFirst,
         S::Converted,
         {"20240601"},
         ""},
        // After an account record, a dated record with an amount line is a
        // transaction: an amount that cannot be read fails it.
        {"bad amount after an account record",
         Lines({"!Account", "NCheque", "TBank", "^", "D1/6/2024", "T12.00CX", "^"}),
         dayFirst,
         S::NotQif,
         {},
         "'T12.00CX' is not an amount"},
        {"transaction after an account record",
         Lines({"!Account", "NCheque", "TBank", "^", "D1/6/2024", "U-3.00", "^"}),
         dayFirst,
         S::Converted,
         {"20240601"},
         ""},
        {"alternating separators",
         Lines({"!Type:Bank", "D1/6/2024", "T1,2.3,4", "^"}),
         dayFirst,
         S::NotQif,
         {},
         "is not an amount"},
        {"a run of digits",
         Lines({"!Type:Bank", "D1/6/2024"}) + "T" + std::string(100000, '9'),
         dayFirst,
         S::NotQif,
         {},
         "longer than 64 KiB"},
        {"the longest memo",
         Lines({"!Type:Bank", "D1/6/2024", "T1"}) + "M" + std::string(kLongestQifField, 'm') +
             "\r\n^\r\n",
         dayFirst,
         S::Converted,
         {"20240601"},
         ""},
        {"a memo one byte longer",
         Lines({"!Type:Bank", "D1/6/2024", "T1"}) + "M" + std::string(kLongestQifField + 1, 'm') +
             "\r\n^\r\n",
         dayFirst,
         S::NotQif,
         {},
         "longer than 64 KiB"},
        {"a long line in a list",
         Lines({"!Type:Cat"}) + "N" + std::string(kLongestQifField + 1, 'c') + "\r\n^\r\n" + bank,
         dayFirst,
         S::NotQif,
         {},
         "longer than 64 KiB"},
        // An account list whose records are taken apart right.
        {"a record without an amount in an account list",
         Lines({"!Account", "NCheque", "TBank", "^", "D1/6/2024", "T1", "^", "D2/6/2024",
                "PNo amount", "^", "D3/6/2024", "T3", "^"}),
         dayFirst,
         S::Converted,
         {"20240601", "20240603"},
         ""},
        {"an account described by a date",
         Lines({"!Account", "NCheque", "TBank", "D2/5/92", "^", "D1/6/2024", "T1", "^"}),
         dayFirst,
         S::Converted,
         {"20240601"},
         ""},
        {"an investment account described by a date",
         Lines({"!Account", "NBroker", "T401(k)", "D2/5/92", "^", "D1/6/2024", "T1", "^"}),
         dayFirst,
         S::NoTransactions,
         {},
         ""},
        // A short file with one stray control byte is still text.
        {"one stray control byte",
         Lines({"!Type:Bank", "D1/6/2024", "T-5.00", "PSh\x02op", "^"}),
         dayFirst,
         S::Converted,
         {"20240601"},
         ""},
        {"an OFX file",
         "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><SIGNONMSGSRSV1>",
         dayFirst,
         S::NotQif,
         {},
         "OFX file"},
        {"an OFX 2 file",
         "<?xml version=\"1.0\"?>\r\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\r\n<OFX>",
         dayFirst,
         S::NotQif,
         {},
         "OFX file"},
    };
    // A run succeeds exactly when the expected status is Converted; every other status must leave
    // no saved statement.
    for (const auto& c : cases) {
        Conversion run;
        run.order = c.order;
        const bool ok = run.Convert(c.qif);
        EXPECT_EQ(ok, c.status == S::Converted) << c.what;
        EXPECT_EQ(run.report.status, c.status) << c.what << ": " << run.report.failureReason;
        std::vector<std::string> dates;
        for (const auto& t : run.Transactions()) {
            dates.push_back(t.substr(5, 8));
        }
        // Dates are compared only for runs that converted; failed runs are checked for not having
        // saved.
        if (ok) {
            EXPECT_EQ(dates, c.dates) << c.what;
        } else {
            EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "SaveFile"), 0) << c.what;
        }
        EXPECT_NE(run.report.failureReason.find(c.says), std::string::npos)
            << c.what << ": " << run.report.failureReason;
    }
}

// The file's amounts that show their decimal mark decide those that read
// both ways; the statement gets every amount with a point.
TEST(QifFile, DecimalMarkOfTheFile) {
    using Mark = DecimalMarkSetting;
    using S = ConversionStatus;
    const auto file = [](std::initializer_list<const char*> amounts) {
        std::string qif = "!Type:Bank\r\n";
        for (const char* a : amounts) {
            qif += std::string("D1/6/2024\r\nT") + a + "\r\n^\r\n";
        }
        return qif;
    };
    // failureLine 0 means no line is named. examples counts the amounts offered in a decimal mark
    // question.
    struct Case {
        const char* what;
        std::string qif;
        Mark setting;
        S status;
        std::vector<std::string> amounts;  // written
        std::size_t failureLine;
        DecimalMark mark;
        DecimalMarkSource source;
        std::size_t examples;
    };
    const Case cases[] = {
        {"a point shown first",
         file({"-45.00", "1,000", "-1.234"}),
         Mark::FromFile,
         S::Converted,
         {"-45.00", "1000", "-1.234"},
         0,
         DecimalMark::Point,
         DecimalMarkSource::File,
         0},
        // Read first with a point, then again once the comma is seen.
        {"a comma shown last",
         file({"1,250", "-1.234", "-10,00"}),
         Mark::FromFile,
         S::Converted,
         {"1.250", "-1234", "-10.00"},
         0,
         DecimalMark::Comma,
         DecimalMarkSource::File,
         0},
        {"a comma and nothing to decide",
         file({"-10,00", "5"}),
         Mark::FromFile,
         S::Converted,
         {"-10.00", "5"},
         0,
         DecimalMark::Comma,
         DecimalMarkSource::File,
         0},
        {"no amount reads both ways",
         file({"5", "-12"}),
         Mark::FromFile,
         S::Converted,
         {"5", "-12"},
         0,
         DecimalMark::Point,
         DecimalMarkSource::NotNeeded,
         0},
        {"nothing shows it",
         file({"1,000", "5", "-2,500", "3,000"}),
         Mark::FromFile,
         S::DecimalMarkQuestion,
         {},
         0,
         DecimalMark::Point,
         DecimalMarkSource::NotNeeded,
         2},
        {"given a comma",
         file({"1,000", "-2,500"}),
         Mark::Comma,
         S::Converted,
         {"1.000", "-2.500"},
         0,
         DecimalMark::Comma,
         DecimalMarkSource::Setting,
         0},
        {"given a point",
         file({"1,000", "-2.500"}),
         Mark::Point,
         S::Converted,
         {"1000", "-2.500"},
         0,
         DecimalMark::Point,
         DecimalMarkSource::Setting,
         0},
        // The odd one out is named: the fewer, or the later on a tie.
        {"both shown",
         file({"-45.00", "-10,00"}),
         Mark::FromFile,
         S::NotQif,
         {},
         6,
         DecimalMark::Point,
         DecimalMarkSource::NotNeeded,
         0},
        {"one comma among points",
         file({"-45.00", "-10,00", "1.50", "2.75"}),
         Mark::FromFile,
         S::NotQif,
         {},
         6,
         DecimalMark::Point,
         DecimalMarkSource::NotNeeded,
         0},
        {"one point among commas",
         file({"-10,00", "1,50", "-45.00"}),
         Mark::FromFile,
         S::NotQif,
         {},
         9,
         DecimalMark::Point,
         DecimalMarkSource::NotNeeded,
         0},
        {"given the other mark",
         file({"1,000", "-45.00"}),
         Mark::Comma,
         S::NotQif,
         {},
         6,
         DecimalMark::Point,
         DecimalMarkSource::NotNeeded,
         0},
    };
    // Convert's result is not used; the status carries the outcome.
    for (const auto& c : cases) {
        Conversion run;
        run.mark = c.setting;
        run.Convert(c.qif);
        const ConversionReport& r = run.report;
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.failureReason;
        std::vector<std::string> amounts;
        for (const auto& t : run.written) {
            amounts.push_back(t.sAmount());
        }
        if (c.status == S::Converted) {
            // The last statement: a pass read with the wrong mark is not saved.
            amounts.erase(amounts.begin(),
                          amounts.end() - static_cast<std::ptrdiff_t>(r.transactionsWritten));
            EXPECT_EQ(amounts, c.amounts) << c.what;
            EXPECT_EQ(r.decimalMark, c.mark) << c.what;
            EXPECT_EQ(r.decimalMarkSource, c.source) << c.what;
        } else {
            EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "SaveFile"), 0) << c.what;
        }
        EXPECT_EQ(r.failureLine, c.failureLine) << c.what;
        EXPECT_EQ(r.decimalMarkExamples.size(), c.examples) << c.what;
    }
    // The question shows two amounts read both ways.
    Conversion asked;
    asked.Convert(file({"1,000", "5", "-2,500"}));
    ASSERT_EQ(asked.report.decimalMarkExamples.size(), 2U);
    const QifAmountLine& second = asked.report.decimalMarkExamples[1];
    EXPECT_EQ(second.line, 9U);
    // The example text is the whole line, tag included, and both readings are given.
    EXPECT_EQ(second.text, "T-2,500");
    EXPECT_EQ(second.withPoint, "-2500");
    EXPECT_EQ(second.withComma, "-2.500");
    // The message given to the user spells out the point reading of the example.
    EXPECT_NE(FailureMessage(asked.report, "a.qif", "a.tsw").find("-2500 with a decimal point"),
              std::string::npos);
}

// A file that ends inside a record may be cut short: it converts with a
// warning, or not at all when the caller refuses such files.
TEST(QifFile, FileThatMayBeCutShort) {
    const std::string start = "!Type:Bank\r\nD1/6/2024\r\nT-5.00\r\n^\r\nD2/6/2024\r\n";
    const struct {
        std::string qif;
        bool accept;
        ConversionStatus status;
        std::string warns;  // "" for no warning
    } cases[] = {
        {start + "T3,41", true, ConversionStatus::NotQif, ""},  // and its mark disagrees
        {start + "T3", true, ConversionStatus::Converted, "'T3' (line 6)"},
        {start + "T3\r\nPShop", true, ConversionStatus::Converted, "'PShop' (line 7)"},
        {start + "T3", false, ConversionStatus::CutShort, "'T3' (line 6)"},
        {start + "PShop", false, ConversionStatus::CutShort, "'PShop'"},  // dropped, yet cut
        {start + "T3\r\n", false, ConversionStatus::Converted, ""},
        {start + "T3\r\n^", false, ConversionStatus::Converted, ""},
        {start + "T3\r\n!Type:Cat\r\nNFood", false, ConversionStatus::Converted, ""},
    };
    for (const auto& c : cases) {
        Conversion run;
        run.acceptCutShort = c.accept;
        run.Convert(c.qif);
        EXPECT_EQ(run.report.status, c.status) << c.qif << ": " << run.report.failureReason;
        if (c.warns.empty()) {
            EXPECT_EQ(run.report.cutShortWarning, "") << c.qif;
        } else {
            EXPECT_NE(run.report.cutShortWarning.find(c.warns), std::string::npos)
                << run.report.cutShortWarning;
        }
        // CutShort and NotQif both leave no saved statement.
        if (c.status != ConversionStatus::Converted) {
            EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "SaveFile"), 0) << c.qif;
        }
    }
}

// Dates written month first that read both ways in order both ways: the
// default stays day first, a question shows both periods, auto takes the
// far shorter one.
TEST(QifFile, DatesInOrderBothWays) {
    // Twelve dates D03/01/2024 to D03/12/2024. Day first they run from 3 January to 3 December,
    // one a month, over 335 days. Month first they run from 1 to 12 March, over 11 days. Both
    // readings rise.
    std::string twelve = "!Type:Bank\r\n";
    for (int day = 1; day <= 12; ++day) {
        twelve += "D03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                  "/2024\r\nT-1.00\r\n^\r\n";
    }
    // 1 May to 2 October, or 5 January to 10 February.
    const std::string wide = Lines({"!Type:Bank", "D1/5/2024", "T1", "^", "D2/10/2024", "T2", "^"});
    using Order = DateOrderSetting;
    const struct {
        std::string qif;
        Order order;
        ConversionStatus status;
        std::string start, end;  // of the statement, when converted
    } cases[] = {
        {twelve, Order::DayFirst, ConversionStatus::Converted, "20240103", "20241203"},
        {twelve, Order::Ask, ConversionStatus::DateOrderQuestion, "", ""},
        {twelve, Order::FromFile, ConversionStatus::Converted, "20240301", "20240312"},
        {twelve, Order::MonthFirst, ConversionStatus::Converted, "20240301", "20240312"},
        // 154 days against 36: a third is 51, so the short one wins.
        {wide, Order::FromFile, ConversionStatus::Converted, "20240105", "20240210"},
        // 3 May to 5 September (125 days) against 5 March to 9 May (65).
        {Lines({"!Type:Bank", "D3/5/2024", "T1", "^", "D5/9/2024", "T2", "^"}), Order::FromFile,
         ConversionStatus::DateOrderQuestion, "", ""},
        // One date read two ways has no order to tell by.
        {Lines({"!Type:Bank", "D3/5/2024", "T1", "^", "D3/5/2024", "T2", "^"}), Order::Ask,
         ConversionStatus::Converted, "20240503", "20240503"},
        // Dates that read alike either way ask nothing.
        {Lines({"!Type:Bank", "D1/1/2024", "T1", "^", "D2/2/2024", "T2", "^"}), Order::Ask,
         ConversionStatus::Converted, "20240101", "20240202"},
    };
    for (const auto& c : cases) {
        Conversion run;
        run.order = c.order;
        run.Convert(c.qif);
        const ConversionReport& r = run.report;
        EXPECT_EQ(r.status, c.status) << c.qif;
        // Start and end are compared only when the report says the run converted.
        if (r.converted()) {
            EXPECT_EQ(r.startDate + " " + r.endDate, c.start + " " + c.end) << c.qif;
        }
    }
    Conversion asked;
    asked.order = Order::Ask;
    asked.Convert(twelve);
    EXPECT_EQ(asked.report.dateQuestion, DateQuestion::InOrderBothWays);
    EXPECT_EQ(asked.report.dayFirstPeriod, (DatePeriod{"20240103", "20241203"}));
    EXPECT_EQ(asked.report.monthFirstPeriod, (DatePeriod{"20240301", "20240312"}));
    // 3 January to 3 December 2024 is 335 days in the leap year. 31 December 2023 to 1 March 2024
    // is 61 days, counting 29 February. A text that is no full date gives 0.
    EXPECT_EQ(DaysBetween("20240103", "20241203"), 335);
    EXPECT_EQ(DaysBetween("20231231", "20240301"), 61);
    EXPECT_EQ(DaysBetween("2024", "20240301"), 0);
}

// Blank lines and the DOS end-of-file mark are no records.
TEST(QifFile, BlankLinesAreNoRecords) {
    Conversion run;
    // The lines between the first "^" and the DOS end-of-file mark hold blanks only, and the final
    // "^" closes no record.
    ASSERT_TRUE(run.Convert(
        Lines({"!Type:Bank", "", "   ", "D1/6/2024", "T1", "^", "", "\xC2\xA0", "^", "\x1A"})));
    EXPECT_EQ(run.Transactions().size(), 1U);
    // The blank-only record that "^" closes is not counted as lacking a date or amount.
    EXPECT_EQ(run.report.recordsWithoutDateOrAmount, 0U);
}

// The question about the order of the dates shows the first two dates.
TEST(QifFile, DateQuestionNamesTheFirstDates) {
    Conversion run;
    run.order = DateOrderSetting::Ask;
    // Dates 1/5, 2/3 and 3/4 rise only month first, so Ask stops with InOrderOnlyMonthFirst.
    EXPECT_FALSE(run.Convert(Lines(
        {"!Type:Bank", "D1/5/2024", "T1", "^", "D2/3/2024", "T2", "^", "D3/4/2024", "T3", "^"})));
    EXPECT_EQ(run.report.dateQuestion, DateQuestion::InOrderOnlyMonthFirst);
    ASSERT_EQ(run.report.firstDates.size(), 2U);
    EXPECT_EQ(run.report.firstDates[0].line, 2U);
    EXPECT_EQ(run.report.firstDates[0].text, "1/5/2024");
    EXPECT_EQ(run.report.firstDates[1].text, "2/3/2024");
}

// A conversion that must find transactions says what the file held instead.
TEST(QifFile, NothingToImportSaysWhatTheFileHeld) {
    // With requireTransactions set, even an empty file fails with NoTransactions. By default an
    // empty file converts, as EmptyFileGivesAnEmptyStatement shows.
    const struct {
        std::string qif;
        const char* contents;
    } cases[] = {
        {Lines({"!Account", "NCheque", "TBank", "^", "NSavings", "TBank", "^"}),
         "only an account list"},
        {Lines({"!Account", "NCheque", "TBank", "^"}), "only an account's description"},
        {Lines({"!Type:Cat", "NFood", "^", "NRent", "^"}), "only categories"},
        {Lines({"!Type:Cat", "NFood", "^", "!Type:Class", "NHome", "^"}),
         "only lists such as categories"},
        {Lines({"!Type:Bank", "D1/6/2024", "^"}), "only records without a date or an amount"},
        {"", "nothing"},
        {Lines({"!Type:Invst", "D1/6/2024", "NBuyX", "T500.00", "^"}), "only investment records"},
        {Lines({"!Type:Invst", "D1/6/2024", "NBuyX", "T500.00", "^", "!Type:Cat", "NFood", "^"}),
         "only investment records and categories"},
        {Lines(
             {"!Type:Invst", "D1/6/2024", "NBuyX", "T500.00", "^", "!Type:Bank", "D1/6/2024", "^"}),
         "only investment records and records without a date or an amount"},
    };
    for (const auto& c : cases) {
        Conversion run;
        run.requireTransactions = true;
        EXPECT_FALSE(run.Convert(c.qif)) << c.contents;
        EXPECT_EQ(run.report.status, ConversionStatus::NoTransactions) << c.contents;
        // contents describes everything the file held in place of transactions, joining investment
        // records with the other kinds.
        EXPECT_EQ(run.report.contents, c.contents);
        // onlyInvestmentRecords is true only when investment records were all the file held, not
        // when they came with lists or dropped records.
        EXPECT_EQ(run.report.onlyInvestmentRecords,
                  std::string_view(c.contents) == "only investment records")
            << c.contents;
        EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "SaveFile"), 0) << c.contents;
    }
}

TEST(QifFile, MonthFirstOption) {
    Conversion run;
    // The first "3/4/2008" comes before the option and reads day first as 20080403. After
    // !Option:MDY the same text is 20080304 and "12/31/2008" is valid. The period starts at the
    // smaller date, 20080304.
    ASSERT_TRUE(run.Convert(Lines({"D3/4/2008", "T1", "^", "!Option:MDY", "!Type:Bank", "D3/4/2008",
                                   "T2", "^", "D12/31/2008", "T3", "^"})));
    EXPECT_EQ(run.report.startDate, "20080304");
    EXPECT_EQ(run.report.endDate, "20081231");
    EXPECT_EQ(run.Transactions()[0].substr(5, 8), "20080403");
    EXPECT_EQ(run.Transactions()[1].substr(5, 8), "20080304");
}

TEST(QifFile, FailuresNameTheLine) {
    struct Case {
        std::string qif;
        std::size_t line;
        std::string reason;
    };
    // Lines count from 1, header included, and the reason quotes the whole line with its tag.
    // "D1/15'08" fails because month 15 does not exist when read day first.
    const Case cases[] = {
        {Lines({"!Type:Bank", "D31/04/2008", "T1", "^"}), 2, "'D31/04/2008' is not a date"},
        {Lines({"D1/1/2008", "T12.00CX", "^"}), 2, "'T12.00CX' is not an amount"},
        {Lines({"D20080315", "T1", "^", "DSome Rubbish"}), 4, "'DSome Rubbish' is not a date"},
        {Lines({"D1/15'08", "T1", "^"}), 1, "'D1/15'08' is not a date"},
    };
    for (const auto& c : cases) {
        Conversion run;
        EXPECT_FALSE(run.Convert(c.qif)) << c.reason;
        EXPECT_EQ(run.report.failureLine, c.line);
        EXPECT_EQ(run.report.failureReason, c.reason);
        EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "SaveFile"), 0);
    }
}

// Creating the output is the first call; when it fails, the reader makes no further writer calls.
TEST(QifFile, CreateFileFailureReadsNothing) {
    Conversion run;
    run.createResult = false;
    EXPECT_FALSE(run.Convert("D1/1/2008\r\nT1\r\n^\r\n"));
    EXPECT_EQ(run.calls, std::vector<std::string>{"CreateFile out.tsw"});
}

// The second row's bytes are not valid UTF-8 and are expected to come out as the first row's UTF-8
// text. A NUL inside a payee is kept, and each row is tried with and without a UTF-8 byte order
// mark.
TEST(QifFile, TextIsUtf8OrWindows1252) {
    struct Case {
        std::string payeeBytes;
        std::string payee;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {std::string("A\0B", 3), std::string("A\0B", 3)},
    };
    for (const auto& c : cases) {
        for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
            Conversion run;
            ASSERT_TRUE(run.Convert(bom + "!Type:Bank\r\nD1/1/2008\r\nT1\r\nP" + c.payeeBytes +
                                    "\r\n^\r\n"));
            // The payee is matched with the following space so it must end where the expected text
            // ends.
            ASSERT_EQ(run.Transactions().size(), 1U);
            EXPECT_NE(run.Transactions()[0].find("payee=" + c.payee + " "), std::string::npos)
                << run.Transactions()[0];
        }
    }
}

TEST(QifFile, OpenFileNeedsAFile) {
    TempDir dir;
    // A reader made without a factory; every open fails, so the conversion that follows must fail
    // and create no output.
    CQIFFile reader;
    EXPECT_FALSE(reader.OpenFile(""));
    EXPECT_FALSE(reader.OpenFile(dir / "missing.qif"));
    // A directory is not a file to open.
    EXPECT_FALSE(reader.OpenFile(dir.path()));
    EXPECT_FALSE(reader.ConvertQIFtoTSW(dir / "out.tsw", CAcctInfo{}));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tsw"));
}

// What real exporters write. Each row is a small file of its own; what
// comes out is the date, amount, payee and memo of each transaction written.
TEST(QifFile, RealExportsReadAsMeant) {
    using Order = DateOrderSetting;
    // transactions uses "date amount payee|memo" for each written transaction.
    // monthFirstWouldConvert is expected true only where day first fails and a month-first reading
    // would convert.
    struct Case {
        const char* what;
        std::string qif;
        Order order;
        std::vector<std::string> transactions;  // "date amount payee|memo"
        std::size_t dropped;
        std::size_t failureLine;  // 0: converts
        std::string reason;
        bool monthFirstWouldConvert;
    };
    const std::string utf16Payee = "Caf\xC3\xA9 \xE2\x82\xAC";  // "Café €"
    // Builds UTF-16 bytes: the byte order mark for the chosen order, then each code unit as two
    // bytes, high byte first only for big-endian.
    const auto utf16 = [](bool bigEndian) {
        const std::u16string text =
            u"!Type:Bank\r\nD1/3/2024\r\nT-5.00\r\nPCaf\u00e9 \u20ac\r\n^\r\n";
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t c : text) {
            const char high = static_cast<char>(c >> 8U);
            const char low = static_cast<char>(c & 0xFFU);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    // Row notes. A record without an amount is dropped whether a header or the end of the file
    // ends it. A transaction after a list of several accounts converts when only one account ends
    // up with transactions. An option line ends a list section, so the date after it is a
    // transaction. Unknown or localised !Type names are read as transaction sections.
    const Case cases[] = {
        // 1. The end of the file, or a header, ends a record as "^" does.
        {"last record without ^",
         "!Type:CCard\r\nD1/3/2024\r\nT-5\r\nPShop\r\n^\r\nD2/3/2024\r\nT-6\r\nPLast",
         Order::DayFirst,
         {"20240301 -5 Shop|", "20240302 -6 Last|"},
         0,
         0,
         "",
         false},
        {"records ended by a header and the end of the file, without amounts",
         "!Type:Bank\r\nD1/3/2024\r\nPNo amount\r\n!Type:Bank\r\nD2/3/2024\r\nT1\r\n^\r\nD3/3/2024",
         Order::DayFirst,
         {"20240302 1 |"},
         2,
         0,
         "",
         false},
        // 2. Account lists, with or without AutoSwitch, and what follows them.
        {"several accounts without AutoSwitch",
         "!Account\r\nNCheque\r\nTBank\r\nDMy cheque "
         "account\r\n^\r\nNVisa\r\nTCCard\r\nL5000\r\n^\r\n"
         "!Type:Bank\r\nD1/3/2024\r\nT-5\r\n^\r\n",
         Order::DayFirst,
         {"20240301 -5 |"},
         0,
         0,
         "",
         false},
        {"a transaction right after the account list",
         "!Option:AutoSwitch\r\n!Account\r\nNCheque\r\nTBank\r\n^\r\n!Clear:AutoSwitch\r\n"
         "D1/3/2024\r\nT-5\r\nPShop\r\n^\r\n",
         Order::DayFirst,
         {"20240301 -5 Shop|"},
         0,
         0,
         "",
         false},
        {"a list section ends at an option line",
         "!Type:Cat\r\nNFood\r\nDFood and drink\r\n^\r\n!Option:AllXfr\r\nD1/3/2024\r\nT2\r\n^",
         Order::DayFirst,
         {"20240301 2 |"},
         0,
         0,
         "",
         false},
        // 3. Localised and unknown transaction headers.
        {"localised header",
         "!Type:Banco\r\nD1/3/2024\r\nT-5\r\n^\r\n",
         Order::DayFirst,
         {"20240301 -5 |"},
         0,
         0,
         "",
         false},
        {"unknown header",
         "!Type:Credit Card\r\nD1/3/2024\r\nT-5\r\n^\r\n",
         Order::DayFirst,
         {"20240301 -5 |"},
         0,
         0,
         "",
         false},
        // 4. Thousands separators.
        {"separators",
         "!Type:Bank\r\nD1/3/2024\r\nT-1\xC2\xA0"
         "234.56\r\n^\r\n"
         "D1/3/2024\r\nT1\xE2\x80\x89"
         "234\r\n^\r\nD1/3/2024\r\nT1'234.56\r\n^\r\n"
         "D1/3/2024\r\nT1\xE2\x80\x99"
         "234.56\r\n^\r\nD1/3/2024\r\nT1\xA0"
         "234.56\r\n^\r\n",
         Order::DayFirst,
         {"20240301 -1234.56 |", "20240301 1234 |", "20240301 1234.56 |", "20240301 1234.56 |",
          "20240301 1234.56 |"},
         0,
         0,
         "",
         false},
        {"separators of a decimal comma",
         "!Type:Bank\r\nD1/3/2024\r\nT1\xE2\x80\xAF"
         "234,56\r\n^\r\nD1/3/2024\r\nT-1.234,5\r\n^\r\n",
         Order::DayFirst,
         {"20240301 1234.56 |", "20240301 -1234.5 |"},
         0,
         0,
         "",
         false},
        {"a no-break space shows in the message",
         "D1/3/2024\r\nT12\xC2\xA0"
         "CX\r\n^\r\n",
         Order::DayFirst,
         {},
         0,
         2,
         "'T12\\u00A0CX' is not an amount",
         false},
        // 5. Text: UTF-16, a stray byte in UTF-8, decomposed accents.
        {"UTF-16 LE",
         utf16(false),
         Order::DayFirst,
         {"20240301 -5.00 " + utf16Payee + "|"},
         0,
         0,
         "",
         false},
        {"UTF-16 BE",
         utf16(true),
         Order::DayFirst,
         {"20240301 -5.00 " + utf16Payee + "|"},
         0,
         0,
         "",
         false},
        {"one Windows-1252 line in a UTF-8 file",
         "D1/3/2024\r\nT1\r\nPCaf\xC3\xA9\r\nMStra\xDF"
         "e\r\n^\r\n",
         Order::DayFirst,
         {"20240301 1 Caf\xC3\xA9|Stra\xC3\x9F"
          "e"},
         0,
         0,
         "",
         false},
        {"decomposed accent kept for the writer to compose",
         "D1/3/2024\r\nT1\r\nPCafe\xCC\x81\r\n^",
         Order::DayFirst,
         {"20240301 1 Cafe\xCC\x81|"},
         0,
         0,
         "",
         false},
        // 6. CR CR LF ends one line.
        {"CR CR LF",
         "!Type:Bank\r\r\nD31/04/2008\r\r\nT1\r\r\n^\r\r\n",
         Order::DayFirst,
         {},
         0,
         2,
         "'D31/04/2008' is not a date",
         false},
        // 7. Month-first files.
        {"month first, day first asked",
         "!Type:Bank\nD12/29/2010\nT-5\n^\nD1/3/2011\nT2\n^\n",
         Order::DayFirst,
         {},
         0,
         2,
         "'D12/29/2010' is not a date",
         true},
        {"month first, order from the file",
         "!Type:Bank\nD12/29/2010\nT-5\n^\nD1/3/2011\nT2\n^\n",
         Order::FromFile,
         {"20101229 -5 |", "20110103 2 |"},
         0,
         0,
         "",
         false},
        {"month first, as told",
         "!Type:Bank\nD1/3/2011\nT2\n^\n",
         Order::MonthFirst,
         {"20110103 2 |"},
         0,
         0,
         "",
         false},
        {"month first does not read the whole file",
         "D12/29/2010\nT-5\n^\nD29/12/2010\nT2\n^\n",
         Order::FromFile,
         {},
         0,
         1,
         "'D12/29/2010' is not a date",
         false},
        {"the file says day first",
         "!Option:DMY\nD12/29/2010\nT-5\n^\n",
         Order::FromFile,
         {},
         0,
         2,
         "'D12/29/2010' is not a date",
         false},
        {"a day-first file stays day first",
         "D1/3/2011\nT2\n^\n",
         Order::FromFile,
         {"20110301 2 |"},
         0,
         0,
         "",
         false},
    };
    // Transactions are taken from written, so every pass's transactions are compared, not only the
    // saved statement's.
    for (const auto& c : cases) {
        Conversion run;
        run.order = c.order;
        const bool ok = run.Convert(c.qif);
        // A run must succeed exactly when no failure line is expected.
        EXPECT_EQ(ok, c.failureLine == 0) << c.what << ": " << run.report.failureReason;
        std::vector<std::string> got;
        for (const auto& t : run.written) {
            got.push_back(t.sDate() + " " + t.sAmount() + " " + t.sPayee() + "|" + t.sMemo());
        }
        if (ok) {
            EXPECT_EQ(got, c.transactions) << c.what;
            // Dropped records are compared only for runs that converted.
            EXPECT_EQ(run.report.recordsWithoutDateOrAmount, c.dropped) << c.what;
        }
        EXPECT_EQ(run.report.failureLine, c.failureLine) << c.what;
        EXPECT_EQ(run.report.failureReason, c.reason) << c.what;
        EXPECT_EQ(run.report.monthFirstWouldConvert, c.monthFirstWouldConvert) << c.what;
    }
}

// --- with the real writer -------------------------------------------------------

struct RealConversion {
    // Uses the real statement writer. Both paths are in the run's temporary directory, and Convert
    // takes the output path so tests can aim it elsewhere.
    TempDir dir;
    std::filesystem::path qif = dir / "in.qif";
    std::filesystem::path tsw = dir / "out.tsw";

    bool Convert(const std::string& text, const std::filesystem::path& output) {
        WriteFile(qif, text);
        CQIFFile reader;
        // The conversion runs only after a successful open.
        return reader.OpenFile(qif) && reader.ConvertQIFtoTSW(output, CAcctInfo{});
    }
};

// A read that fails, at the first piece or later, is the QIF file's fault
// and is said so; nothing is written.
TEST(QifFileReal, ReadFailureIsTheQifFiles) {
    RealConversion run;
    // At least 3 MiB of records, so the file is read in more than one piece.
    std::string big = "!Type:Bank\r\n";
    while (big.size() < (3U << 20U)) {
        big += "D1/6/2024\r\nT-1.00\r\n^\r\n";
    }
    WriteFile(run.dir / "big.qif", big);
    // With skip 0 the first read fails; with skip 1 a later one does. Both must report
    // QifUnreadable with the same message and create no statement.
    for (const int skip : {0, 1}) {
        // Every read from the third argument's count onward fails with an I/O error.
        testing::FailingFileOps ops(testing::FailingFileOps::Step::Read, std::errc::io_error, skip);
        CQIFFile reader({}, &ops);
        ASSERT_TRUE(reader.OpenFile(run.dir / "big.qif"));
        EXPECT_FALSE(reader.ConvertQIFtoTSW(run.tsw, CAcctInfo{}));
        EXPECT_EQ(reader.Report().status, ConversionStatus::QifUnreadable) << skip;
        EXPECT_EQ(FailureMessage(reader.Report(), "big.qif", "out.tsw"),
                  "The QIF file big.qif could not be read: " +
                      std::make_error_code(std::errc::io_error).message() +
                      ". Please check that the file is still there and that you may read it.");
        EXPECT_FALSE(std::filesystem::exists(run.tsw));
    }
}

TEST(QifFileReal, FailedConversionKeepsTheOlderStatement) {
    RealConversion run;
    WriteFile(run.tsw, "an older statement");
    // The first record is valid but "D99/1/2008" is not a date.
    EXPECT_FALSE(run.Convert("D1/1/2008\r\nT1\r\n^\r\nD99/1/2008\r\n", run.tsw));
    // The earlier statement must survive unchanged, and the directory must still hold just in.qif
    // and out.tsw, with no file left over from the failed conversion.
    EXPECT_EQ(ReadFile(run.tsw), "an older statement");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(QifFileReal, StatementPathThatIsTheQifFileFails) {
    RealConversion run;
    const std::string qif = "D1/1/2008\r\nT1\r\n^\r\n";
    // Writing the statement over the QIF file must fail without touching it.
    EXPECT_FALSE(run.Convert(qif, run.qif));
    EXPECT_EQ(ReadFile(run.qif), qif);
    // Also through another name for the same file.
    std::filesystem::create_hard_link(run.qif, run.dir / "same.tsw");
    EXPECT_FALSE(run.Convert(qif, run.dir / "same.tsw"));
    EXPECT_EQ(ReadFile(run.qif), qif);
}

// What the review leaves out is left out of the statement, and the rest keep
// the ids they have when everything is written: the second of two identical
// coffees is still the second.
TEST(QifFileReal, KeptTransactionsKeepTheirIdsAndTheBalanceIsWritten) {
    RealConversion run;
    WriteFile(run.qif,
              "!Type:Bank\r\nD1/3/2024\r\nT-3.20\r\nPCafe\r\n^\r\n"
              "D1/3/2024\r\nT-3.20\r\nPCafe\r\n^\r\nD2/3/2024\r\nT100\r\n^\r\n");
    CQIFFile reader;
    ASSERT_TRUE(reader.OpenFile(run.qif));
    // ReadQIF parses the file without writing; the status Read and the absent output show it.
    ASSERT_TRUE(reader.ReadQIF(CAcctInfo{}));
    EXPECT_EQ(reader.Report().status, ConversionStatus::Read);
    EXPECT_FALSE(std::filesystem::exists(run.tsw));  // reading writes nothing
    const Statement statement = reader.statement();
    ASSERT_EQ(statement.transactions.size(), 3U);
    // Two identical records still get different ids.
    EXPECT_NE(statement.transactions[0].fitid, statement.transactions[1].fitid);
    EXPECT_EQ(statement.transactions[2].line, 10U);
    // The amount "100" is held as 10000 minor units.
    EXPECT_EQ(statement.transactions[2].amount.MinorUnits(), "10000");

    // The mask keeps only the second transaction, and the closing balance -12.5 is written as
    // -12.50, dated with the statement's end date, 20240302.
    ASSERT_TRUE(
        reader.WriteTSW(run.tsw, CAcctInfo{}, {false, true, false}, Amount::Parse("-12.5")));
    EXPECT_EQ(reader.Report().transactionsWritten, 1U);
    const std::string written = ReadFile(run.tsw);
    // The left-out transactions' ids must not appear anywhere in the statement; the kept one keeps
    // its id.
    EXPECT_EQ(written.find(statement.transactions[0].fitid), std::string::npos);
    EXPECT_NE(written.find("<FITID>" + statement.transactions[1].fitid + "</FITID>"),
              std::string::npos);
    EXPECT_EQ(written.find(statement.transactions[2].fitid), std::string::npos);
    EXPECT_NE(written.find("<BALAMT>-12.50</BALAMT><DTASOF>20240302</DTASOF>"), std::string::npos);
    // The period stays the file's, whatever is left out.
    EXPECT_NE(written.find("<DTEND>20240302</DTEND>"), std::string::npos);

    // Writing needs a reading first.
    CQIFFile fresh;
    // A reader that has not read a file cannot write a statement.
    EXPECT_FALSE(fresh.WriteTSW(run.tsw, CAcctInfo{}));
}

// The account's kind against the file's, and the order the dates were read
// in, become warnings of the statement.
TEST(QifFileReal, WarningsNameWhatDoesNotFit) {
    struct Case {
        const char* header;
        const char* type;
        DateOrderSetting order;
        std::vector<std::string> warnings;
    };
    // A credit card file for a bank account, or a bank file for a credit card account, adds a
    // warning. CHECKING matches Bank, and a caller-set month-first order adds its own warning.
    const Case cases[] = {
        {"!Type:CCard",
         "BANK",
         DateOrderSetting::DayFirst,
         {"the file is a credit card's (!Type:CCard) and the account is a bank account"}},
        {"!Type:Bank",
         "CREDIT",
         DateOrderSetting::DayFirst,
         {"the file is a bank account's (!Type:Bank) and the account is a credit card"}},
        {"!Type:CCard", "CREDIT", DateOrderSetting::DayFirst, {}},
        {"!Type:Bank", "CHECKING", DateOrderSetting::DayFirst, {}},
        {"!Type:Bank",
         "CHECKING",
         DateOrderSetting::MonthFirst,
         {"the dates were read month first (month/day/year)"}},
    };
    for (const auto& c : cases) {
        RealConversion run;
        WriteFile(run.qif, std::string(c.header) + "\r\nD1/3/2024\r\nT-3.20\r\n^\r\n");
        CQIFFile reader;
        reader.SetDateOrder(c.order);
        CAcctInfo account;
        account.AcctType = c.type;
        ASSERT_TRUE(reader.OpenFile(run.qif));
        ASSERT_TRUE(reader.ReadQIF(account)) << c.header;
        // Warnings are compared in full and in order; matching kinds give an empty list.
        EXPECT_EQ(reader.statement().warnings, c.warnings) << c.header << " " << c.type;
    }
}

TEST(QifFileReal, BadInputFailsCleanlyOrConverts) {
    RealConversion run;
    // A "D" followed by 100000 varied bytes (multiples of 7919 modulo 256) must fail without
    // creating a statement.
    std::string garbage = "D";
    for (int i = 0; i < 100000; ++i) {
        garbage.push_back(static_cast<char>((i * 7919) % 256));
    }
    EXPECT_FALSE(run.Convert(garbage, run.tsw));
    EXPECT_FALSE(std::filesystem::exists(run.tsw));

    std::string carets;
    for (int i = 0; i < 1000000; ++i) {
        carets += "^\n";
    }
    // A million "^" lines close only empty records and still convert.
    EXPECT_TRUE(run.Convert(carets, run.tsw));

    // No field of a bank's file is that long: it would make a statement
    // that no reader takes.
    EXPECT_FALSE(run.Convert("P" + std::string(50 * 1000 * 1000, 'x'), run.tsw));
    EXPECT_FALSE(
        run.Convert("D1/1/2008\nT1\nP" + std::string(50 * 1000 * 1000, 'y') + "\n^\n", run.tsw));
}

TEST(QifFileReal, OutputThatCannotBeWrittenFails) {
    RealConversion run;
    const std::string qif = "D1/1/2008\r\nT1\r\n^\r\n";
    std::filesystem::create_directory(run.dir / "folder.tsw");
    // A path under a missing directory, an existing directory, a path under /proc and an empty
    // path must all fail.
    for (const auto& output : {run.dir / "missing" / "out.tsw", run.dir / "folder.tsw",
                               std::filesystem::path("/proc/out.tsw"), std::filesystem::path()}) {
        EXPECT_FALSE(run.Convert(qif, output)) << output;
    }
    // The failed write must leave the directory in place.
    EXPECT_TRUE(std::filesystem::is_directory(run.dir / "folder.tsw"));
}

// What tells, before a line is read, that bytes cannot be QIF.
TEST(QifReader, BytesThatCannotBeQif) {
    // The same text as UTF-16 with a byte order mark is allowed, while without one it is rejected.
    std::string utf16Marked = "\xFF\xFE";
    std::string utf16Bare;
    for (const char c : std::string("!Type:Bank\nD1/6/2024\n")) {
        utf16Marked += {c, '\0'};
        utf16Bare += {c, '\0'};
    }
    const struct {
        std::string bytes;
        // A run of eight NULs inside text is allowed, while a file of nothing but NULs is not.
        // Eight control bytes at the start pass and nine are rejected. "<OFX/>" counts as markup,
        // while "<OFX>" and "<ofx>" name an OFX file.
        const char* says;  // "" when they may be QIF
    } cases[] = {
        {"!Type:Bank\r\nD1/6/2024\r\nT1\r\n^\r\n", ""},
        {"", ""},
        {utf16Marked, ""},
        {utf16Bare, "UTF-16"},
        {std::string(1000, '\0'), "NUL bytes"},
        {"!Type:Bank\r\nPA" + std::string(8, '\0') + std::string(1000, 'x'), ""},
        {std::string(100, '\x01') + "!Type:Bank", "control characters"},
        {"\xEF\xBB\xBF\r\n <html><body>", "web page"},
        {"<!DOCTYPE html>", "web page"},
        {"<?xml version=\"1.0\"?>", "markup"},
        {"\x1A", ""},
        // A few control bytes are strays, however short the file.
        {std::string(8, '\x01') + "!T", ""},
        {std::string(9, '\x01') + "!T", "control characters"},
        {"\r\n OFXHEADER:100\r\nDATA:OFXSGML\r\n", "OFX file"},
        {"<OFX><SIGNONMSGSRSV1>", "OFX file"},
        {"<ofx>", "OFX file"},
        {"<OFX/>", "markup"},
    };
    for (const auto& c : cases) {
        // WhyNotQif gives the reason and NotQifWords its wording; an empty wording means the bytes
        // may be QIF.
        const std::string why = NotQifWords(WhyNotQif(c.bytes));
        if (*c.says == '\0') {
            EXPECT_EQ(why, "") << c.bytes.size();
        } else {
            EXPECT_NE(why.find(c.says), std::string::npos) << c.says << ": " << why;
        }
    }
}

// Room for the transactions is asked for once: never less than the file's
// records, never more than its bytes could hold.
TEST(QifReader, MostRecordsBoundsTheRecords) {
    // Two records in UTF-16 little-endian without a byte order mark.
    std::string utf16;
    for (const char c : std::string("D1/6/2024\nT1\n^\nD2/6/2024\nT2\n^\n")) {
        utf16 += {c, '\0'};
    }
    const struct {
        std::string bytes;
        std::size_t most;
    } cases[] = {
        {"", 1},
        {"!Type:Bank\r\nD1/6/2024\r\nT1\r\n^\r\n", 2},
        {"^\nD1/6/2024\nT1\n^\nD2/6/2024\nT2\n^\n", 4},
        {"D1/6/2024\rT1\r^\rD2/6/2024\rT2\r^\r", 3},
        {utf16, 3},
        // A "^" inside a line ends nothing.
        {"D1/6/2024\nPA^B\nT1^\n^\n", 2},
        // No record is shorter than 8 bytes.
        {"^\n^\n^\n^\n^\n^\n^\n^\n", 3},
    };
    for (const auto& c : cases) {
        // PrintableExcerpt keeps the failure message readable for the UTF-16 row.
        EXPECT_EQ(MostRecords(c.bytes), c.most) << PrintableExcerpt(c.bytes);
    }
}

// The reader names each transaction's account and knows the investment
// accounts' types.
TEST(QifReader, AccountsOfTheTransactions) {
    const std::string qif =
        Lines({"D1/6/2024", "T1", "^", "!Account", "NCheque", "TBank",  "^",          "!Type:Bank",
               "D2/6/2024", "T2", "^", "!Account", "N Card ", "TCCard", "^",          "!Type:CCard",
               "D3/6/2024", "T3", "^", "!Account", "NCheque", "^",      "!Type:Bank", "D4/6/2024",
               "T4",        "^"});
    // The reader keeps referring to qif, so the string must outlive it.
    QifRecordReader reader(qif, DateOrder::DayFirst);  // it reads the text in place
    std::vector<std::size_t> accounts;
    // Next returns a variant, and the loop stops at the first result that is not a transaction,
    // here the end of the text.
    while (std::holds_alternative<CQIFTx>(reader.Next())) {
        accounts.push_back(reader.account());
    }
    // Index 0 is the unnamed account of records before any account record. A second "NCheque"
    // record returns to index 1 instead of making a new account.
    EXPECT_EQ(accounts, (std::vector<std::size_t>{0, 1, 2, 1}));
    ASSERT_EQ(reader.accounts().size(), 3U);
    EXPECT_EQ(reader.accounts()[1].name, "Cheque");
    EXPECT_EQ(reader.accounts()[1].type, "Bank");  // a later record without a type keeps it
    // The name " Card " is stored without its surrounding blanks.
    EXPECT_EQ(reader.accounts()[2].name, "Card");
    // earliest and latest follow each account's own transactions: Cheque holds the 2 and 4 June
    // records.
    EXPECT_EQ(reader.accounts()[1].earliest, "20240602");
    EXPECT_EQ(reader.accounts()[1].latest, "20240604");
    // Investment types are matched without regard to case or surrounding blanks, and retirement
    // account types count.
    for (const char* type : {"Invst", " invst ", "Port", "401(k)", "403(b)", "401(k)/403(b)"}) {
        EXPECT_TRUE(IsInvestmentType(type)) << type;
    }
    // "Investment" is not taken as an investment type, and an empty type is not one.
    for (const char* type : {"Bank", "CCard", "Oth A", "Investment", ""}) {
        EXPECT_FALSE(IsInvestmentType(type)) << type;
    }
}

}  // namespace
}  // namespace qifimport
