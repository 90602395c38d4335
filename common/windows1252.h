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

/// UTF-8 text whose every character Windows-1252 can hold: a character it
/// lacks becomes its closest Windows-1252 spelling where there is one (Ł
/// gives L) and "?" otherwise. Bytes that are not UTF-8 and the C1 controls
/// U+0080 to U+009F become "?".
std::string ToRepertoire(std::string_view utf8Text);

/// The platform's closest Windows-1252 spelling of one character, as UTF-8;
/// empty when there is none. Used by ToRepertoire.
std::string Transliterate(char32_t codePoint);

}  // namespace qifimport::cp1252
