// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "common/utf8.h"
#include "common/windows1252.h"
#include "csv/csv_codepages.h"

namespace qifimport {
namespace {

// One table serves both directions, EncodingName and EncodingNamed, so each encoding and each name
// appears once.
constexpr std::array<std::pair<CsvEncoding, std::string_view>, 8> kNames = {{
    {CsvEncoding::Utf8, "utf-8"},
    {CsvEncoding::Utf8Bom, "utf-8-bom"},
    {CsvEncoding::Utf16Le, "utf-16le"},
    {CsvEncoding::Utf16Be, "utf-16be"},
    {CsvEncoding::Windows1252, "windows-1252"},
    {CsvEncoding::Windows1250, "windows-1250"},
    {CsvEncoding::Windows1257, "windows-1257"},
    {CsvEncoding::Iso8859_15, "iso-8859-15"},
}};

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// How far into the file the NUL bytes of UTF-16 are counted.
constexpr std::size_t kSniffBytes = 4096;

// Folds ASCII capitals only; every name in kNames is ASCII, so this is enough to compare them
// without regard to case.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// UTF-16 without a byte order mark: ASCII text has a NUL byte in every
// character, on the high side. Most bytes of one parity NUL and at most a
// tenth of the other tell it.
std::optional<CsvEncoding> Utf16ByNuls(std::string_view bytes) {
    // Clipped to kSniffBytes and rounded down to even, so that bytes[i + 1] stays inside the
    // input: 4097 bytes count as 4096 and 7 as 6. Fewer than two pairs give no guess.
    const std::size_t n = std::min(bytes.size(), kSniffBytes) & ~std::size_t{1};
    if (n < 4) {
        return std::nullopt;
    }
    std::size_t even = 0;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        even += bytes[i] == '\0' ? 1U : 0U;
        odd += bytes[i + 1] == '\0' ? 1U : 0U;
    }
    const std::size_t pairs = n / 2;
    // Take 8 bytes "a\0b\0c\0d\0": pairs is 4, odd is 4 and even is 0, so 8 > 4 and 0 <= 4 give
    // little-endian. Both tests must hold, so text with NULs at both parities gives neither
    // answer.
    if (odd * 2 > pairs && even * 10 <= pairs) {
        return CsvEncoding::Utf16Le;
    }
    if (even * 2 > pairs && odd * 10 <= pairs) {
        return CsvEncoding::Utf16Be;
    }
    return std::nullopt;
}

void AppendCharacter(std::string& out, char32_t c) {
    // NUL code points are dropped here, for UTF-16 and for the code pages alike.
    if (c != 0) {
        utf8::Append(out, c);
    }
}

// Valid sequences are copied byte for byte from the input; only NULs are left out and bad
// sequences are replaced, and pos always advances by the decoder's length.
std::string DecodeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const utf8::Decoded d = utf8::DecodeAt(bytes, pos);
        if (d.codePoint == utf8::kInvalid) {
            out += "\xEF\xBF\xBD";
        } else if (d.codePoint != 0) {
            out.append(bytes.substr(pos, d.length));
        }
        pos += d.length;
    }
    return out;
}

std::string DecodeUtf16(std::string_view bytes, bool littleEndian) {
    std::string out;
    out.reserve(bytes.size());
    // Puts the two bytes of the unit at `i` in the order the endianness asks: bytes 41 00
    // little-endian give 0x0041.
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        return static_cast<char32_t>(hi << 8 | lo);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        // A high surrogate is joined only when the two bytes of a next unit exist (i + 3 < size)
        // and that unit is a low surrogate: D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendCharacter(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A low surrogate alone, or a high one not followed by a low one, becomes the replacement;
        // the unit after such a high surrogate is read on its own in the next pass.
        AppendCharacter(out, u >= 0xD800 && u < 0xE000 ? utf8::kReplacement : u);
    }
    // An odd number of bytes leaves one byte without a partner.
    if (i < bytes.size()) {
        AppendCharacter(out, utf8::kReplacement);
    }
    return out;
}

char32_t CodePageCharacter(CsvEncoding encoding, unsigned char byte) {
    switch (encoding) {
        case CsvEncoding::Windows1250:
            return codepages::ToUnicode(codepages::CodePage::Windows1250, byte);
        case CsvEncoding::Windows1257:
            return codepages::ToUnicode(codepages::CodePage::Windows1257, byte);
        case CsvEncoding::Iso8859_15:
            return codepages::ToUnicode(codepages::CodePage::Iso8859_15, byte);
        // Covers Windows-1252 and any encoding not named above; DecodeToUtf8 sends the UTF
        // encodings elsewhere.
        default: {
            // The bytes Windows-1252 leaves undefined come back as C1
            // controls; here they are bytes that do not decode.
            const char32_t c = cp1252::ToUnicode(byte);
            return c >= 0x80 && c < 0xA0 ? utf8::kReplacement : c;
        }
    }
}

// Each byte makes at most one character, and no byte order mark is removed for code pages.
std::string DecodeCodePage(std::string_view bytes, CsvEncoding encoding) {
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        AppendCharacter(out, CodePageCharacter(encoding, static_cast<unsigned char>(b)));
    }
    return out;
}

std::string_view WithoutPrefix(std::string_view bytes, std::string_view prefix) {
    // substr(0, n) clamps to the input's length, so an input shorter than the prefix is returned
    // as it is.
    return bytes.substr(0, prefix.size()) == prefix ? bytes.substr(prefix.size()) : bytes;
}

}  // namespace

std::string_view EncodingName(CsvEncoding encoding) {
    for (const auto& [e, name] : kNames) {
        if (e == encoding) {
            return name;
        }
    }
    // Reached only for a value missing from kNames.
    return "utf-8";
}

// The whole name must match, apart from letter case; a name with surrounding spaces gives nullopt.
std::optional<CsvEncoding> EncodingNamed(std::string_view name) {
    for (const auto& [e, n] : kNames) {
        if (SameName(n, name)) {
            return e;
        }
    }
    return std::nullopt;
}

// A byte order mark is checked before anything else, so a file that starts with the UTF-8 mark is
// Utf8Bom even when the rest is not valid UTF-8. The NUL count comes before the UTF-8 test because
// NUL bytes are valid UTF-8, so UTF-16 ASCII text would pass that test.
CsvEncoding GuessEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) {
        return CsvEncoding::Utf8Bom;
    }
    if (bytes.starts_with(kUtf16LeBom)) {
        return CsvEncoding::Utf16Le;
    }
    if (bytes.starts_with(kUtf16BeBom)) {
        return CsvEncoding::Utf16Be;
    }
    if (const auto utf16 = Utf16ByNuls(bytes)) {
        return *utf16;
    }
    return utf8::IsValid(bytes) ? CsvEncoding::Utf8 : CsvEncoding::Windows1252;
}

std::string DecodeToUtf8(std::string_view bytes, CsvEncoding encoding) {
    switch (encoding) {
        case CsvEncoding::Utf8:
        case CsvEncoding::Utf8Bom:
            // The mark is removed only if present, so Utf8 and Utf8Bom decode the same.
            return DecodeUtf8(WithoutPrefix(bytes, kUtf8Bom));
        case CsvEncoding::Utf16Le:
            return DecodeUtf16(WithoutPrefix(bytes, kUtf16LeBom), true);
        case CsvEncoding::Utf16Be:
            return DecodeUtf16(WithoutPrefix(bytes, kUtf16BeBom), false);
        default:
            return DecodeCodePage(bytes, encoding);
    }
}

}  // namespace qifimport
