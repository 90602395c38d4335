#pragma once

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
};

/// The 128-bit FNV-1a hash of the bytes (offset basis
/// 0x6C62272E07BB014262B821756295C58D, prime 2^88 + 0x13B): fixed and
/// published, so the same bytes give the same value on every system and
/// with every compiler, unlike std::hash; and cheap enough to run once per
/// transaction.
Hash128 Fnv1a128(std::string_view bytes);

}  // namespace qifimport
