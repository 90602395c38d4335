// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmldoc/query.h"

#include <limits>

namespace qifimport {

namespace {

bool IsNameStart(unsigned char c) {
    // A byte of 0x80 or above counts as a name start, so any UTF-8 byte of a non-ASCII name passes
    // without being decoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::optional<std::size_t> ParseIndex(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::size_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::size_t>(c - '0');
        // Rejects the digit that would push value * 10 + digit past the largest size_t, so an
        // overlong index gives nullopt instead of wrapping.
        if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<QueryStep> ParseStep(std::string_view text) {
    QueryStep step;
    const auto open = text.find('[');
    if (open == std::string_view::npos) {
        step.name = std::string(text);
    } else {
        // text is non-empty here because '[' was found in it.
        if (text.back() != ']') {
            return std::nullopt;
        }
        step.name = std::string(text.substr(0, open));
        // Takes the characters between '[' and the final ']': for "SONRS[2]", open is 5 and the
        // length is 8 - 5 - 2 = 1, giving "2". "A[]" yields an empty string and so nullopt.
        step.index = ParseIndex(text.substr(open + 1, text.size() - open - 2));
        if (!step.index) {
            return std::nullopt;
        }
    }
    // An empty name, from "[0]" or from "//" in the query, fails here.
    if (!IsXmlName(step.name)) {
        return std::nullopt;
    }
    return step;
}

}  // namespace

bool IsXmlName(std::string_view name) {
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name.front()))) {
        return false;
    }
    for (const char c : name) {
        if (!IsNameChar(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::optional<Query> ParseQuery(std::string_view text) {
    Query query;
    if (!text.empty() && text.front() == '/') {
        query.absolute = true;
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (;;) {
        const auto slash = text.find('/');
        // With no slash, substr takes the rest. A trailing slash leaves an empty step, which
        // ParseStep rejects.
        auto step = ParseStep(text.substr(0, slash));
        if (!step) {
            return std::nullopt;
        }
        query.steps.push_back(std::move(*step));
        if (slash == std::string_view::npos) {
            break;
        }
        text.remove_prefix(slash + 1);
    }
    return query;
}

}  // namespace qifimport
