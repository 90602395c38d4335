// SPDX-License-Identifier: GPL-3.0-or-later
// Every file of the bank CSV corpus, read as tests/data/csv/EXPECTED.md says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "csv/csv_detect.h"
#include "csv/csv_reader.h"

namespace qifimport {
namespace {

// Fixed reference year for every read, so two-digit years resolve the same way whatever the clock
// says.
constexpr int kYear = 2026;
// QIFIMPORT_TEST_DATA comes from the build; the folder holds the corpus files, EXPECTED.md and a
// profiles subfolder.
const std::filesystem::path kFolder = std::filesystem::path(QIFIMPORT_TEST_DATA) / "csv";

// Reads in binary mode, so CR bytes and byte order marks reach the reader unchanged.
std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Strips spaces and backticks from both ends, so " `a.csv` " gives "a.csv"; a cell of only those
// characters gives "".
std::string Trimmed(std::string s) {
    const auto first = s.find_first_not_of(" `");
    const auto last = s.find_last_not_of(" `");
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// The table's rows, each as its cells.
std::vector<std::vector<std::string>> ExpectedRows() {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(Bytes(kFolder / "EXPECTED.md"));
    std::string line;
    while (std::getline(in, line)) {
        // Only rows whose first cell begins with a backtick-quoted name count, so the table's
        // heading and separator rows are skipped.
        if (!line.starts_with("| `")) {
            continue;
        }
        std::vector<std::string> cells;
        // Dropping the leading '|' keeps out an empty first cell, and getline yields nothing after
        // the final '|'. A 13-column row therefore gives exactly 13 cells.
        std::istringstream cellsIn(line.substr(1));
        std::string cell;
        while (std::getline(cellsIn, cell, '|')) {
            cells.push_back(Trimmed(cell));
        }
        rows.push_back(cells);
    }
    return rows;
}

// A missing closing balance prints as "-", the table's mark for no value.
std::string Text(const std::optional<Amount>& a) {
    return a ? a->Text() : "-";
}

TEST(CsvCorpus, EveryFileReadsAsExpected) {
    const auto rows = ExpectedRows();
    std::size_t files = 0;
    // Counts only .csv entries directly in the folder, so profiles/ and EXPECTED.md are left out
    // and each corpus file needs one row.
    for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
        files += entry.path().extension() == ".csv" ? 1U : 0U;
    }
    ASSERT_EQ(rows.size(), files);
    for (const auto& row : rows) {
        // The cells are: file, profile ("guessed" or a file under profiles/), date-order answer
        // ("-", "mdy" or else day first), then the ten values compared below.
        ASSERT_EQ(row.size(), 13U);
        SCOPED_TRACE(row[0]);
        const std::string bytes = Bytes(kFolder / row[0]);
        CsvProfile profile;
        if (row[1] == "guessed") {
            profile = GuessProfile(DetectLayout(bytes));
        } else {
            // A named profile must parse; if it does not, its error code and line are printed.
            const CsvProfileParse parse = ParseProfile(Bytes(kFolder / "profiles" / row[1]));
            ASSERT_TRUE(parse.profile) << static_cast<int>(parse.error) << " " << parse.line;
            profile = *parse.profile;
            // The saved profile must still match the layout detected with its own encoding,
            // delimiter, skipTop and header, since a non-matching profile is refused.
            const CsvLayout layout = LayoutWith(bytes, profile.encoding, profile.delimiter,
                                                profile.skipTop, profile.hasHeader);
            EXPECT_EQ(MatchProfile(layout, {profile}).kind, CsvProfileMatch::Kind::Exact);
        }
        std::optional<CsvDateOrder> answer;
        // A row with an answer must first stop at the date-order question when read without one.
        if (row[2] != "-") {
            EXPECT_EQ(ReadCsv(bytes, profile, std::nullopt, kYear).status,
                      CsvRead::Status::DateOrderQuestion);
            answer = row[2] == "mdy" ? CsvDateOrder::Mdy : CsvDateOrder::Dmy;
        }
        const CsvRead read = ReadCsv(bytes, profile, answer, kYear);
        ASSERT_EQ(read.status, CsvRead::Status::Read) << CsvFaultWords(read);
        const Totals totals = SumOf(read.statement.transactions);
        // Ten values in the table's column order: count, five skip counters, "start-end" dates,
        // money in, money out and closing balance.
        const std::vector<std::string> got = {
            std::to_string(read.statement.transactions.size()),
            std::to_string(read.skipped.pending),
            std::to_string(read.skipped.balance),
            std::to_string(read.skipped.notices),
            std::to_string(read.skipped.other),
            std::to_string(read.skipped.continuation),
            read.statement.startDate + "-" + read.statement.endDate,
            totals.in.Text(),
            totals.out.Text(),
            Text(read.closingBalance)};
        EXPECT_EQ(got, std::vector<std::string>(row.begin() + 3, row.end()));
        // Read twice, the same ids.
        std::vector<std::string> ids;
        // A second read of the same bytes must give the same FITIDs in the same order.
        for (const auto& t : ReadCsv(bytes, profile, answer, kYear).statement.transactions) {
            ids.push_back(t.fitid);
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(ids[i], read.statement.transactions[i].fitid);
        }
    }
}

}  // namespace
}  // namespace qifimport
