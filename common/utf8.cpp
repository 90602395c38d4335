#include "common/utf8.h"

namespace qifimport::utf8 {

namespace {

constexpr bool IsContinuation(unsigned char c) noexcept {
    return (c & 0xC0U) == 0x80U;
}

}  // namespace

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
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {kInvalid, 1};
    }
    return {cp, length};
}

bool IsValid(std::string_view text) noexcept {
    for (std::size_t pos = 0; pos < text.size();) {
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

std::string XmlSafe(std::string_view text) {
    const auto plain = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20U && byte < 0x80U) || c == '\t';
    };
    std::size_t clean = 0;
    while (clean < text.size() && plain(text[clean])) {
        ++clean;
    }
    if (clean == text.size()) {
        return std::string(text);
    }
    std::string out(text.substr(0, clean));
    out.reserve(text.size());
    for (std::size_t pos = clean; pos < text.size();) {
        if (plain(text[pos])) {
            out.push_back(text[pos++]);
            continue;
        }
        const auto d = DecodeAt(text, pos);
        if (d.codePoint == kInvalid || d.codePoint == 0xFFFE || d.codePoint == 0xFFFF) {
            Append(out, kReplacement);
        } else if (d.codePoint < 0x20 && d.codePoint != '\t') {
            out.push_back(' ');
        } else {
            out.append(text.substr(pos, d.length));
        }
        pos += d.length;
    }
    return out;
}

std::string FromPath(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path ToPath(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace qifimport::utf8
