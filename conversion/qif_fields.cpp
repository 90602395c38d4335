// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/qif_fields.h"

#include <algorithm>
#include <array>

#include "common/text_lines.h"

namespace qifimport {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Token {
    bool number;
    std::string_view text;  // the digits, or the one separator character
};

// A date has at most five tokens; one more tells that there are too many.
struct Tokens {
    std::array<Token, 6> items{};
    std::size_t count = 0;
    std::size_t size() const { return count; }
    const Token& operator[](std::size_t i) const { return items[i]; }
    bool push_back(Token t) {
        if (count == items.size()) {
            return false;
        }
        items[count++] = t;
        return true;
    }
};

// Numbers and separators of a date, blanks dropped; nullopt for any other
// character or for more tokens than a date has.
std::optional<Tokens> Tokenize(std::string_view text) {
    Tokens tokens;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (const std::size_t blank = BlankAt(text, i)) {
            i += blank;
        } else if (IsDigit(c)) {
            std::size_t end = i;
            while (end < text.size() && IsDigit(text[end])) {
                ++end;
            }
            if (!tokens.push_back({true, text.substr(i, end - i)})) {
                return std::nullopt;
            }
            i = end;
        } else if (c == '/' || c == '.' || c == '-' || c == '\'') {
            if (!tokens.push_back({false, text.substr(i, 1)})) {
                return std::nullopt;
            }
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<std::string> Format(int year, int month, int day) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) {
        return std::nullopt;
    }
    const int last = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && IsLeapYear(year));
    if (day > last) {
        return std::nullopt;
    }
    std::string out(8, '0');
    for (int i = 3, y = year; i >= 0; --i, y /= 10) {
        out[static_cast<std::size_t>(i)] = static_cast<char>('0' + y % 10);
    }
    out[4] = static_cast<char>('0' + month / 10);
    out[5] = static_cast<char>('0' + month % 10);
    out[6] = static_cast<char>('0' + day / 10);
    out[7] = static_cast<char>('0' + day % 10);
    return out;
}

constexpr std::size_t kAmountDigits = 15;

bool IsShort(std::string_view digits) {
    return digits.size() == 1 || digits.size() == 2;
}

}  // namespace

std::optional<std::string> ParseQifDate(std::string_view text, DateOrder order) {
    const auto tokens = Tokenize(text);
    if (!tokens) {
        return std::nullopt;
    }
    const auto& t = *tokens;
    if (t.size() == 1 && t[0].number && t[0].text.size() == 8) {
        const auto d = t[0].text;
        return Format(Number(d.substr(0, 4)), Number(d.substr(4, 2)), Number(d.substr(6, 2)));
    }
    if (t.size() != 5 || !t[0].number || t[1].number || !t[2].number || t[3].number ||
        !t[4].number) {
        return std::nullopt;
    }
    const std::string_view first = t[0].text;
    const std::string_view second = t[2].text;
    const std::string_view third = t[4].text;
    const char separator1 = t[1].text[0];
    const char separator2 = t[3].text[0];

    if (first.size() == 4) {
        if (!IsShort(second) || !IsShort(third)) {
            return std::nullopt;
        }
        return Format(Number(first), Number(second), Number(third));
    }
    if (!IsShort(first) || !IsShort(second) || separator1 == '\'') {
        return std::nullopt;
    }
    int year = 0;
    if (third.size() == 4) {
        year = Number(third);
    } else if (separator2 == '\'' && IsShort(third)) {
        year = 2000 + Number(third);
    } else if (third.size() == 2) {
        const int n = Number(third);
        year = n < 70 ? 2000 + n : 1900 + n;
    } else {
        return std::nullopt;
    }
    const int day = Number(order == DateOrder::DayFirst ? first : second);
    const int month = Number(order == DateOrder::DayFirst ? second : first);
    return Format(year, month, day);
}

namespace {

// The amount without its blanks, currency signs and apostrophes, which
// group thousands wherever they stand (1'234.56).
std::string WithoutSignsAndBlanks(std::string_view text) {
    static constexpr std::array<std::string_view, 6> kDropped = {
        "$", "\xC2\xA3", "\xE2\x82\xAC", "\xC2\xA5", "'", "\xE2\x80\x99"};
    // The usual amount is digits, a sign and a mark, with nothing to drop.
    if (std::all_of(text.begin(), text.end(), [](char c) {
            return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == ',';
        })) {
        return std::string(text);
    }
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t skip = BlankAt(text, i);
        for (const auto dropped : kDropped) {
            if (skip == 0 && text.substr(i, dropped.size()) == dropped) {
                skip = dropped.size();
            }
        }
        if (skip > 0) {
            i += skip;
        } else {
            kept.push_back(text[i++]);
        }
    }
    return kept;
}

// True for a lone separator at `at` that may as well group thousands: one
// to three digits before it, the first no zero, and exactly three after.
bool MayGroup(std::string_view kept, std::size_t at) {
    const std::size_t from = !kept.empty() && (kept[0] == '-' || kept[0] == '+') ? 1 : 0;
    const std::string_view before = kept.substr(from, at - from);
    const std::string_view after = kept.substr(at + 1);
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), IsDigit);
    };
    return at >= from && !before.empty() && before.size() <= 3 && before[0] != '0' &&
           digits(before) && after.size() == 3 && digits(after);
}

// The decimal separator of an amount without blanks and signs, '\0' when
// it has none, or nullopt when no reading holds. The separator that comes
// last is the decimal one, when it comes once; one that comes more than
// once groups thousands, and every grouping separator stands before the
// decimal one: 1,2.3,4 is no amount. A lone one is decimal unless it may
// group and `mark` is the other kind.
std::optional<char> DecimalOf(std::string_view kept, DecimalMark mark) {
    const auto lastComma = kept.rfind(',');
    const auto lastDot = kept.rfind('.');
    const auto commas = std::count(kept.begin(), kept.end(), ',');
    const auto dots = std::count(kept.begin(), kept.end(), '.');
    if (lastComma != std::string_view::npos && lastDot != std::string_view::npos) {
        const char decimal = lastComma > lastDot ? ',' : '.';
        const char grouping = decimal == ',' ? '.' : ',';
        if ((decimal == ',' ? commas : dots) > 1 || kept.rfind(grouping) > kept.find(decimal)) {
            return std::nullopt;
        }
        return decimal;
    }
    if (commas + dots == 0) {
        return '\0';
    }
    if (commas + dots > 1) {
        return commas > 1 ? '.' : ',';  // the repeated kind groups
    }
    const auto at = std::min(lastComma, lastDot);
    const char lone = kept[at];
    const char named = mark == DecimalMark::Comma ? ',' : '.';
    return lone != named && MayGroup(kept, at) ? named : lone;
}

// The amount without its grouping separators and with "." as its decimal
// mark.
std::optional<std::string> WithoutGrouping(const std::string& kept, DecimalMark mark) {
    const auto decimal = DecimalOf(kept, mark);
    if (!decimal) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(kept.size());
    for (const char c : kept) {
        if (c == *decimal) {
            out.push_back('.');
        } else if (c != ',' && c != '.') {
            out.push_back(c);
        }
    }
    return out;
}

// An optional sign, digits (no more significant ones than a double keeps,
// or readers of the statement would round them) and at most one decimal
// separator.
bool IsPlainNumber(const std::string& out) {
    std::size_t i = out[0] == '-' || out[0] == '+' ? 1 : 0;
    bool digits = false;
    bool seenDecimal = false;
    std::size_t significant = 0;
    for (; i < out.size(); ++i) {
        if (IsDigit(out[i])) {
            digits = true;
            if (significant > 0 || out[i] != '0') {
                ++significant;
            }
        } else if (out[i] == '.' && !seenDecimal) {
            seenDecimal = true;
        } else {
            return false;
        }
    }
    return digits && significant <= kAmountDigits;
}

}  // namespace

std::optional<DecimalMark> DecimalMarkOf(std::string_view text) {
    const std::string kept = WithoutSignsAndBlanks(text);
    const auto point = DecimalOf(kept, DecimalMark::Point);
    const auto comma = DecimalOf(kept, DecimalMark::Comma);
    if (!point || point != comma || *point == '\0' || !CleanQifAmount(text)) {
        return std::nullopt;
    }
    return *point == ',' ? DecimalMark::Comma : DecimalMark::Point;
}

std::optional<std::string> CleanQifAmount(std::string_view text, DecimalMark mark) {
    auto out = WithoutGrouping(WithoutSignsAndBlanks(text), mark);
    if (!out || out->empty()) {
        return out;
    }
    if (!IsPlainNumber(*out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace qifimport
