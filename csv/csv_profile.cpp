// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_profile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <map>
#include <utility>

#include "common/text.h"
#include "common/utf8.h"
#include "csv/csv_parser.h"

namespace qifimport {
namespace {

// The reader accepts this header line only, and only once. Any other line starting with '[' is
// BadLine.
constexpr std::string_view kSection = "[csv-profile]";
// Far more than any profile needs; a longer text is no profile.
constexpr std::size_t kLongestProfile = std::size_t{64} * 1024;
// ColumnValue refuses n >= limit, so by default columns run from 0 to 4095.
constexpr std::size_t kMostColumns = 4096;
// This is the limit for skip-top and skip-bottom, which count lines rather than name a column.
constexpr std::size_t kMostLines = 100'000'000;
// This caps quoted lists, column lists and skip rules alike. The 256th item is read; the one after
// it fails the read.
constexpr std::size_t kMostListItems = 256;

// ---- values as the file writes them

std::string Quoted(std::string_view text) {
    // Writes the escape form that TakeQuoted reads back. For example, a"b becomes "a\"b", and a
    // backslash becomes two.
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    // Other control characters as \xHH, so the file stays text.
                    constexpr std::string_view kHex = "0123456789ABCDEF";
                    // The byte is made unsigned before it is split. For example, 0x1B gives the
                    // high nibble 1 and the low nibble B, so it is written as \x1B.
                    const auto u = static_cast<unsigned char>(c);
                    out += "\\x";
                    out += kHex[u >> 4];
                    out += kHex[u & 0xF];
                } else {
                    // Bytes from 0x80 up compare as unsigned here and pass through unchanged, so
                    // UTF-8 text is written as it is.
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Reads one quoted text from the start of `value`; the rest stays in it.
std::optional<std::string> TakeQuoted(std::string_view& value) {
    // The quote must be the very first character. Callers trim the value before this is called.
    if (!value.starts_with('"')) {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t i = 1; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') {
            // The value is advanced past the closing quote, so the caller sees what follows. For
            // example, "ab", "c" yields ab and leaves , "c".
            value.remove_prefix(i + 1);
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash that is the last character has no escape letter after it, so it is refused.
        if (++i == value.size()) {
            return std::nullopt;
        }
        if (value[i] == 'x') {
            const auto hex = [](char h) {
                // Only digits and uppercase A to F are accepted, matching what Quoted writes. So
                // \x1b is refused.
                return h >= '0' && h <= '9' ? h - '0' : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            };
            // Both hex digits must be present, and at least one character must follow them, since
            // a closing quote is still needed.
            if (i + 2 >= value.size() || hex(value[i + 1]) < 0 || hex(value[i + 2]) < 0) {
                return std::nullopt;
            }
            // Only the control characters are written so; any other byte
            // would make the text no UTF-8, and no file is written with it.
            const int byte = hex(value[i + 1]) * 16 + hex(value[i + 2]);
            if (byte >= 0x20 && byte != 0x7F) {
                return std::nullopt;
            }
            text += static_cast<char>(byte);
            i += 2;
            continue;
        }
        constexpr std::string_view kFrom = "\"\\tnr";
        constexpr std::string_view kTo = "\"\\\t\n\r";
        const std::size_t k = kFrom.find(value[i]);
        if (k == std::string_view::npos) {
            return std::nullopt;
        }
        text += kTo[k];
    }
    // The text ended before a closing quote. The value is left as it was given.
    return std::nullopt;
}

std::optional<std::string> QuotedValue(std::string_view value) {
    auto text = TakeQuoted(value);
    // Only blanks may follow the closing quote. "a" gives a, but "a" x gives nothing.
    return text && TrimBlanks(value).empty() ? text : std::nullopt;
}

// "a", "b", "c"
std::optional<std::vector<std::string>> QuotedList(std::string_view value) {
    std::vector<std::string> items;
    // A blank value gives an empty list, which counts as a success.
    value = TrimBlanks(value);
    while (!value.empty()) {
        auto item = TakeQuoted(value);
        // The cap is checked before pushing, so a list with more than 256 items fails as a whole.
        if (!item || items.size() == kMostListItems) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
        value = TrimBlanks(value);
        if (value.starts_with(',')) {
            value = TrimBlanks(value.substr(1));
            // A trailing comma is refused: "a", fails rather than giving one item.
            if (value.empty()) {
                return std::nullopt;
            }
        } else if (!value.empty()) {
            // Anything other than a comma after an item, such as "a" "b", fails the list.
            return std::nullopt;
        }
    }
    return items;
}

std::string QuotedListText(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        // Items are joined with ", ", the form QuotedList reads back.
        out += (out.empty() ? "" : ", ") + Quoted(item);
    }
    return out;
}

std::optional<std::size_t> ColumnValue(std::string_view value, std::size_t limit = kMostColumns) {
    std::size_t n = 0;
    // from_chars takes digits only, with no sign or blanks. A value too large for size_t fails
    // with an error code instead of wrapping.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be digits, and below the limit. With the default limit, "4095" is read,
    // while "4096" and "12a" fail.
    if (ec != std::errc() || end != value.data() + value.size() || n >= limit) {
        return std::nullopt;
    }
    return n;
}

std::optional<std::vector<std::size_t>> ColumnList(std::string_view value) {
    std::vector<std::size_t> columns;
    // For example, "1, 3" gives {1, 3}. Each piece is trimmed before it is read.
    while (!TrimBlanks(value).empty()) {
        const std::size_t comma = value.find(',');
        const auto column = ColumnValue(TrimBlanks(value.substr(0, comma)));
        if (!column || columns.size() == kMostListItems) {
            return std::nullopt;
        }
        columns.push_back(*column);
        if (comma == std::string_view::npos) {
            break;
        }
        value.remove_prefix(comma + 1);
        // A trailing comma such as "1, 3," is refused.
        if (TrimBlanks(value).empty()) {
            return std::nullopt;
        }
    }
    return columns;
}

// Writes the same comma-separated form that ColumnList reads.
std::string ColumnListText(const std::vector<std::size_t>& columns) {
    std::string out;
    for (const std::size_t c : columns) {
        out += (out.empty() ? "" : ", ") + std::to_string(c);
    }
    return out;
}

// A value that is one of a few words.
template <typename T, std::size_t N>
using Words = std::array<std::pair<T, std::string_view>, N>;

template <typename T, std::size_t N>
std::optional<T> WordValue(const Words<T, N>& words, std::string_view value) {
    // Matching is exact and case-sensitive, so "Yes" is not "yes".
    for (const auto& [v, word] : words) {
        if (word == value) {
            return v;
        }
    }
    return std::nullopt;
}

template <typename T, std::size_t N>
std::string_view WordOf(const Words<T, N>& words, T v) {
    for (const auto& [value, word] : words) {
        if (value == v) {
            return word;
        }
    }
    // A value not in the table is written as the table's first word.
    return words.front().second;
}

// Each table pairs a value with the single word read and written for it. The first pair is also
// the fallback of WordOf.
constexpr Words<bool, 2> kYesNo = {{{true, "yes"}, {false, "no"}}};
constexpr Words<char, 4> kDelimiters = {
    {{';', "semicolon"}, {',', "comma"}, {'\t', "tab"}, {'|', "bar"}}};
constexpr Words<char, 2> kDecimalMarks = {{{'.', "point"}, {',', "comma"}}};
constexpr Words<CsvDateOrder, 3> kDateOrders = {
    {{CsvDateOrder::Dmy, "dmy"}, {CsvDateOrder::Mdy, "mdy"}, {CsvDateOrder::Ymd, "ymd"}}};
constexpr Words<CsvAmountKind, 3> kAmountKinds = {{{CsvAmountKind::Signed, "signed"},
                                                   {CsvAmountKind::OutIn, "out-in"},
                                                   {CsvAmountKind::WithDirection, "direction"}}};
constexpr Words<CsvSkipReason, 3> kReasons = {{{CsvSkipReason::Pending, "pending"},
                                               {CsvSkipReason::Balance, "balance"},
                                               {CsvSkipReason::Other, "other"}}};
constexpr Words<CsvMatch, 2> kMatches = {
    {{CsvMatch::Whole, "whole"}, {CsvMatch::Prefix, "prefix"}}};

// skip = COLUMN REASON MATCH "TEXT"
std::optional<CsvSkipRule> SkipRuleValue(std::string_view value) {
    // Everything before the first quote is the three words; the rest must be one quoted text. For
    // example, 2 pending prefix "Pending" gives column 2, Pending, the reason pending and the
    // match prefix.
    const std::size_t quote = value.find('"');
    if (quote == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view words = value.substr(0, quote);
    std::string_view rest = value.substr(quote);
    std::vector<std::string_view> parts;
    while (!TrimBlanks(words).empty()) {
        words = TrimBlanks(words);
        // Words are split at spaces. Each step trims first, so runs of blanks between words give
        // no empty parts.
        const std::size_t blank = words.find(' ');
        parts.push_back(words.substr(0, blank));
        words = blank == std::string_view::npos ? std::string_view() : words.substr(blank);
    }
    const auto text = QuotedValue(rest);
    // There must be exactly three words, and the text must not be blank once trimmed.
    if (parts.size() != 3 || !text || TrimBlanks(*text).empty()) {
        return std::nullopt;
    }
    const auto column = ColumnValue(parts[0]);
    const auto reason = WordValue(kReasons, parts[1]);
    const auto match = WordValue(kMatches, parts[2]);
    if (!column || !reason || !match) {
        return std::nullopt;
    }
    return CsvSkipRule{*column, *text, *reason, *match};
}

std::string SkipRuleText(const CsvSkipRule& rule) {
    // Writes the same order that SkipRuleValue reads: column, reason, match, then the quoted text.
    return std::to_string(rule.column) + " " + std::string(WordOf(kReasons, rule.reason)) + " " +
           std::string(WordOf(kMatches, rule.match)) + " " + Quoted(rule.text);
}

}  // namespace
}  // namespace qifimport

namespace qifimport {
namespace {

// One key of the profile file: how its value is read into a profile, and
// written from one (nullopt: the key is left out).
struct Key {
    std::string_view name;
    // read returns false when the value does not parse. ParseProfile then refuses the whole text
    // as BadValue.
    std::function<bool(CsvProfile&, std::string_view)> read;
    // nullopt leaves the key out of the written text, so reading the text back keeps the field's
    // default.
    std::function<std::optional<std::string>(const CsvProfile&)> write;
};

template <typename T, std::size_t N>
Key WordKey(std::string_view name, const Words<T, N>& words, T CsvProfile::*field) {
    // The lambdas hold a reference to the words table. Every table passed in is one of the
    // namespace-level constants above.
    return {name,
            [&words, field](CsvProfile& p, std::string_view v) {
                const auto value = WordValue(words, v);
                if (value) {
                    // An unknown word leaves the field unchanged. The false result still stops the
                    // parse.
                    p.*field = *value;
                }
                return value.has_value();
            },
            [&words, field](const CsvProfile& p) {
                return std::optional<std::string>(WordOf(words, p.*field));
            }};
}

Key ColumnKey(std::string_view name, std::size_t CsvProfile::*field,
              std::size_t limit = kMostColumns) {
    return {name,
            [field, limit](CsvProfile& p, std::string_view v) {
                const auto column = ColumnValue(v, limit);
                // A value that fails to read stores 0; the false result is what refuses it.
                p.*field = column.value_or(0);
                return column.has_value();
            },
            [field](const CsvProfile& p) {
                return std::optional<std::string>(std::to_string(p.*field));
            }};
}

Key OptionalColumnKey(std::string_view name, std::optional<std::size_t> CsvProfile::*field) {
    return {name,
            [field](CsvProfile& p, std::string_view v) {
                // Written only when the column is set. Left out, the key reads back as nullopt.
                p.*field = ColumnValue(v);
                return (p.*field).has_value();
            },
            [field](const CsvProfile& p) {
                return p.*field ? std::optional<std::string>(std::to_string(*(p.*field)))
                                : std::nullopt;
            }};
}

Key TextKey(std::string_view name, std::string CsvProfile::*field) {
    return {name,
            [field](CsvProfile& p, std::string_view v) {
                auto text = QuotedValue(v);
                // A text that fails to parse stores an empty string, and the false result refuses
                // the whole profile.
                p.*field = text.value_or("");
                return text.has_value();
            },
            [field](const CsvProfile& p) { return std::optional<std::string>(Quoted(p.*field)); }};
}

Key TextListKey(std::string_view name, std::vector<std::string> CsvProfile::*field) {
    return {name,
            [field](CsvProfile& p, std::string_view v) {
                auto list = QuotedList(v);
                p.*field = list.value_or(std::vector<std::string>{});
                return list.has_value();
            },
            [field](const CsvProfile& p) {
                // An empty list is not written. Reading the text back then keeps the field's
                // default instead of an empty value.
                return (p.*field).empty() ? std::nullopt
                                          : std::optional<std::string>(QuotedListText(p.*field));
            }};
}

Key EncodingKey() {
    return {
        "encoding",
        [](CsvProfile& p, std::string_view v) {
            const auto e = EncodingNamed(v);
            // An encoding name EncodingNamed does not know stores Utf8, but the false result still
            // refuses the profile.
            p.encoding = e.value_or(CsvEncoding::Utf8);
            return e.has_value();
        },
        [](const CsvProfile& p) { return std::optional<std::string>(EncodingName(p.encoding)); }};
}

// The keys of the fingerprint, which live one level down.
std::vector<Key> FingerprintKeys() {
    std::vector<Key> k;
    k.push_back({"fingerprint-header",
                 [](CsvProfile& p, std::string_view v) {
                     auto text = QuotedValue(v);
                     p.fingerprint.header = text.value_or("");
                     return text.has_value();
                 },
                 [](const CsvProfile& p) {
                     return std::optional<std::string>(Quoted(p.fingerprint.header));
                 }});
    k.push_back({"fingerprint-columns",
                 [](CsvProfile& p, std::string_view v) {
                     const auto n = ColumnValue(v);
                     p.fingerprint.columns = n.value_or(0);
                     return n.has_value();
                 },
                 [](const CsvProfile& p) {
                     return std::optional<std::string>(std::to_string(p.fingerprint.columns));
                 }});
    k.push_back({"fingerprint-kinds",
                 [](CsvProfile& p, std::string_view v) {
                     auto text = QuotedValue(v);
                     p.fingerprint.kinds = text.value_or("");
                     // Only the kind letters d, a, n, t and e may appear. For example, "dnta" is
                     // read but "dx" fails. An empty text passes this check.
                     return text && text->find_first_not_of("dante") == std::string::npos;
                 },
                 [](const CsvProfile& p) {
                     // An empty kinds string is left out of the written text.
                     return p.fingerprint.kinds.empty()
                                ? std::nullopt
                                : std::optional<std::string>(Quoted(p.fingerprint.kinds));
                 }});
    return k;
}

Key MemoKey() {
    return {"memo-columns",
            [](CsvProfile& p, std::string_view v) {
                auto list = ColumnList(v);
                p.memoColumns = list.value_or(std::vector<std::size_t>{});
                return list.has_value();
            },
            [](const CsvProfile& p) {
                return p.memoColumns.empty()
                           ? std::nullopt
                           : std::optional<std::string>(ColumnListText(p.memoColumns));
            }};
}

// Skip rules are the one key that may come again: one rule a line.
constexpr std::string_view kSkipKey = "skip";

std::vector<Key> MakeKeys() {
    using P = CsvProfile;
    // The order of this table is the order in which ProfileText writes keys. Reading accepts keys
    // in any order.
    std::vector<Key> k = {TextKey("name", &P::name),
                          EncodingKey(),
                          WordKey("delimiter", kDelimiters, &P::delimiter),
                          ColumnKey("skip-top", &P::skipTop, kMostLines),
                          ColumnKey("skip-bottom", &P::skipBottom, kMostLines),
                          WordKey("header", kYesNo, &P::hasHeader)};
    for (Key& key : FingerprintKeys()) {
        k.push_back(std::move(key));
    }
    const std::vector<Key> rest = {
        ColumnKey("date-column", &P::dateColumn),
        WordKey("date-order", kDateOrders, &P::dateOrder),
        WordKey("date-order-guessed", kYesNo, &P::dateOrderGuessed),
        WordKey("amount", kAmountKinds, &P::amountKind),
        ColumnKey("amount-column", &P::amountColumn),
        ColumnKey("out-column", &P::outColumn),
        ColumnKey("in-column", &P::inColumn),
        ColumnKey("direction-column", &P::directionColumn),
        TextListKey("out-values", &P::outValues),
        TextListKey("in-values", &P::inValues),
        WordKey("flip-sign", kYesNo, &P::flipSign),
        WordKey("decimal-mark", kDecimalMarks, &P::decimalMark),
        OptionalColumnKey("payee-column", &P::payeeColumn),
        MemoKey(),
        OptionalColumnKey("id-column", &P::idColumn),
        OptionalColumnKey("balance-column", &P::balanceColumn),
        WordKey("merge-continuation", kYesNo, &P::mergeContinuation),
    };
    // rest is const, so its keys are copied rather than moved.
    k.insert(k.end(), rest.begin(), rest.end());
    return k;
}

const std::vector<Key>& Keys() {
    // The table is built once, on the first call, and the pointers KeyNamed returns point into it.
    static const std::vector<Key> keys = MakeKeys();
    return keys;
}

// A linear search by exact name. A name not in the table gives nullptr, which Value turns into
// UnknownKey.
const Key* KeyNamed(std::string_view name) {
    for (const Key& key : Keys()) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

}  // namespace
}  // namespace qifimport

namespace qifimport {
namespace {

// Key names may hold lowercase letters, digits and '-' only. A name such as Date-Column fails as
// BadLine.
bool IsKeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsProfileText(std::string_view text) {
    // Checked before any line is read. A text over 64 KiB, or one that is not UTF-8, is refused
    // whole.
    if (text.size() > kLongestProfile || !utf8::IsValid(text)) {
        return false;
    }
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Tab, LF and CR are the only control bytes allowed. DEL (0x7F) passes this loop.
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
    }
    return true;
}

CsvProfileParse Refused(CsvProfileError error, std::size_t line) {
    CsvProfileParse parse;
    parse.error = error;
    parse.line = line;
    return parse;
}

// The values a profile needs, and that must fit together.
CsvProfileError Check(const CsvProfile& p, const std::map<std::string_view, std::size_t>& given) {
    // Presence is judged from the given map, not from field values, because a field's default
    // cannot be told apart from a value that was given.
    const auto has = [&given](std::string_view key) { return given.contains(key); };
    if (!has("name") || !has("date-column") || !has("amount")) {
        return CsvProfileError::MissingKey;
    }
    switch (p.amountKind) {
        case CsvAmountKind::Signed:
            // A signed amount needs only its own column.
            return has("amount-column") ? CsvProfileError::None : CsvProfileError::MissingKey;
        case CsvAmountKind::OutIn:
            if (!has("out-column") || !has("in-column")) {
                return CsvProfileError::MissingKey;
            }
            // Out and in amounts read from one column cannot be told apart.
            return p.outColumn == p.inColumn ? CsvProfileError::Inconsistent
                                             : CsvProfileError::None;
        case CsvAmountKind::WithDirection:
            if (!has("amount-column") || !has("direction-column")) {
                return CsvProfileError::MissingKey;
            }
            // A file may hold rows of one direction only.
            return p.amountColumn == p.directionColumn ||
                           (p.outValues.empty() && p.inValues.empty())
                       ? CsvProfileError::Inconsistent
                       : CsvProfileError::None;
    }
    // Reached only for an amount kind the switch does not list.
    return CsvProfileError::None;
}

// Reads a profile file line by line.
struct ProfileReader {
    CsvProfile profile;
    // The keys given, with their lines.
    std::map<std::string_view, std::size_t> given;
    bool inSection = false;

    CsvProfileError Line(std::string_view line) {
        // The line arrives already trimmed. Blank lines and lines starting with '#' or ';' are
        // skipped, in or out of the section.
        if (line.empty() || line.starts_with('#') || line.starts_with(';')) {
            return CsvProfileError::None;
        }
        if (line.starts_with('[')) {
            if (line != kSection || inSection) {
                return CsvProfileError::BadLine;
            }
            inSection = true;
            return CsvProfileError::None;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return CsvProfileError::BadLine;
        }
        if (!inSection) {
            return CsvProfileError::NoSection;
        }
        const std::string_view name = TrimBlanks(line.substr(0, equals));
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsKeyCharacter)) {
            return CsvProfileError::BadLine;
        }
        // Both sides of '=' are trimmed, so "name = x" and "name=x" read alike.
        return Value(name, TrimBlanks(line.substr(equals + 1)));
    }

    CsvProfileError Value(std::string_view name, std::string_view value) {
        // Skip lines bypass the key table and the given map, which is why they may repeat, up to
        // 256 rules.
        if (name == kSkipKey) {
            auto rule = SkipRuleValue(value);
            if (!rule || profile.skipRules.size() == kMostListItems) {
                return CsvProfileError::BadValue;
            }
            profile.skipRules.push_back(std::move(*rule));
            return CsvProfileError::None;
        }
        const Key* key = KeyNamed(name);
        if (key == nullptr) {
            return CsvProfileError::UnknownKey;
        }
        // The key is marked as given before its value is read. A second line with the same key is
        // RepeatedKey, whatever its value.
        if (!given.emplace(key->name, 0).second) {
            return CsvProfileError::RepeatedKey;
        }
        return key->read(profile, value) ? CsvProfileError::None : CsvProfileError::BadValue;
    }
};

}  // namespace

std::string ProfileText(const CsvProfile& profile) {
    // The opening comment line is one that Line skips, so ParseProfile can read this text back.
    std::string text = "# A bank layout for qifimport's CSV reader (docs/csv-profiles.md).\n";
    text += kSection;
    text += '\n';
    for (const Key& key : Keys()) {
        if (const auto value = key.write(profile)) {
            // Each line reads as the key's name, " = ", then its written value. Keys whose writer
            // gives nullopt are left out.
            text += std::string(key.name) + " = " + *value + "\n";
        }
    }
    for (const CsvSkipRule& rule : profile.skipRules) {
        // The skip rules come last, one line each, in the order they are held.
        text += std::string(kSkipKey) + " = " + SkipRuleText(rule) + "\n";
    }
    return text;
}

CsvProfileParse ParseProfile(std::string_view text) {
    if (!IsProfileText(text)) {
        return Refused(CsvProfileError::NotText, 0);
    }
    ProfileReader reader;
    std::size_t number = 0;
    for (const std::string_view line : TextLinesOf(text)) {
        // Lines are counted from 1, blank and comment lines included, because TextLinesOf keeps
        // empty lines. The count therefore matches the file.
        ++number;
        if (const CsvProfileError error = reader.Line(TrimBlanks(line));
            error != CsvProfileError::None) {
            return Refused(error, number);
        }
    }
    if (const CsvProfileError error = Check(reader.profile, reader.given);
        error != CsvProfileError::None) {
        return Refused(error, 0);
    }
    CsvProfileParse parse;
    parse.profile = std::move(reader.profile);
    return parse;
}

}  // namespace qifimport
