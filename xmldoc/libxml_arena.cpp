// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmldoc/libxml_arena.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace qifimport::libxml_arena {

namespace {

constexpr std::size_t kAlignment = 8;
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kPrefault = std::size_t{1} << 20U;
// Block numbers (address / kBlockSize) of the blocks handed out, in a table
// of open addressing kept at most half full: 2048 blocks, 16 GiB, at most.
constexpr std::size_t kSlots = 4096;
constexpr std::size_t kMostBlocks = kSlots / 2;

struct Arena {
    char* top = nullptr;
    char* end = nullptr;
    // The newest piece: it may grow, shrink or go back in place.
    char* newest = nullptr;
    // Up to where the current block's pages are in memory already.
    char* faulted = nullptr;
    // The blocks in the order they were made; pieces come from `current`,
    // then from the ones after it.
    std::array<char*, kMostBlocks> order{};
    std::size_t blockCount = 0;
    std::size_t current = 0;
    std::array<std::uintptr_t, kSlots> blocks{};
};

bool installed = false;

Arena& TheArena() {
    static Arena arena;
    return arena;
}

std::size_t Rounded(std::size_t size) {
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

std::uintptr_t BlockNumber(const void* piece) {
    return reinterpret_cast<std::uintptr_t>(piece) / kBlockSize;
}

std::size_t SlotOf(std::uintptr_t number) {
    // Fibonacci hashing spreads neighbouring block numbers.
    return static_cast<std::size_t>((number * 0x9E3779B97F4A7C15ULL) >> 52U) % kSlots;
}

void NoteBlock(Arena& arena, char* block) {
    const std::uintptr_t number = BlockNumber(block);
    std::size_t slot = SlotOf(number);
    while (arena.blocks[slot] != 0) {
        slot = (slot + 1) % kSlots;
    }
    arena.blocks[slot] = number;
    arena.order[arena.blockCount++] = block;
}

// A block of kBlockSize bytes at an address that is a multiple of it, so
// that every piece's block is known from its address; null when the system
// has no memory for it.
char* NewBlock() {
#if defined(_WIN32)
    // Twice the size is reserved and the aligned half of it committed.
    char* reserved =
        static_cast<char*>(VirtualAlloc(nullptr, 2 * kBlockSize, MEM_RESERVE, PAGE_NOACCESS));
    if (reserved == nullptr) {
        return nullptr;
    }
    const auto start = (reinterpret_cast<std::uintptr_t>(reserved) + kBlockSize - 1) &
                       ~(std::uintptr_t{kBlockSize} - 1);
    void* block =
        VirtualAlloc(reinterpret_cast<void*>(start), kBlockSize, MEM_COMMIT, PAGE_READWRITE);
    if (block == nullptr) {
        VirtualFree(reserved, 0, MEM_RELEASE);
        return nullptr;
    }
    return static_cast<char*>(block);
#else
    void* mapped =
        mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    char* raw = static_cast<char*>(mapped);
    const auto start = (reinterpret_cast<std::uintptr_t>(raw) + kBlockSize - 1) &
                       ~(std::uintptr_t{kBlockSize} - 1);
    char* block = reinterpret_cast<char*>(start);
    // What lies before and after the aligned block goes back at once.
    if (block > raw) {
        munmap(raw, static_cast<std::size_t>(block - raw));
    }
    munmap(block + kBlockSize, static_cast<std::size_t>(raw + kBlockSize - block));
    return block;
#endif
}

// Gives the memory of whole pages back to the system; they stay the
// arena's and read as zeros until written again.
void Discard(char* start, std::size_t size) {
#if defined(_WIN32)
    VirtualFree(start, size, MEM_DECOMMIT);
    VirtualAlloc(start, size, MEM_COMMIT, PAGE_READWRITE);
#else
    madvise(start, size, MADV_DONTNEED);
#endif
}

// Brings the next pages of the current block into memory in one call
// rather than one page fault at a time.
void Prefault(Arena& arena) {
    const std::size_t size =
        std::min(kPrefault, static_cast<std::size_t>(arena.end - arena.faulted));
#if defined(MADV_POPULATE_WRITE)
    madvise(arena.faulted, size, MADV_POPULATE_WRITE);
#endif
    arena.faulted += size;
}

// The piece from the current block, or from a new one; null when neither
// has room.
void* Carve(Arena& arena, std::size_t size) {
    const std::size_t rounded = Rounded(size == 0 ? 1 : size);
    if (arena.top == nullptr || static_cast<std::size_t>(arena.end - arena.top) < rounded) {
        // The next block: one given back earlier, else a new one.
        const std::size_t next = arena.top == nullptr ? 0 : arena.current + 1;
        if (next == arena.blockCount) {
            char* block = arena.blockCount < kMostBlocks ? NewBlock() : nullptr;
            if (block == nullptr) {
                return nullptr;
            }
            NoteBlock(arena, block);
        }
        arena.current = next;
        arena.top = arena.order[next];
        arena.end = arena.top + kBlockSize;
        arena.faulted = arena.top;
    }
    char* piece = arena.top;
    arena.top += rounded;
    if (arena.top > arena.faulted) {
        Prefault(arena);
    }
    arena.newest = piece;
    return piece;
}

}  // namespace

bool Owns(const void* piece) noexcept {
    if (piece == nullptr) {
        return false;
    }
    const Arena& arena = TheArena();
    const std::uintptr_t number = BlockNumber(piece);
    for (std::size_t slot = SlotOf(number); arena.blocks[slot] != 0; slot = (slot + 1) % kSlots) {
        if (arena.blocks[slot] == number) {
            return true;
        }
    }
    return false;
}

void* Allocate(std::size_t size) noexcept {
    if (size > kLargestPiece) {
        return std::malloc(size);
    }
    void* piece = Carve(TheArena(), size);
    // Without a new block the system allocator may still have room.
    return piece != nullptr ? piece : std::malloc(size == 0 ? 1 : size);
}

void* Reallocate(void* piece, std::size_t size) noexcept {
    if (piece == nullptr) {
        return Allocate(size);
    }
    if (!Owns(piece)) {
        return std::realloc(piece, size);
    }
    Arena& arena = TheArena();
    char* old = static_cast<char*>(piece);
    if (old == arena.newest && size <= kLargestPiece &&
        Rounded(size == 0 ? 1 : size) <= static_cast<std::size_t>(arena.end - old)) {
        arena.top = old + Rounded(size == 0 ? 1 : size);
        return old;
    }
    void* moved = Allocate(size);
    if (moved == nullptr) {
        return nullptr;
    }
    // The old piece's size is not kept: as many bytes as it may have had,
    // up to the end of its block, which is all the arena's own memory.
    char* blockEnd = reinterpret_cast<char*>((BlockNumber(old) + 1) * kBlockSize);
    const std::size_t available = static_cast<std::size_t>(blockEnd - old);
    std::memmove(moved, old, size < available ? size : available);
    return moved;
}

void Release(void* piece) noexcept {
    if (piece == nullptr) {
        return;
    }
    if (!Owns(piece)) {
        std::free(piece);
        return;
    }
    Arena& arena = TheArena();
    if (piece == arena.newest) {
        arena.top = arena.newest;
        arena.newest = nullptr;
    }
}

Checkpoint Mark() noexcept {
    const Arena& arena = TheArena();
    return Checkpoint{arena.current, arena.top};
}

void ReleaseSince(const Checkpoint& mark) noexcept {
    Arena& arena = TheArena();
    if (arena.top == nullptr || mark.top == arena.top) {
        return;
    }
    if (mark.top == nullptr) {
        // Marked before the first piece: everything goes.
        Discard(arena.order[0], kBlockSize);
        arena.current = 0;
        arena.top = arena.order[0];
    } else {
        arena.current = mark.block;
        arena.top = mark.top;
        // Whole pages only: the piece that ends in a page keeps it.
        const auto from = (reinterpret_cast<std::uintptr_t>(mark.top) + kPageSize - 1) &
                          ~(std::uintptr_t{kPageSize} - 1);
        char* blockEnd = arena.order[mark.block] + kBlockSize;
        char* start = reinterpret_cast<char*>(from);
        if (start < blockEnd) {
            Discard(start, static_cast<std::size_t>(blockEnd - start));
        }
    }
    for (std::size_t i = arena.current + 1; i < arena.blockCount; ++i) {
        Discard(arena.order[i], kBlockSize);
    }
    arena.end = arena.order[arena.current] + kBlockSize;
    arena.faulted = arena.top;
    arena.newest = nullptr;
}

char* Duplicate(const char* text) noexcept {
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(Allocate(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}

bool Installed() {
    return installed;
}

bool Install() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    if (xmlMemSetup(Release, Allocate, Reallocate, Duplicate) != 0) {
        return false;
    }
    // libxml2's own tables come first, below any mark.
    xmlInitParser();
    installed = true;
    return true;
#endif
}

}  // namespace qifimport::libxml_arena
