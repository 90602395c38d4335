// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qifimport::codepages {

/// The 8-bit code pages read by tables of our own (Windows-1252 has its
/// own in common/windows1252.h).
enum class CodePage {
    Windows1250,  ///< Central European
    Windows1257,  ///< Baltic
    Iso8859_15,   ///< Latin-9
};

/// The character a byte stands for; U+FFFD for a byte the code page leaves
/// undefined.
char32_t ToUnicode(CodePage page, unsigned char byte) noexcept;

}  // namespace qifimport::codepages
