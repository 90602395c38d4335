// SPDX-License-Identifier: GPL-3.0-or-later
// The arena's own operations, called directly: libxml2 in this test program
// stays on the system allocator.
#include "xmldoc/libxml_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qifimport::libxml_arena {
namespace {

bool Aligned(const void* piece) {
    return reinterpret_cast<std::uintptr_t>(piece) % 8 == 0;
}

TEST(LibxmlArena, SmallPiecesAreTheArenasAndLargeOnesTheSystems) {
    const struct {
        std::size_t size;
        bool arenas;
    } cases[] = {
        {0, true},
        {1, true},
        {7, true},
        {8, true},
        {9, true},
        {120, true},
        {kLargestPiece, true},
        {kLargestPiece + 1, false},
        {kBlockSize, false},
    };
    for (const auto& c : cases) {
        void* piece = Allocate(c.size);
        ASSERT_NE(piece, nullptr) << c.size;
        EXPECT_TRUE(Aligned(piece)) << c.size;
        EXPECT_EQ(Owns(piece), c.arenas) << c.size;
        std::memset(piece, 0x5A, c.size);
        Release(piece);
    }
    void* system = std::malloc(16);
    EXPECT_FALSE(Owns(system));
    EXPECT_FALSE(Owns(nullptr));
    // Handed back to the system, not kept.
    Release(system);
}

TEST(LibxmlArena, PiecesDoNotOverlapAndKeepTheirBytes) {
    std::vector<char*> pieces;
    for (std::size_t i = 0; i < 3000; ++i) {
        // Enough to fill more than one block.
        const std::size_t size = 1 + (i * 37) % 6000;
        auto* piece = static_cast<char*>(Allocate(size));
        ASSERT_NE(piece, nullptr);
        std::memset(piece, static_cast<int>(i % 251), size);
        pieces.push_back(piece);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::size_t size = 1 + (i * 37) % 6000;
        const std::string expected(size, static_cast<char>(i % 251));
        ASSERT_EQ(std::string(pieces[i], size), expected) << i;
    }
}

TEST(LibxmlArena, ReallocateKeepsTheBytes) {
    // The newest piece grows and shrinks where it is.
    auto* newest = static_cast<char*>(Allocate(10));
    std::memcpy(newest, "0123456789", 10);
    EXPECT_EQ(Reallocate(newest, 400), newest);
    EXPECT_EQ(Reallocate(newest, 5), newest);
    EXPECT_EQ(std::string(newest, 5), "01234");

    // An older one moves, with its bytes.
    auto* older = static_cast<char*>(Allocate(6));
    std::memcpy(older, "abcdef", 6);
    Allocate(32);
    auto* moved = static_cast<char*>(Reallocate(older, 3000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, older);
    EXPECT_TRUE(Owns(moved));
    EXPECT_EQ(std::string(moved, 6), "abcdef");

    // Past the largest piece it goes to the system, with its bytes.
    auto* large = static_cast<char*>(Reallocate(moved, kLargestPiece * 2));
    ASSERT_NE(large, nullptr);
    EXPECT_FALSE(Owns(large));
    EXPECT_EQ(std::string(large, 6), "abcdef");
    // The system's piece stays the system's.
    large = static_cast<char*>(Reallocate(large, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_FALSE(Owns(large));
    EXPECT_EQ(std::string(large, 6), "abcdef");
    Release(large);

    auto* fresh = static_cast<char*>(Reallocate(nullptr, 4));
    EXPECT_TRUE(Owns(fresh));
}

TEST(LibxmlArena, OnlyTheNewestPieceIsUsedAgain) {
    void* first = Allocate(24);
    void* second = Allocate(24);
    Release(first);
    void* third = Allocate(24);
    EXPECT_NE(third, first);
    Release(third);
    EXPECT_EQ(Allocate(24), third);
    // Released twice, the same piece is not handed out twice.
    Release(second);
    void* fourth = Allocate(24);
    EXPECT_NE(fourth, second);
}

TEST(LibxmlArena, DuplicateCopiesTheText) {
    const char* copy = Duplicate("TRNTYPE");
    EXPECT_TRUE(Owns(copy));
    EXPECT_STREQ(copy, "TRNTYPE");
    EXPECT_STREQ(Duplicate(""), "");
}

// What came after a mark goes back and is handed out again: the same
// addresses, zeroed, and no new blocks.
TEST(LibxmlArena, ReleaseSinceHandsTheSameMemoryOutAgain) {
    Allocate(100);
    const Checkpoint mark = Mark();
    std::vector<void*> first;
    // Two and a half blocks in pieces of 32 KiB.
    for (std::size_t i = 0; i < 5 * kBlockSize / (2 * 32768); ++i) {
        void* piece = Allocate(32768);
        ASSERT_NE(piece, nullptr);
        std::memset(piece, 0xFF, 32768);
        first.push_back(piece);
    }
    ReleaseSince(mark);
    std::size_t zeroed = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        auto* piece = static_cast<unsigned char*>(Allocate(32768));
        ASSERT_EQ(piece, first[i]) << i;
        // Whole pages after the mark read as zeros.
        zeroed += piece[32767] == 0 ? 1 : 0;
    }
    EXPECT_GE(zeroed, first.size() - 1);
    // Marking where the arena stands releases nothing.
    const Checkpoint now = Mark();
    auto* kept = static_cast<char*>(Allocate(8));
    std::memcpy(kept, "kept", 5);
    ReleaseSince(Mark());
    EXPECT_STREQ(kept, "kept");
    ReleaseSince(now);
    EXPECT_EQ(Allocate(8), kept);
}

}  // namespace
}  // namespace qifimport::libxml_arena
