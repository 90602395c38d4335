// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names the file seam gives the files it makes beside another (a new
// file's temporary name, a hand-off name), and the clean-up of those that
// earlier runs left.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/file_io.h"

namespace qifimport::file_names {

/// How many digits or small letters a name carries.
inline constexpr std::size_t kNameDigits = 10;

/// Digits and small letters nobody else is likely to pick: the folder may
/// be shared with other programs and runs, and the names are made where one
/// that exists is refused, so a clash only costs a retry.
std::string RandomDigits();
/// True for text RandomDigits could have given.
bool AreNameDigits(std::string_view text);

/// Removes the files of the folder that `ours` says this program made, once
/// a day old: only regular files of the current user, so a run going on
/// beside this one keeps its own and nobody else's file goes. A folder that
/// cannot be listed keeps everything.
void RemoveStale(const std::filesystem::path& folder,
                 const std::function<bool(const std::filesystem::path&)>& ours, FileOps& ops);

}  // namespace qifimport::file_names
