// SPDX-License-Identifier: GPL-3.0-or-later
// Taking turns on a lock file: a second holder waits, then gives up in words.
#include "common/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// The first lock is held in an optional so that reset() can let it go part-way through the test; a
// wait of 0ms still takes a lock that is free, as the third holder shows.
TEST(FileLock, ASecondHolderWaitsForTheFirst) {
    TempDir dir;
    const auto path = dir / "ledger.lock";
    std::optional<FileLock> first(std::in_place, path, 0ms);
    ASSERT_FALSE(first->error().failed());
    {
        const auto start = std::chrono::steady_clock::now();
        // In the same process, the second holder waits out its whole 100ms and only then gives up,
        // reporting Locked under the Lock operation with a reason a user can read.
        const FileLock second(path, 100ms);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);  // it waited
        EXPECT_EQ(second.error().code, make_error_code(FileConflict::Locked));
        EXPECT_EQ(second.error().operation, FileOperation::Lock);
        EXPECT_EQ(second.error().Reason(), "another run of the program is using it");
    }
    first.reset();
    const FileLock third(path, 0ms);
    EXPECT_FALSE(third.error().failed());
}

TEST(FileLock, ALockFileThatCannotBeOpenedIsNamed) {
    TempDir dir;
    // The lock file's folder does not exist, so it cannot be opened; the error reads as missing
    // and carries the path asked for.
    const FileLock lock(dir / "missing/ledger.lock", 0ms);
    EXPECT_TRUE(lock.error().failed());
    EXPECT_TRUE(IsMissing(lock.error().code));
    EXPECT_EQ(lock.error().path, dir / "missing/ledger.lock");
}

}  // namespace
}  // namespace qifimport
