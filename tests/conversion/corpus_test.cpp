// SPDX-License-Identifier: GPL-3.0-or-later
// Real QIF files from other projects: each converts or fails as its table says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/qif_file.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

struct Outcome {
    enum class Kind { Converts, Fails, SeveralAccounts, InvestmentsOnly } kind = Kind::Fails;
    std::size_t transactions = 0;
    std::size_t investments = 0;
    std::string failingLine;  // what of the QIF line the failure must name
    std::vector<std::pair<std::string, std::size_t>> accounts;
};

struct Expected {
    std::string file;
    Outcome dayFirst;
    Outcome fromFile;
};

bool Starts(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "converts: 3 transactions[, 2 investment records skipped]", "fails: date
// 'D12/29/10'" (with double quotes round a text with an apostrophe),
// "several accounts: Home 1, Checking 1", "investments only: 2 records".
Outcome ParseOutcome(const std::string& text) {
    Outcome o;
    if (Starts(text, "converts: ")) {
        o.kind = Outcome::Kind::Converts;
        o.transactions = std::stoul(text.substr(10));
        if (const auto comma = text.find(", "); comma != std::string::npos) {
            o.investments = std::stoul(text.substr(comma + 2));
        }
    } else if (Starts(text, "several accounts: ")) {
        o.kind = Outcome::Kind::SeveralAccounts;
        std::string rest = text.substr(18) + ", ";
        for (auto comma = rest.find(", "); comma != std::string::npos; comma = rest.find(", ")) {
            const std::string item = rest.substr(0, comma);
            const auto blank = item.rfind(' ');
            o.accounts.emplace_back(item.substr(0, blank), std::stoul(item.substr(blank + 1)));
            rest.erase(0, comma + 2);
        }
    } else if (Starts(text, "investments only: ")) {
        o.kind = Outcome::Kind::InvestmentsOnly;
        o.investments = std::stoul(text.substr(18));
    } else {
        const std::string quoted = text.substr(text.find(' ', 7) + 1);
        o.failingLine = quoted.substr(1, quoted.size() - 2);
    }
    return o;
}

// Reads the two outcome columns of a corpus EXPECTED.md table.
std::vector<Expected> ReadExpected(const std::filesystem::path& table) {
    std::vector<Expected> rows;
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| `", 0) != 0) {
            continue;
        }
        std::vector<std::string> cells;
        for (std::size_t pos = 1; pos < line.size();) {
            const auto bar = line.find(" |", pos);
            if (bar == std::string::npos) {
                break;
            }
            cells.push_back(line.substr(pos + 1, bar - pos - 1));
            pos = bar + 2;
        }
        if (cells.size() != 3) {
            continue;
        }
        rows.push_back({cells[0].substr(1, cells[0].size() - 2), ParseOutcome(cells[1]),
                        ParseOutcome(cells[2])});
    }
    return rows;
}

void Check(const std::filesystem::path& qif, const Outcome& o, DateOrderSetting order,
           const testing::TempDir& dir) {
    const std::string name =
        qif.filename().string() +
        (order == DateOrderSetting::DayFirst ? " (day first)" : " (from file)");
    CQIFFile reader;
    reader.SetDateOrder(order);
    ASSERT_TRUE(reader.OpenFile(qif)) << name;
    // The statement of the file before stays when this one fails.
    const std::string before = testing::ReadFile(dir / "out.tsw");
    const bool ok = reader.ConvertQIFtoTSW(dir / "out.tsw", CAcctInfo{});
    const auto& report = reader.Report();
    EXPECT_EQ(ok, o.kind == Outcome::Kind::Converts) << name << ": " << report.failureReason;
    if (!ok) {
        EXPECT_EQ(testing::ReadFile(dir / "out.tsw"), before) << name;
    }
    switch (o.kind) {
        case Outcome::Kind::Converts:
            EXPECT_EQ(report.transactionsWritten, o.transactions) << name;
            EXPECT_EQ(report.investmentRecords, o.investments) << name;
            // The room asked for at the start holds every transaction.
            EXPECT_GE(MostRecords(testing::ReadFile(qif)), report.transactionsWritten) << name;
            break;
        case Outcome::Kind::Fails:
            EXPECT_EQ(report.status, ConversionStatus::NotQif) << name;
            EXPECT_NE(report.failureReason.find(o.failingLine + "'"), std::string::npos)
                << name << ": " << report.failureReason;
            break;
        case Outcome::Kind::SeveralAccounts: {
            EXPECT_EQ(report.status, ConversionStatus::SeveralAccounts) << name;
            std::vector<std::pair<std::string, std::size_t>> accounts;
            for (const auto& a : report.accounts) {
                accounts.emplace_back(a.name, a.transactions);
            }
            EXPECT_EQ(accounts, o.accounts) << name;
            break;
        }
        case Outcome::Kind::InvestmentsOnly:
            EXPECT_EQ(report.status, ConversionStatus::NoTransactions) << name;
            EXPECT_EQ(report.investmentRecords, o.investments) << name;
            break;
    }
}

// The project's table for the files kept here; for the shared corpus, the
// shared table with the project's rows in place of its rows for the same
// files.
std::vector<Expected> Outcomes(const std::filesystem::path& folder) {
    const auto project =
        ReadExpected(std::filesystem::path(QIFIMPORT_TEST_DATA) / "corpus" / "EXPECTED.md");
    std::vector<Expected> rows;
    const auto table = folder / "EXPECTED.md";
    for (auto row :
         (std::filesystem::equivalent(folder, std::filesystem::path(QIFIMPORT_TEST_DATA) / "corpus")
              ? project
              : ReadExpected(table))) {
        for (const auto& mine : project) {
            if (mine.file == row.file) {
                row = mine;
            }
        }
        if (std::filesystem::exists(folder / row.file)) {
            rows.push_back(row);
        }
    }
    return rows;
}

void CheckCorpus(const std::filesystem::path& folder, std::size_t expectedFiles) {
    const auto rows = Outcomes(folder);
    ASSERT_EQ(rows.size(), expectedFiles);
    testing::TempDir dir;
    for (const auto& row : rows) {
        Check(folder / row.file, row.dayFirst, DateOrderSetting::DayFirst, dir);
        Check(folder / row.file, row.fromFile, DateOrderSetting::FromFile, dir);
    }
}

TEST(Corpus, ProjectCopiesConvertAsListed) {
    CheckCorpus(std::filesystem::path(QIFIMPORT_TEST_DATA) / "corpus", 29);
}

// The shared corpus beside the repository holds further files under
// licences that keep them out of the project; checked when it is there.
TEST(Corpus, SharedCorpusConvertsAsListed) {
    const auto shared = std::filesystem::path(QIFIMPORT_SOURCE_DIR) / ".." / "shared" / "corpus";
    if (!std::filesystem::exists(shared / "EXPECTED.md")) {
        GTEST_SKIP() << "no shared corpus at " << shared;
    }
    CheckCorpus(shared, 39);
}

}  // namespace
}  // namespace qifimport
