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
    bool converts = false;
    std::size_t transactions = 0;
    std::string failingLine;  // what of the QIF line the failure must name
};

struct Expected {
    std::string file;
    Outcome dayFirst;
    Outcome fromFile;
};

// "converts: 3 transactions", or "fails: date 'D12/29/10'" (with double
// quotes round a text with an apostrophe).
Outcome ParseOutcome(const std::string& text) {
    Outcome o;
    if (text.rfind("converts: ", 0) == 0) {
        o.converts = true;
        o.transactions = std::stoul(text.substr(10));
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
    EXPECT_EQ(ok, o.converts) << name << ": " << report.failureReason;
    if (o.converts) {
        EXPECT_EQ(report.transactionsWritten, o.transactions) << name;
    } else {
        EXPECT_EQ(report.status, ConversionStatus::NotQif) << name;
        EXPECT_NE(report.failureReason.find(o.failingLine + "'"), std::string::npos)
            << name << ": " << report.failureReason;
        EXPECT_EQ(testing::ReadFile(dir / "out.tsw"), before) << name;
    }
}

void CheckCorpus(const std::filesystem::path& folder, std::size_t expectedFiles) {
    const auto rows = ReadExpected(folder / "EXPECTED.md");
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
