#include "common/fnv1a.h"

namespace qifimport {

std::string Hash128::Hex() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[static_cast<std::size_t>(15 - i)] =
            kDigits[(high >> (4U * static_cast<unsigned>(i))) & 0xFU];
        text[static_cast<std::size_t>(31 - i)] =
            kDigits[(low >> (4U * static_cast<unsigned>(i))) & 0xFU];
    }
    return text;
}

Hash128 Fnv1a128(std::string_view bytes) {
    std::uint64_t high = 0x6C62272E07BB0142ULL;
    std::uint64_t low = 0x62B821756295C58DULL;
    constexpr std::uint64_t kSmall = 0x13B;  // the prime is 2^88 + 0x13B
    for (const char c : bytes) {
        low ^= static_cast<unsigned char>(c);
        // (high, low) * 0x13B, with the carry out of the low half taken in
        // 32-bit pieces so no 128-bit type is needed ...
        const std::uint64_t carry =
            ((low >> 32U) * kSmall + (((low & 0xFFFFFFFFULL) * kSmall) >> 32U)) >> 32U;
        const std::uint64_t newHigh = high * kSmall + carry + (low << 24U);
        // ... plus (high, low) * 2^88, which adds low << 24 to the high half.
        low *= kSmall;
        high = newHigh;
    }
    return {high, low};
}

}  // namespace qifimport
