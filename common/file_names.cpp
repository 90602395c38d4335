// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_names.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace qifimport::file_names {

namespace {

// The 36 symbols a name digit may be; RandomDigits indexes them with seed % 36 and AreNameDigits
// accepts nothing else.
constexpr char kNameAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr auto kStaleAfter = std::chrono::hours(24);

}  // namespace

std::string RandomDigits() {
    // Shared by all threads; its step added to the seed keeps two calls in the same clock tick
    // from giving equal seeds.
    static std::atomic<unsigned> counter{0};
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= (static_cast<std::uint64_t>(device()) << 32U) ^ device();
    } catch (...) {
        // The clock and the counter still make the name unique enough.
    }
    seed += counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL;
    std::string digits;
    for (std::size_t i = 0; i < kNameDigits; ++i) {
        // Takes the seed's base-36 digits lowest first: a seed of 40 gives '4', then 1 gives '1',
        // then '0' eight times, so "4100000000".
        digits += kNameAlphabet[seed % 36];
        seed /= 36;
    }
    return digits;
}

bool AreNameDigits(std::string_view text) {
    return text.size() == kNameDigits && text.find_first_not_of(kNameAlphabet) == std::string::npos;
}

void RemoveStale(const std::filesystem::path& folder,
                 const std::function<bool(const std::filesystem::path&)>& ours, FileOps& ops) {
    std::vector<std::filesystem::path> entries;
    // An error code converts to true: a folder that cannot be listed ends the sweep with nothing
    // removed.
    if (ops.ListFolder(folder, entries)) {
        return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    for (const auto& path : entries) {
        if (!ours(path)) {
            continue;
        }
        FileStatus status;
        // StatusAt does not follow links, so a link with a fitting name is never counted as a
        // regular file.
        if (!ops.StatusAt(path, status) && status.regular && status.owner == CurrentUserId() &&
            now - status.modified > std::chrono::seconds(kStaleAfter).count()) {
            ops.Remove(path);
        }
    }
}

}  // namespace qifimport::file_names
