// SPDX-License-Identifier: GPL-3.0-or-later
#include "statement/statement.h"

#include <limits>

namespace qifimport {

namespace {

constexpr int kMaxDigits = 18;

std::int64_t Pow10(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i) {
        p *= 10;
    }
    return p;
}

// Both amounts at the larger scale; false when that does not fit.
bool SameScale(Amount& a, Amount& b) {
    // The amount with the smaller scale is the one scaled up; on equal scales `b` is picked with a
    // factor of 1 and nothing changes. For example, 5 (scale 0) against 1.125 (scale 3) turns the
    // 5 into 5000 at scale 3.
    Amount& low = a.scale < b.scale ? a : b;
    const int target = a.scale < b.scale ? b.scale : a.scale;
    const std::int64_t factor = Pow10(target - low.scale);
    // The limits are checked before multiplying, so a value that cannot be rescaled is reported
    // rather than wrapped around.
    if (low.units > std::numeric_limits<std::int64_t>::max() / factor ||
        low.units < std::numeric_limits<std::int64_t>::min() / factor) {
        return false;
    }
    low.units *= factor;
    low.scale = target;
    return true;
}

// The digits of a non-negative value with `scale` decimals, the point
// placed and at least `minDecimals` decimals shown.
std::string Digits(std::uint64_t magnitude, int scale, int minDecimals) {
    // For example, magnitude 5 at scale 3 gives "0005" after padding, then "0.005". Magnitude 5 at
    // scale 0 with `minDecimals` 2 gives "500", then "5.00".
    std::string digits = std::to_string(magnitude);
    int decimals = scale;
    while (decimals < minDecimals) {
        digits += '0';
        ++decimals;
    }
    if (decimals <= 0) {
        return digits;
    }
    const auto point = static_cast<std::size_t>(decimals);
    if (digits.size() <= point) {
        digits.insert(0, point - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - point, 1, '.');
    return digits;
}

std::uint64_t Magnitude(std::int64_t units) {
    // Negating in unsigned arithmetic gives the magnitude of the lowest int64 value without signed
    // overflow.
    return units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
}

}  // namespace

// "-12.50" gives units -1250 at scale 2, and "5." gives 5 at scale 0. A second ".", an empty text
// or a text of only a sign or "." gives nullopt.
std::optional<Amount> Amount::Parse(std::string_view text) {
    std::size_t i = 0;
    bool minus = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        minus = text[i] == '-';
        ++i;
    }
    std::int64_t units = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    bool any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        any = true;
        // Leading zeros do not count toward the 18-digit limit. Up to 18 significant digits always
        // fit in int64, so `units * 10 + digit` cannot overflow.
        if (units != 0 || c != '0') {
            ++digits;
        }
        if (digits > kMaxDigits) {
            return std::nullopt;
        }
        units = units * 10 + (c - '0');
        scale += point ? 1 : 0;
    }
    if (!any) {
        return std::nullopt;
    }
    // "-0" gives plain 0, because negating zero units gives zero.
    return Amount{minus ? -units : units, scale};
}

std::string Amount::MinorUnits() const {
    // Trailing zeros of the decimals say nothing: -5, -5.0 and -5.00 agree.
    std::int64_t u = units;
    int s = scale;
    // Trailing zeros beyond the hundredths are stripped first: -5.000 (units -5000, scale 3)
    // becomes -500 at scale 2, which gives "-500".
    while (s > 2 && u % 10 == 0) {
        u /= 10;
        --s;
    }
    std::string text;
    if (u < 0) {
        text += '-';
    }
    if (s <= 2) {
        text += std::to_string(Magnitude(u));
        // Zero gives "0" and not "000", so 0, 0.0 and 0.00 all give the same text.
        if (u != 0) {
            text.append(static_cast<std::size_t>(2 - s), '0');
        }
        return text;
    }
    // For 5.125 (units 5125, scale 3), no zero can be stripped, and Digits(5125, 1, 0) gives
    // "512.5".
    text += Digits(Magnitude(u), s - 2, 0);
    return text;
}

std::string Amount::Text() const {
    std::string text;
    if (units < 0) {
        text += '-';
    }
    text += Digits(Magnitude(units), scale, 2);
    return text;
}

std::optional<Amount> Add(Amount a, Amount b) {
    if (!SameScale(a, b)) {
        return std::nullopt;
    }
    std::int64_t sum = 0;
    // The compiler builtin reports a sum that would overflow int64, and the sum is then refused.
    if (__builtin_add_overflow(a.units, b.units, &sum)) {
        return std::nullopt;
    }
    return Amount{sum, a.scale};
}

bool operator==(const Amount& a, const Amount& b) {
    Amount x = a;
    Amount y = b;
    // 5 and 5.00 are equal. Amounts whose common scale does not fit compare unequal.
    return SameScale(x, y) && x.units == y.units;
}

Totals SumOf(const std::vector<StatementTransaction>& transactions, const std::vector<bool>& keep) {
    Totals totals;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        // A `keep` shorter than the transactions leaves out every transaction past its end.
        if (!keep.empty() && (i >= keep.size() || !keep[i])) {
            continue;
        }
        const Amount& amount = transactions[i].amount;
        // A zero amount counts as money in, since negative() is false for it.
        auto& side = amount.negative() ? totals.out : totals.in;
        const auto sum = Add(side, amount);
        const auto net = Add(totals.net, amount);
        // A transaction whose addition does not fit is left out of both sums and the count, and
        // marks the totals inexact.
        if (!sum || !net) {
            totals.exact = false;
            continue;
        }
        side = *sum;
        totals.net = *net;
        ++totals.count;
    }
    return totals;
}

std::optional<Amount> ImpliedClosingBalance(const Statement& statement) {
    if (!statement.openingBalance) {
        return std::nullopt;
    }
    const Totals totals = SumOf(statement.transactions);
    return totals.exact ? Add(*statement.openingBalance, totals.net) : std::nullopt;
}

}  // namespace qifimport
