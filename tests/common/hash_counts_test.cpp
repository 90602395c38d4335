// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/hash_counts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qifimport {
namespace {

TEST(HashCounts, CountsEachKeyOnItsOwn) {
    const struct {
        Hash128 key;
        std::uint32_t before;
    } steps[] = {
        {{0, 0}, 0},  // the all-zero key is a key like any other
        {{0, 0}, 1},
        {{1, 7}, 0},
        // The same low half, another high half: another key.
        {{2, 7}, 0},
        {{1, 7}, 1},
        {{0, 0}, 2},
        {{2, 7}, 1},
    };
    HashCounts counts;
    for (const auto& s : steps) {
        EXPECT_EQ(counts.Count(s.key), s.before) << s.key.high << ":" << s.key.low;
    }
    EXPECT_EQ(counts.size(), 3U);
}

// Growing the table keeps every count, however the keys fall.
TEST(HashCounts, KeepsTheCountsAsTheTableGrows) {
    HashCounts counts;
    constexpr std::uint64_t kKeys = 5000;
    for (std::uint64_t round = 0; round < 3; ++round) {
        for (std::uint64_t i = 0; i < kKeys; ++i) {
            // Keys that differ only in bits above any table's size.
            ASSERT_EQ(counts.Count({i, i << 40U}), round) << i;
        }
    }
    EXPECT_EQ(counts.size(), kKeys);
}

}  // namespace
}  // namespace qifimport
