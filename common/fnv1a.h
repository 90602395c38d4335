// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qifimport {

/// A 128-bit hash value, most significant half first.
struct Hash128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const Hash128&) const = default;

    /// The value as 32 upper-case hexadecimal digits.
    std::string Hex() const;
    /// The same digits without a string to hold them.
    std::array<char, 32> HexDigits() const;
};

/// Where every 128-bit FNV-1a hash starts: the offset basis, which is the
/// hash of no bytes.
inline constexpr Hash128 kFnv1a128Basis{0x6C62272E07BB0142ULL, 0x62B821756295C58DULL};

/// The 128-bit FNV-1a hash of the bytes (offset basis
/// 0x6C62272E07BB014262B821756295C58D, prime 2^88 + 0x13B): fixed and
/// published, so the same bytes give the same value on every system and
/// with every compiler, unlike std::hash; and cheap enough to run once per
/// transaction.
///
/// `start` continues an earlier hash: FNV-1a has no final step, so the hash
/// of "ab" is the hash of "b" started from the hash of "a", and a text can
/// be hashed piece by piece without being put together first.
Hash128 Fnv1a128(std::string_view bytes, Hash128 start = kFnv1a128Basis) noexcept;

/// The same hash in 64-bit halves, for compilers without a 128-bit integer
/// (Fnv1a128 uses it there); public so that tests hold it to the same values.
Hash128 Fnv1a128In64BitHalves(std::string_view bytes, Hash128 start = kFnv1a128Basis) noexcept;

}  // namespace qifimport
