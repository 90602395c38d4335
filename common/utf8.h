// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace qifimport::utf8 {

/// One decoded character: its code point and how many bytes it took.
/// `length` is 0 at the end of the text; an invalid sequence gives the
/// code point kInvalid and a length of 1, so a caller can step over the byte.
struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

inline constexpr char32_t kInvalid = 0xFFFFFFFF;
inline constexpr char32_t kReplacement = 0xFFFD;

/// Decodes the character that starts at `pos`. Overlong forms, surrogates
/// and values above U+10FFFF are invalid.
Decoded DecodeAt(std::string_view text, std::size_t pos) noexcept;

/// True when the whole text is well-formed UTF-8.
bool IsValid(std::string_view text) noexcept;

/// Appends the UTF-8 form of `codePoint` (which must be a valid scalar value).
void Append(std::string& out, char32_t codePoint);

/// The text made safe to stand in an XML 1.0 document: control characters
/// other than tab (NUL included) become a blank, and bytes that are not
/// UTF-8, as well as the non-characters U+FFFE and U+FFFF, become U+FFFD.
std::string XmlSafe(std::string_view text);
/// True when XmlSafe would give the text back unchanged, so that it can go
/// into a document as it is.
bool IsXmlSafe(std::string_view text) noexcept;
/// True when the text is printable ASCII and tabs only: text that XML and
/// every single-byte code page take as it is.
bool IsPlainText(std::string_view text) noexcept;

/// The longest start of the text of at most `maxBytes` bytes that does not
/// end inside a character; text that is not UTF-8 there is cut at
/// `maxBytes`.
std::string_view Prefix(std::string_view text, std::size_t maxBytes) noexcept;

/// Appends the text with Unicode full case folding applied and composed
/// (NFC): "ÉCOLE" and "école" give the same text, and "ß" gives "ss".
/// Plain ASCII only has its capitals made small, and so has text that is
/// not UTF-8.
void AppendCaseFolded(std::string& out, std::string_view text);

/// A path as UTF-8 text, and UTF-8 text as a path (native on every system).
std::string FromPath(const std::filesystem::path& path);
std::filesystem::path ToPath(std::string_view text);

}  // namespace qifimport::utf8
