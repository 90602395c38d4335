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
    std::string file;
    bool converts = false;
    std::size_t transactions = 0;
    std::string failingLine;  // what of the QIF line the failure must name
};

// Reads the outcome column of a corpus README table.
std::vector<Outcome> ReadOutcomes(const std::filesystem::path& readme) {
    std::vector<Outcome> outcomes;
    std::ifstream in(readme);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| `", 0) != 0) {
            continue;
        }
        Outcome o;
        o.file = line.substr(3, line.find('`', 3) - 3);
        const auto end = line.rfind(" |");
        const auto start = line.rfind("| ", end - 1) + 2;
        const std::string outcome = line.substr(start, end - start);
        if (outcome.rfind("converts: ", 0) == 0) {
            o.converts = true;
            o.transactions = std::stoul(outcome.substr(10));
        } else {
            // fails: date 'D12/29/10', or with double quotes round a text with an apostrophe
            const std::string quoted = outcome.substr(outcome.find(' ', 7) + 1);
            o.failingLine = quoted.substr(1, quoted.size() - 2);
        }
        outcomes.push_back(o);
    }
    return outcomes;
}

void CheckCorpus(const std::filesystem::path& folder, std::size_t expectedFiles) {
    const auto outcomes = ReadOutcomes(folder / "README.md");
    ASSERT_EQ(outcomes.size(), expectedFiles);
    testing::TempDir dir;
    for (const auto& o : outcomes) {
        CQIFFile reader;
        ASSERT_TRUE(reader.OpenFile(folder / o.file)) << o.file;
        // The statement of the file before stays when this one fails.
        const std::string before = testing::ReadFile(dir / "out.tsw");
        const bool ok = reader.ConvertQIFtoTSW(dir / "out.tsw", CAcctInfo{});
        const auto& report = reader.Report();
        EXPECT_EQ(ok, o.converts) << o.file << ": " << report.failureReason;
        if (o.converts) {
            EXPECT_EQ(report.transactionsWritten, o.transactions) << o.file;
        } else {
            EXPECT_NE(report.failureReason.find(o.failingLine + "'"), std::string::npos)
                << o.file << ": " << report.failureReason;
            EXPECT_EQ(testing::ReadFile(dir / "out.tsw"), before) << o.file;
        }
    }
}

TEST(Corpus, ProjectCopiesConvertAsListed) {
    CheckCorpus(std::filesystem::path(QIFIMPORT_TEST_DATA) / "corpus", 29);
}

// The shared corpus beside the repository holds further files under
// licences that keep them out of the project; checked when it is there.
TEST(Corpus, SharedCorpusConvertsAsListed) {
    const auto shared = std::filesystem::path(QIFIMPORT_SOURCE_DIR) / ".." / "shared" / "corpus";
    if (!std::filesystem::exists(shared / "README.md")) {
        GTEST_SKIP() << "no shared corpus at " << shared;
    }
    CheckCorpus(shared, 39);
}

}  // namespace
}  // namespace qifimport
