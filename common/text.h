// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qifimport {

/// The reason given wherever memory ran out, in a sentence for the user
/// ("... could not be written: there is not enough memory").
inline constexpr const char* kNotEnoughMemory = "there is not enough memory";

/// The text without the blanks around it: spaces, tabs, line breaks, and
/// the no-break, thin and narrow no-break spaces (U+00A0, U+2009, U+202F)
/// that exporters write. The one rule by which every field of a file and
/// every path or name typed into a window is trimmed: nobody can see them.
std::string_view TrimBlanks(std::string_view text);

/// The length of the blank that starts at `pos` (see TrimBlanks), 0 when
/// none does.
std::size_t BlankAtSlowly(std::string_view text, std::size_t pos);
inline std::size_t BlankAt(std::string_view text, std::size_t pos) {
    // Nearly every byte of a file is printable ASCII and no blank: say so at
    // once, inline, as every field's trimming asks for each of its bytes.
    if (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c > ' ' && c < 0x80) {
            return 0;
        }
    }
    return BlankAtSlowly(text, pos);
}

/// The text in the form in which texts that read the same compare equal:
/// trimmed (see TrimBlanks), each run of blanks inside one plain space,
/// composed and case-folded ("Caf\u00E9  SHOP" and "caf\u00E9 shop" alike).
/// Text that is not UTF-8 is folded in its ASCII letters only.
std::string ComparableText(std::string_view text);

/// Text from a file made fit to show to the user: at most `limit`
/// characters, control characters and bytes that are not UTF-8 written as
/// escapes (\t, \x1B), as are blanks other than the plain one (\u00A0),
/// and "..." where it was cut.
std::string PrintableExcerpt(std::string_view text, std::size_t limit = 80);

}  // namespace qifimport
