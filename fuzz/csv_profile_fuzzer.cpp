// SPDX-License-Identifier: GPL-3.0-or-later
// Profile file text: any text is read or refused with a reason, and a
// profile that reads writes a text that reads as the same profile.
#include <cstdlib>
#include <string_view>

#include "csv/csv_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qifimport;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CsvProfileParse parse = ParseProfile(text);
    if (parse.profile.has_value() != (parse.error == CsvProfileError::None)) {
        std::abort();
    }
    if (parse.profile) {
        const CsvProfileParse again = ParseProfile(ProfileText(*parse.profile));
        if (!again.profile || !(*again.profile == *parse.profile)) {
            std::abort();
        }
        ProfileFileName(parse.profile->name);
    }
    return 0;
}
