// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fnv1a.h"

namespace qifimport {

std::array<char, 32> Hash128::HexDigits() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 32> text{};
    for (int i = 0; i < 16; ++i) {
        text[static_cast<std::size_t>(15 - i)] =
            kDigits[(high >> (4U * static_cast<unsigned>(i))) & 0xFU];
        text[static_cast<std::size_t>(31 - i)] =
            kDigits[(low >> (4U * static_cast<unsigned>(i))) & 0xFU];
    }
    return text;
}

std::string Hash128::Hex() const {
    const auto digits = HexDigits();
    return {digits.data(), digits.size()};
}

Hash128 Fnv1a128In64BitHalves(std::string_view bytes, Hash128 start) noexcept {
    std::uint64_t high = start.high;
    std::uint64_t low = start.low;
    constexpr std::uint64_t kSmall = 0x13B;  // the prime is 2^88 + 0x13B
    for (const char c : bytes) {
        low ^= static_cast<unsigned char>(c);
        // (high, low) * 0x13B, with the carry out of the low half taken in
        // 32-bit pieces ...
        const std::uint64_t carry =
            ((low >> 32U) * kSmall + (((low & 0xFFFFFFFFULL) * kSmall) >> 32U)) >> 32U;
        const std::uint64_t newHigh = high * kSmall + carry + (low << 24U);
        // ... plus (high, low) * 2^88, which adds low << 24 to the high half.
        low *= kSmall;
        high = newHigh;
    }
    return {high, low};
}

Hash128 Fnv1a128(std::string_view bytes, Hash128 start) noexcept {
#if defined(__SIZEOF_INT128__)
    // GCC and Clang (MinGW-w64 x64 included) have a 128-bit integer: one
    // multiplication per byte.
    __extension__ using U128 = unsigned __int128;
    constexpr U128 kPrime = (U128{1} << 88U) + 0x13BU;
    U128 hash = (U128{start.high} << 64U) | start.low;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kPrime;
    }
    return {static_cast<std::uint64_t>(hash >> 64U), static_cast<std::uint64_t>(hash)};
#else
    return Fnv1a128In64BitHalves(bytes, start);
#endif
}

}  // namespace qifimport
