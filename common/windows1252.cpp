#include "common/windows1252.h"

#include <array>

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

std::string ToRepertoire(std::string_view text) {
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80U) {
        ++ascii;
    }
    std::string out(text.substr(0, ascii));
    if (ascii == text.size()) {
        return out;
    }
    out.reserve(text.size());
    for (std::size_t pos = ascii; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80U) {
            out.push_back(text[pos++]);
            continue;
        }
        const auto d = utf8::DecodeAt(text, pos);
        if (d.codePoint == utf8::kInvalid || (d.codePoint >= 0x80 && d.codePoint <= 0x9F)) {
            // C1 controls are what the five bytes the code page leaves
            // undefined decode to; OFX readers stop at such a byte.
            out.push_back('?');
        } else if (d.codePoint < 0x80 || FromUnicode(d.codePoint) >= 0) {
            out.append(text.substr(pos, d.length));
        } else {
            const std::string spelled = Transliterate(d.codePoint);
            out += spelled.empty() ? "?" : spelled;
        }
        pos += d.length;
    }
    return out;
}

}  // namespace qifimport::cp1252
