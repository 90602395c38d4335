// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <system_error>
#include <utility>

#include "common/utf8.h"
#include "csv/csv_profile.h"

namespace qifimport {
namespace {

// The stem is cut to this many characters before ".ini" is added.
constexpr std::size_t kLongestFileStem = 64;
constexpr std::string_view kExtension = ".ini";

// Only ASCII counts: each byte of a multibyte UTF-8 character falls outside these ranges and acts
// as a separator, so "Café Konto" gives "caf-konto.ini".
bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// A run of other characters becomes one "-" only between kept characters. gap is set only once
// stem holds a character, and the next kept character spends it, so "  ING / Girokonto!" gives
// "ing-girokonto.ini", with no dash at either end.
std::string ProfileFileName(std::string_view profileName) {
    std::string stem;
    bool gap = false;
    for (const char c : profileName) {
        if (!IsAsciiLetterOrDigit(c)) {
            gap = !stem.empty();
            continue;
        }
        if (gap) {
            stem += '-';
            gap = false;
        }
        stem += Lower(c);
    }
    if (stem.size() > kLongestFileStem) {
        // A cut can land just after a separator, and dropping trailing dashes stops the stem from
        // ending with one. The stem cannot become empty here, because it always starts with a
        // letter or digit.
        stem.resize(kLongestFileStem);
        while (stem.ends_with('-')) {
            stem.pop_back();
        }
    }
    // An empty result is what Save reports as NoName.
    return stem.empty() ? std::string() : stem + std::string(kExtension);
}

CsvProfileStore::CsvProfileStore(std::filesystem::path folder, FileOps* ops)
    : folder_(std::move(folder)), ops_(ops != nullptr ? ops : &SystemFileOps()) {}

CsvProfilesLoaded CsvProfileStore::Load() const {
    CsvProfilesLoaded loaded;
    std::vector<std::filesystem::path> entries;
    // A missing folder returns an empty result with no error. Any other listing error is recorded
    // in folder, and no file is read.
    if (const std::error_code ec = ops_->ListFolder(folder_, entries); ec) {
        if (!IsMissing(ec)) {
            loaded.folder = {FileOperation::Open, folder_, ec};
        }
        return loaded;
    }
    // Sorting by path gives the file-name order the profiles come back in.
    std::sort(entries.begin(), entries.end());
    for (const std::filesystem::path& entry : entries) {
        // The extension must equal ".ini" exactly, so "Bank.INI" is passed over.
        if (utf8::FromPath(entry.extension()) != kExtension) {
            continue;
        }
        FileError error;
        // A file that cannot be read or parsed goes into unread with only its explaining field
        // set, and loading goes on.
        const auto bytes = ReadWholeFile(entry, &error, *ops_);
        if (!bytes) {
            loaded.unread.push_back({entry, error, {}});
            continue;
        }
        CsvProfileParse parse = ParseProfile(*bytes);
        if (!parse.profile) {
            loaded.unread.push_back({entry, {}, std::move(parse)});
            continue;
        }
        loaded.profiles.push_back(std::move(*parse.profile));
    }
    return loaded;
}

CsvProfileSaved CsvProfileStore::Save(const CsvProfile& profile) const {
    CsvProfileSaved saved;
    // Names that differ only in case or punctuation share one file, "ING Girokonto" and
    // "ing-girokonto" alike; the name check below tells them apart.
    const std::string name = ProfileFileName(profile.name);
    if (name.empty()) {
        saved.status = CsvSaveStatus::NoName;
        return saved;
    }
    saved.file = folder_ / utf8::ToPath(name);
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) {
        saved.status = CsvSaveStatus::Failed;
        saved.error = {FileOperation::Create, folder_, ec};
        return saved;
    }
    // Only a file that holds this very profile's name is replaced, and only
    // that file: one that takes its place meanwhile is kept.
    Overwrite overwrite = Overwrite::None();
    FileStatus status;
    // When StatusAt reports no error, a file is already there. A file that cannot be read or
    // parsed yields an empty CsvProfileParse and counts as another profile's file.
    if (!ops_->StatusAt(saved.file, status)) {
        const auto bytes = ReadWholeFile(saved.file, nullptr, *ops_);
        const CsvProfileParse there = bytes ? ParseProfile(*bytes) : CsvProfileParse{};
        if (!there.profile || there.profile->name != profile.name) {
            saved.status = CsvSaveStatus::NameTaken;
            return saved;
        }
        overwrite = Overwrite::Only(status.identity);
    }
    // Failed carries the write error here; the text is written with kPrivateFileMode.
    saved.error =
        WriteFileWhole(saved.file, {ProfileText(profile)}, kPrivateFileMode, *ops_, overwrite);
    saved.status = saved.error.failed() ? CsvSaveStatus::Failed : CsvSaveStatus::Saved;
    return saved;
}

}  // namespace qifimport
