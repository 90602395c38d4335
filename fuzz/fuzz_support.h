// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace qifimport::fuzz {

/// A folder of this fuzzing process's own, made once.
const std::filesystem::path& WorkFolder();

/// Writes the input bytes to a file in the work folder and returns its path.
std::filesystem::path WriteInput(const char* name, const std::uint8_t* data, std::size_t size);

}  // namespace qifimport::fuzz
