// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/utf8.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qifimport::utf8 {

namespace {

// Continuation bytes have the form 10xxxxxx (0x80 to 0xBF).
constexpr bool IsContinuation(unsigned char c) noexcept {
    return (c & 0xC0U) == 0x80U;
}

}  // namespace

// The lead byte gives the length and the first payload bits, and each continuation byte adds six
// more: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9. Past the end the length is 0.
Decoded DecodeAt(std::string_view text, std::size_t pos) noexcept {
    if (pos >= text.size()) {
        return {0, 0};
    }
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(pos);
    if (lead < 0x80U) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        cp = lead & 0x1FU;
        minimum = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        cp = lead & 0x0FU;
        minimum = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        cp = lead & 0x07U;
        minimum = 0x10000;
    } else {
        // A stray continuation byte or a lead of F8 and above; length 1 lets callers step over
        // just this byte.
        return {kInvalid, 1};
    }
    if (pos + length > text.size()) {
        return {kInvalid, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = byteAt(pos + i);
        if (!IsContinuation(c)) {
            return {kInvalid, 1};
        }
        cp = (cp << 6U) | (c & 0x3FU);
    }
    // Overlong forms (C0 80 decodes to 0, below the minimum of 0x80), values above U+10FFFF and
    // UTF-16 surrogates are all refused.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {kInvalid, 1};
    }
    return {cp, length};
}

bool IsValid(std::string_view text) noexcept {
    for (std::size_t pos = 0; pos < text.size();) {
        // ASCII bytes skip the decoder.
        if (static_cast<unsigned char>(text[pos]) < 0x80U) {
            ++pos;
            continue;
        }
        const auto d = DecodeAt(text, pos);
        if (d.codePoint == kInvalid) {
            return false;
        }
        pos += d.length;
    }
    return true;
}

// U+20AC takes the three-byte branch and comes out as E2 82 AC.
void Append(std::string& out, char32_t cp) {
    const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (cp < 0x80) {
        put(static_cast<unsigned>(cp));
    } else if (cp < 0x800) {
        put(0xC0U | static_cast<unsigned>(cp >> 6U));
        put(0x80U | static_cast<unsigned>(cp & 0x3FU));
    } else if (cp < 0x10000) {
        put(0xE0U | static_cast<unsigned>(cp >> 12U));
        put(0x80U | static_cast<unsigned>((cp >> 6U) & 0x3FU));
        put(0x80U | static_cast<unsigned>(cp & 0x3FU));
    } else {
        put(0xF0U | static_cast<unsigned>(cp >> 18U));
        put(0x80U | static_cast<unsigned>((cp >> 12U) & 0x3FU));
        put(0x80U | static_cast<unsigned>((cp >> 6U) & 0x3FU));
        put(0x80U | static_cast<unsigned>(cp & 0x3FU));
    }
}

namespace {

// A byte that stands for itself in XML text: printable ASCII or a tab.
constexpr bool IsPlain(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20U && byte < 0x80U) || c == '\t';
}

// A character XmlSafe keeps as it is; `d` decodes a byte that is not plain.
constexpr bool KeepsAsItIs(Decoded d) noexcept {
    // Called only for bytes IsPlain rejects, so a tab never gets here. Other controls, U+FFFE,
    // U+FFFF and bad bytes may not stand in XML as they are.
    return d.codePoint != kInvalid && d.codePoint != 0xFFFE && d.codePoint != 0xFFFF &&
           d.codePoint >= 0x20;
}

}  // namespace

bool IsPlainText(std::string_view text) noexcept {
    // Eight bytes at a time: a word none of whose bytes has its high bit set
    // or lies below 0x20 is plain; any other is looked at byte by byte (a
    // tab is plain too).
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::size_t pos = 0;
    for (; pos + sizeof(std::uint64_t) <= text.size(); pos += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + pos, sizeof word);
        // Subtracting 0x20 from every byte borrows into the high bit of any byte below 0x20, and
        // ~word drops bytes whose high bit was set already. A flagged word can still be plain, for
        // example one that holds a tab, so it is looked at byte by byte instead of being refused.
        const bool belowBlank = ((word - kOnes * 0x20U) & ~word & kHigh) != 0;
        if (((word & kHigh) != 0 || belowBlank) &&
            !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(pos),
                         text.begin() + static_cast<std::ptrdiff_t>(pos + sizeof word), IsPlain)) {
            return false;
        }
    }
    // The last bytes, fewer than eight, are checked one by one.
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end(), IsPlain);
}

bool IsXmlSafe(std::string_view text) noexcept {
    for (std::size_t pos = 0; pos < text.size();) {
        if (IsPlain(text[pos])) {
            ++pos;
            continue;
        }
        const auto d = DecodeAt(text, pos);
        if (!KeepsAsItIs(d)) {
            return false;
        }
        pos += d.length;
    }
    return true;
}

// Text that needs no change is copied whole. Otherwise each control below 0x20 becomes a space,
// and each bad byte, U+FFFE or U+FFFF becomes U+FFFD, so "a\x01b" turns into "a b".
std::string XmlSafe(std::string_view text) {
    if (IsXmlSafe(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (IsPlain(text[pos])) {
            out.push_back(text[pos++]);
            continue;
        }
        const auto d = DecodeAt(text, pos);
        if (KeepsAsItIs(d)) {
            out.append(text.substr(pos, d.length));
        } else if (d.codePoint < 0x20) {
            out.push_back(' ');
        } else {
            Append(out, kReplacement);
        }
        pos += d.length;
    }
    return out;
}

// Cuts at most maxBytes without splitting a character: for 61 C3 A9 and maxBytes 2, text[2] is a
// continuation byte, so the cut moves back to 1 and gives "a".
std::string_view Prefix(std::string_view text, std::size_t maxBytes) noexcept {
    if (text.size() <= maxBytes) {
        return text;
    }
    // A character has at most three continuation bytes.
    std::size_t end = maxBytes;
    for (int back = 0; back < 3 && end > 0 && IsContinuation(static_cast<unsigned char>(text[end]));
         ++back) {
        --end;
    }
    // A continuation byte still there after three steps back means no character starts nearby; the
    // cut then stays at maxBytes.
    if (IsContinuation(static_cast<unsigned char>(text[end]))) {
        end = maxBytes;
    }
    return text.substr(0, end);
}

void AppendCaseFolded(std::string& out, std::string_view text) {
    const auto foldAscii = [&out](std::string_view bytes) {
        for (const char c : bytes) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    };
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80U; });
    if (ascii) {
        foldAscii(text);
        return;
    }
    utf8proc_uint8_t* folded = nullptr;
    // utf8proc_map allocates the result, composes it (NFC) and case-folds it; a negative count is
    // an error code.
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &folded,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    // Freed with std::free whichever branch follows.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(folded, &std::free);
    if (n < 0 || folded == nullptr) {
        foldAscii(text);  // not UTF-8: its ASCII letters are all there is to fold
        return;
    }
    out.append(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(n));
}

// u8string holds char8_t, so its bytes are copied into a std::string; ToPath does the reverse.
std::string FromPath(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path ToPath(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace qifimport::utf8
