// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace qifimport::cp1252 {

/// The character a Windows-1252 byte stands for. The five bytes the code
/// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
/// control of the same value, so that every byte survives a round trip.
char32_t ToUnicode(unsigned char byte) noexcept;

/// The Windows-1252 byte for a character, or -1 when the code page lacks it.
int FromUnicode(char32_t codePoint) noexcept;

/// Windows-1252 bytes as UTF-8 text.
std::string DecodeToUtf8(std::string_view bytes);

/// UTF-8 text whose every character Windows-1252 can hold. The text is
/// composed first (Unicode NFC); a character the code page lacks then
/// becomes its closest Windows-1252 spelling where there is one (ő gives o,
/// Ł gives L) and "?" otherwise. Bytes that are not UTF-8 and the C1
/// controls U+0080 to U+009F become "?". The same on every system.
std::string ToRepertoire(std::string_view utf8Text);

/// The closest Windows-1252 spelling of one character the code page lacks,
/// as UTF-8: its compatibility decomposition without marks, or a Latin
/// letter for the few letters with a stroke or bar; empty when there is none.
std::string Transliterate(char32_t codePoint);

}  // namespace qifimport::cp1252
