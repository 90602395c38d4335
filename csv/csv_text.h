// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qifimport {

/// How the bytes of a bank's CSV file stand for text.
enum class CsvEncoding {
    Utf8,         ///< UTF-8 without a byte order mark
    Utf8Bom,      ///< UTF-8 that starts with the byte order mark EF BB BF
    Utf16Le,      ///< UTF-16, low byte first, with or without a byte order mark
    Utf16Be,      ///< UTF-16, high byte first, with or without a byte order mark
    Windows1252,  ///< Western European code page, the default for 8-bit files
    Windows1250,  ///< Central European code page (Czech, Polish, ...)
    Windows1257,  ///< Baltic code page (Lithuanian, Latvian, Estonian)
    Iso8859_15,   ///< Latin-9: Latin-1 with the euro sign
};

/// The name a profile file gives the encoding: "utf-8", "utf-8-bom",
/// "utf-16le", "utf-16be", "windows-1252", "windows-1250", "windows-1257",
/// "iso-8859-15".
std::string_view EncodingName(CsvEncoding encoding);
/// The encoding of such a name, case-insensitively; nullopt for any other.
std::optional<CsvEncoding> EncodingNamed(std::string_view name);

/// The encoding the bytes most likely have: a byte order mark decides
/// (UTF-8, UTF-16 LE or BE); without one, UTF-16 is told by its NUL bytes
/// (most bytes at odd offsets NUL and few at even ones, or the other way
/// round, among the first 4 KiB); then text that is valid UTF-8 is UTF-8,
/// and anything else Windows-1252.
CsvEncoding GuessEncoding(std::string_view bytes);

/// The bytes as UTF-8 text: a byte order mark at the start goes, NUL
/// characters are dropped, and bytes that do not decode (invalid UTF-8, an
/// odd last byte or an unpaired surrogate of UTF-16, a byte the code page
/// leaves undefined) become U+FFFD. The code pages are decoded by tables of
/// our own, so every system gives the same text.
std::string DecodeToUtf8(std::string_view bytes, CsvEncoding encoding);

}  // namespace qifimport
