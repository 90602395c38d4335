// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/csv_conversion.h"

#include <gtest/gtest.h>

#include "csv/csv_detect.h"

namespace qifimport {
namespace {

// A file is CSV by its name, or by rows of one delimiter where no line is
// QIF's, whatever its line ends.
TEST(CsvConversion, TellsCsvFilesFromQifFiles) {
    // A .csv or .tsv extension, in either case, is enough whatever the bytes, even a QIF header.
    // For other names the content decides: it needs more than two columns and more than one row,
    // and a "!Type" line, even after leading blanks, marks the file as QIF. ".csvx" is not a CSV
    // extension.
    const struct {
        const char* name;
        std::string bytes;
        bool csv;
    } cases[] = {
        {"june.csv", "", true},
        {"JUNE.CSV", "!Type:Bank\n", true},
        {"june.tsv", "", true},
        {"june.txt", "Date;Payee;Amount\n01.06.2024;Cafe;-4,50\n", true},
        {"june.txt", "Date,Amount\n01.06.2024,-4.50\n", false},  // two columns only
        {"june.txt", "Date;Payee;Amount\n", false},              // one row
        {"june.qif", "!Type:Bank\nD1/6/2024\nT-4.50\n^\n", false},
        {"june.qif", "D1/6/2024;x;y\rT-4.50;x;y\r^\rD2/6/2024;x;y\r^\r", false},
        {"june.dat", "  !Type:Bank\r\nD1/6/2024\r\n", false},
        {"june.csvx", "D1/6/2024\nT-4.50\n^\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCsvFile(c.name, c.bytes), c.csv) << c.name << ": " << c.bytes;
    }
}

// What the profile gives becomes the report both programs word: the
// profile used, the one it should have been, the row at fault.
TEST(CsvConversion, ReportsWhatTheProfileGave) {
    // bank is guessed from this very file, so it fits; other comes from a different set of
    // columns, and wide from a four-column layout that adds Memo.
    const std::string file = "Date;Payee;Amount\n01.06.2024;Cafe;-4,50\n02.06.2024;Shop;-1,00\n";
    CsvProfile bank = GuessProfile(DetectLayout(file));
    bank.name = "Bank";
    CsvProfile other = GuessProfile(DetectLayout("Datum;Betrag;Saldo\n01.06.2024;1,00;2,00\n"));
    other.name = "Other";
    CsvProfile wide = GuessProfile(DetectLayout("Date;Payee;Amount;Memo\n01.06.2024;C;-1,00;m\n"));
    wide.name = "Wide";
    // When no profile given fits, the status is CsvProfileNeeded. The profile named is the one
    // whose layout looks changed (Wide, with csvLayoutChanged set), or empty when none resembles
    // the file.
    const struct {
        std::string bytes;
        CsvRequest request;
        ConversionStatus status;
        std::string profile;
        bool changed;
    } cases[] = {
        {file, {{other, bank}, {}, {}}, ConversionStatus::Read, "Bank", false},
        {file, {{other}, {}, {}}, ConversionStatus::CsvProfileNeeded, "", false},
        {file, {{other, wide}, {}, {}}, ConversionStatus::CsvProfileNeeded, "Wide", true},
        {file, {{}, wide, {}}, ConversionStatus::CsvProfileNeeded, "Wide", true},
        {"Date;Payee;Amount\n31.13.2024;Cafe;-4,50\n",
         {{}, bank, {}},
         ConversionStatus::CsvRowRefused,
         "Bank",
         false},
        {"Date;Payee;Amount\n", {{}, bank, {}}, ConversionStatus::NoTransactions, "Bank", false},
    };
    for (const auto& c : cases) {
        const CsvConversion done = ConvertCsv(c.bytes, c.request);
        EXPECT_EQ(done.report.status, c.status) << c.bytes;
        EXPECT_TRUE(done.report.csv);
        EXPECT_EQ(done.report.csvProfile, c.profile) << c.bytes;
        EXPECT_EQ(done.report.csvLayoutChanged, c.changed) << c.bytes;
        // Every status other than Read must yield a non-empty failure message.
        EXPECT_FALSE(FailureMessage(done.report, "b.csv", "b.TSW").empty() &&
                     c.status != ConversionStatus::Read);
    }
    const CsvConversion read = ConvertCsv(file, {{bank}, {}, {}});
    EXPECT_EQ(read.statement.transactions.size(), 2U);
    EXPECT_EQ(read.report.transactionsWritten, 2U);
    // startDate is written as yyyymmdd from the first row, so 01.06.2024 becomes "20240601".
    EXPECT_EQ(read.report.startDate, "20240601");
    const CsvConversion refused =
        ConvertCsv("Date;Payee;Amount\n31.13.2024;Cafe;-4,50\n", {{}, bank, {}});
    EXPECT_EQ(refused.report.failureLine, 2U);
    EXPECT_NE(FailureMessage(refused.report, "b.csv", "b.TSW").find("line 2"), std::string::npos);
}

}  // namespace
}  // namespace qifimport
