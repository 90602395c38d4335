// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text_lines.h"

#include "common/utf8.h"
#include "common/windows1252.h"

namespace qifimport {

namespace {

// UTF-16 code units as UTF-8; a lone surrogate or an odd last byte gives
// U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        // Two bytes make one unit in the order the byte order mark gave: little endian 41 00 gives
        // U+0041.
        return static_cast<char32_t>(bigEndian ? (a << 8U) | b : (b << 8U) | a);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t u = unit(i);
        // A high surrogate followed by a low one makes one character: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                utf8::Append(out, 0x10000 + ((u - 0xD800) << 10U) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        utf8::Append(out, u >= 0xD800 && u <= 0xDFFF ? utf8::kReplacement : u);
    }
    // An odd last byte, which the loop leaves over, becomes one U+FFFD.
    if (i < bytes.size()) {
        utf8::Append(out, utf8::kReplacement);
    }
    return out;
}

}  // namespace

TextLines::TextLines(std::string_view bytes) {
    const auto startsWith = [&](std::string_view mark) {
        return bytes.substr(0, mark.size()) == mark;
    };
    if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
        // FE FF at the start means big endian; the two mark bytes are skipped.
        utf16_ = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        text_ = utf16_;
    } else {
        // Otherwise text_ views the caller's bytes, which must outlive this object and every line
        // it gives.
        text_ = startsWith("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    }
}

bool TextLines::Next(std::string_view& line) {
    if (pos_ >= text_.size()) {
        return false;
    }
    const auto end = text_.find_first_of("\r\n", pos_);
    std::string_view raw;
    lineEnded_ = end != std::string_view::npos;
    if (end == std::string_view::npos) {
        raw = text_.substr(pos_);
        pos_ = text_.size();
    } else {
        raw = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        // After a CR, a following LF or CR LF belongs to the same line end; LF then CR is two line
        // ends, with an empty line between them.
        if (text_[end] == '\r') {
            // CR LF and CR CR LF end one line each.
            if (text_.substr(pos_, 1) == "\n") {
                pos_ += 1;
            } else if (text_.substr(pos_, 2) == "\r\n") {
                pos_ += 2;
            }
        }
    }
    ++number_;
    // Two files joined into one bring the second one's byte order mark to
    // the start of a line.
    while (raw.substr(0, 3) == "\xEF\xBB\xBF") {
        raw.remove_prefix(3);
    }
    // Each line picks its own encoding; decoded_ is overwritten on each call, which is why a line
    // lasts only until the next call.
    if (utf8::IsValid(raw)) {
        line = raw;
    } else {
        decoded_ = cp1252::DecodeToUtf8(raw);
        line = decoded_;
    }
    return true;
}

}  // namespace qifimport
