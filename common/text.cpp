// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "common/utf8.h"

namespace qifimport {

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Characters that would act on a terminal or turn the text around instead of
// showing (C0 and C1 controls, DEL, the bidirectional overrides), and those
// that look like a blank or like nothing although they are not a plain blank.
bool ActsInsteadOfShowing(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || c == 0x205F ||
           (c >= 0x2060 && c <= 0x2069) || c == 0x3000 || c == 0xFEFF;
}

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out += kHex[(value >> static_cast<unsigned>(shift)) & 0xFU];
    }
}

}  // namespace

std::size_t BlankAtSlowly(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return 0;
    }
    if (IsWhiteSpace(text[pos])) {
        return 1;
    }
    // The other blanks start with one of these two bytes.
    if (text[pos] != '\xC2' && text[pos] != '\xE2') {
        return 0;
    }
    for (const std::string_view blank : {"\xC2\xA0", "\xE2\x80\x89", "\xE2\x80\xAF"}) {
        if (text.substr(pos, blank.size()) == blank) {
            return blank.size();
        }
    }
    return 0;
}

std::string_view TrimBlanks(std::string_view text) {
    while (const std::size_t n = BlankAt(text, 0)) {
        text.remove_prefix(n);
    }
    for (;;) {
        std::size_t n = 0;
        for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
            if (size <= text.size() && BlankAt(text, text.size() - size) == size) {
                n = size;
                break;
            }
        }
        if (n == 0) {
            return text;
        }
        text.remove_suffix(n);
    }
}

std::string PrintableExcerpt(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t count = 0; pos < text.size() && count < limit; ++count) {
        const auto d = utf8::DecodeAt(text, pos);
        if (d.codePoint == utf8::kInvalid) {
            AppendHex(out, "\\x", static_cast<unsigned char>(text[pos]), 2);
        } else if (d.codePoint == '\t') {
            out += "\\t";
        } else if (d.codePoint == '\\') {
            out += "\\\\";
        } else if (ActsInsteadOfShowing(d.codePoint)) {
            if (d.codePoint < 0xA0) {
                AppendHex(out, "\\x", static_cast<unsigned>(d.codePoint), 2);
            } else {
                AppendHex(out, "\\u", static_cast<unsigned>(d.codePoint), 4);
            }
        } else {
            out.append(text.substr(pos, d.length));
        }
        pos += d.length;
    }
    if (pos < text.size()) {
        out += "...";
    }
    return out;
}

std::string ComparableText(std::string_view text) {
    text = TrimBlanks(text);
    // Most payees and memos are ASCII: folded and collapsed in one pass.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string folded;
        folded.reserve(text.size());
        for (const char c : text) {
            if (IsWhiteSpace(c)) {
                if (folded.back() != ' ') {
                    folded += ' ';  // never first: the text is trimmed
                }
            } else {
                folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
        }
        return folded;
    }
    std::string collapsed;
    collapsed.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = BlankAt(text, i)) {
            // Blanks become ' ', and only blanks do: a run stays one space.
            if (!collapsed.empty() && collapsed.back() != ' ') {
                collapsed += ' ';
            }
            i += n;
            continue;
        }
        collapsed += text[i++];
    }
    std::string folded;
    folded.reserve(collapsed.size());
    utf8::AppendCaseFolded(folded, collapsed);
    return folded;
}

}  // namespace qifimport
