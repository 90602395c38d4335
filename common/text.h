#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qifimport {

/// A path as typed into a window, without the white space (blanks, tabs,
/// line breaks) around it that nobody can see. Every place that takes a
/// path from the user trims it this one way.
std::string TrimPathText(std::string_view text);

/// Text from a file made fit to show to the user: at most `limit`
/// characters, control characters and bytes that are not UTF-8 written as
/// escapes (\t, \x1B), as are blanks other than the plain one (\u00A0),
/// and "..." where it was cut.
std::string PrintableExcerpt(std::string_view text, std::size_t limit = 80);

}  // namespace qifimport
