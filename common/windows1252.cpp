// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/windows1252.h"

#include <utf8proc.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "common/utf8.h"

namespace qifimport::cp1252 {

namespace {

// 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t ToUnicode(unsigned char byte) noexcept {
    if (byte >= 0x80 && byte <= 0x9F) {
        return kHigh[byte - 0x80U];
    }
    return byte;
}

int FromUnicode(char32_t cp) noexcept {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == cp) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

std::string DecodeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            utf8::Append(out, ToUnicode(byte));
        }
    }
    return out;
}

namespace {

// Letters that neither Windows-1252 nor a decomposition into a letter and
// marks holds, spelled as their closest Latin letters.
struct Spelling {
    char32_t letter;
    std::string_view latin;
};
constexpr std::array<Spelling, 16> kLettersWithoutDecomposition = {{
    {0x0110, "D"},   // Đ
    {0x0111, "d"},   // đ
    {0x0126, "H"},   // Ħ
    {0x0127, "h"},   // ħ
    {0x0131, "i"},   // dotless ı
    {0x0141, "L"},   // Ł
    {0x0142, "l"},   // ł
    {0x014A, "N"},   // Ŋ
    {0x014B, "n"},   // ŋ
    {0x0166, "T"},   // Ŧ
    {0x0167, "t"},   // ŧ
    {0x0180, "b"},   // ƀ
    {0x0197, "I"},   // Ɨ
    {0x01B5, "Z"},   // Ƶ
    {0x01B6, "z"},   // ƶ
    {0x1E9E, "SS"},  // capital ß
}};

std::string_view LetterWithoutDecomposition(char32_t cp) {
    for (const auto& spelling : kLettersWithoutDecomposition) {
        if (spelling.letter == cp) {
            return spelling.latin;
        }
    }
    return {};
}

bool InRepertoire(char32_t cp) {
    return cp < 0x80 || (cp > 0x9F && FromUnicode(cp) >= 0);
}

// The text composed (Unicode NFC): an "e" followed by a combining acute
// becomes the one character "é", which the code page has.
std::string Composed(std::string_view text) {
    utf8proc_uint8_t* composed = nullptr;
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                     static_cast<utf8proc_ssize_t>(text.size()), &composed,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(composed, &std::free);
    if (n < 0 || composed == nullptr) {
        return std::string(text);
    }
    return std::string(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(n));
}

}  // namespace

std::string Transliterate(char32_t codePoint) {
    // The compatibility decomposition without its marks, with look-alike
    // punctuation lumped together: ő gives o, ﬁ gives fi, ‐ gives -.
    std::array<utf8proc_int32_t, 32> parts{};
    const utf8proc_ssize_t n = utf8proc_decompose_char(
        static_cast<utf8proc_int32_t>(codePoint), parts.data(),
        static_cast<utf8proc_ssize_t>(parts.size()),
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_STRIPMARK |
                                       UTF8PROC_LUMP),
        nullptr);
    std::string spelled;
    if (n > 0 && static_cast<std::size_t>(n) <= parts.size()) {
        for (utf8proc_ssize_t i = 0; i < n; ++i) {
            const auto part = static_cast<char32_t>(parts[static_cast<std::size_t>(i)]);
            if (!InRepertoire(part) || part == codePoint) {
                spelled.clear();
                break;
            }
            utf8::Append(spelled, part);
        }
    }
    if (spelled.empty()) {
        spelled = LetterWithoutDecomposition(codePoint);
    }
    return spelled;
}

std::string ToRepertoire(std::string_view text) {
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80U) {
        ++ascii;
    }
    if (ascii == text.size()) {
        return std::string(text);
    }
    // Composing can join the last plain letter with an accent after it, so
    // the whole text is composed and walked.
    const std::string composed = Composed(text);
    std::string out;
    out.reserve(composed.size());
    for (std::size_t pos = 0; pos < composed.size();) {
        if (static_cast<unsigned char>(composed[pos]) < 0x80U) {
            out.push_back(composed[pos++]);
            continue;
        }
        const auto d = utf8::DecodeAt(composed, pos);
        if (d.codePoint != utf8::kInvalid && InRepertoire(d.codePoint)) {
            out.append(composed.substr(pos, d.length));
        } else {
            // C1 controls (what the five bytes the code page leaves
            // undefined decode to) end here too: OFX readers stop at them.
            const std::string spelled =
                d.codePoint == utf8::kInvalid ? std::string() : Transliterate(d.codePoint);
            out += spelled.empty() ? "?" : spelled;
        }
        pos += d.length;
    }
    return out;
}

}  // namespace qifimport::cp1252
