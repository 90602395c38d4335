// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace qifimport::fuzz {

const std::filesystem::path& WorkFolder() {
    // The lambda runs only on the first call, so later calls return the same folder, and the
    // process id in its name keeps separate fuzzing processes apart.
    static const std::filesystem::path folder = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("qifimport-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

std::filesystem::path WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
    const auto path = WorkFolder() / name;
    // The trunc flag drops the previous input's bytes, so a shorter input never keeps the tail of
    // a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace qifimport::fuzz
