// SPDX-License-Identifier: GPL-3.0-or-later
// CSV bytes: detection, the guessed profile, and the reader with it and
// with the profile of its own text, both date orders answered. The reader
// must never give transactions it could not have read.
#include <cstdlib>
#include <string>
#include <string_view>

#include "csv/csv_detect.h"
#include "csv/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qifimport;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CsvLayout layout = DetectLayout(bytes);
    CsvProfile profile = GuessProfile(layout);
    profile.name = "fuzz";
    const CsvProfileMatch match = MatchProfile(layout, {profile});
    if (match.kind != CsvProfileMatch::Kind::Exact) {
        std::abort();
    }
    for (const auto answer : {std::optional<CsvDateOrder>(), std::optional(CsvDateOrder::Mdy)}) {
        const CsvRead read = ReadCsv(bytes, profile, answer, 2026);
        if (read.status != CsvRead::Status::Read && !read.statement.transactions.empty()) {
            std::abort();
        }
        for (const StatementTransaction& t : read.statement.transactions) {
            if (t.tx.sDate().size() != 8 || t.amount.units == 0 || t.fitid.empty()) {
                std::abort();
            }
        }
        CsvFaultWords(read);
    }
    // The profile's text reads back as the same profile, within the
    // format's limits (4096 columns, 64 KiB).
    const std::string text = ProfileText(profile);
    if (layout.dataColumns < 4096 && text.size() <= 65536) {
        const CsvProfileParse parse = ParseProfile(text);
        if (!parse.profile || !(*parse.profile == profile)) {
            std::abort();
        }
    }
    LayoutWith(bytes, CsvEncoding::Utf16Be, ';', size % 7, size % 2 == 0);
    return 0;
}
