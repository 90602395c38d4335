// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace qifimport::libxml_arena {

/// Makes libxml2 take its memory from an arena for the rest of the program:
/// blocks of kBlockSize bytes handed out front to back, each piece 8-byte
/// aligned (libxml2 keeps no type that needs more), none given back before
/// the program ends. A statement of 100,000 transactions is some two million
/// small pieces of libxml2's; taken this way they cost no bookkeeping of the
/// system allocator's, lie densely, and on Linux sit in huge pages.
///
/// Only for a program that builds one document, writes it and ends (the
/// command-line converter), and that uses libxml2 from one thread: what is
/// freed is not used again, except the newest piece, so a program that
/// builds documents over and over would grow without end. Call it first
/// thing in main, before libxml2 has allocated anything. False, leaving
/// libxml2 on the system allocator, where libxml2 refuses or under
/// AddressSanitizer, which must see every piece on its own.
bool Install();

/// Whether Install made libxml2 use the arena.
bool Installed();

/// The arena's own operations, as Install hands them to libxml2; public for
/// the tests. Pieces over kLargestPiece come from the system allocator, and
/// a piece that is not the arena's is handed back to it, so pointers from
/// before Install stay good. Null when memory runs out.
void* Allocate(std::size_t size) noexcept;
void* Reallocate(void* piece, std::size_t size) noexcept;
void Release(void* piece) noexcept;
char* Duplicate(const char* text) noexcept;

/// Where the arena stands, to give back later what came after it.
struct Checkpoint {
    std::size_t block = 0;
    char* top = nullptr;
};
Checkpoint Mark() noexcept;

/// Gives the memory of every piece handed out since `mark` back to the
/// system, and hands it out again. Only once nothing made since the mark
/// is in use any more (the document written and freed): what libxml2 still
/// keeps from before the mark stays as it is.
void ReleaseSince(const Checkpoint& mark) noexcept;

/// Whether the arena handed out this piece.
bool Owns(const void* piece) noexcept;

inline constexpr std::size_t kBlockSize = std::size_t{8} << 20U;
inline constexpr std::size_t kLargestPiece = std::size_t{64} << 10U;

}  // namespace qifimport::libxml_arena
