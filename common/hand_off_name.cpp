// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/hand_off_name.h"

#include <string>
#include <string_view>

#include "common/file_names.h"
#include "common/utf8.h"

namespace qifimport {

namespace {

using file_names::AreNameDigits;
using file_names::kNameDigits;
using file_names::RandomDigits;

constexpr std::string_view kHandOffMarker = ".handed-off-";

// A copy of the file at `file` under a hand-off name, from the bytes of the
// open file once it is known to be `written`.
HandOffFile CopyUnderHandOffName(const std::filesystem::path& file, FileIdentity written,
                                 FileOps& ops) {
    FileOps::Handle handle{};
    if (ops.OpenRead(file, false, handle)) {
        return {};
    }
    FileStatus status;
    const bool known = !ops.Status(handle, status);
    const bool ours = known && status.identity == written;
    std::string bytes;
    const bool read = ours && !ReadToEnd(handle, file, bytes, ops).failed();
    ops.Close(handle);
    if (known && !ours) {
        return {HandOffFile::Kind::Replaced, {}};
    }
    if (!read) {
        return {};
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto name = HandOffName(file);
        const FileError error =
            WriteFileWhole(name, {bytes}, kPrivateFileMode, ops, Overwrite::None());
        if (!error.failed()) {
            return {HandOffFile::Kind::Copy, name};
        }
        if (error.code != std::errc::file_exists) {
            break;
        }
    }
    return {};
}

}  // namespace

std::filesystem::path HandOffName(const std::filesystem::path& file) {
    const auto extension = file.extension();
    auto name = file.filename();
    if (!extension.empty()) {
        name = file.stem();
    }
    name += std::string(kHandOffMarker) + RandomDigits();
    name += extension;
    return FolderOf(file) / name;
}

bool IsHandOffName(const std::filesystem::path& candidate) {
    const std::string name = utf8::FromPath(candidate.filename());
    std::string_view rest = name;
    // The extension, where the name has one beyond the marker's own dot.
    const auto dot = rest.rfind('.');
    if (dot != std::string_view::npos && rest.substr(dot).rfind(kHandOffMarker, 0) != 0) {
        if (dot + 1 == rest.size()) {
            return false;
        }
        rest = rest.substr(0, dot);
    }
    if (rest.size() <= kHandOffMarker.size() + kNameDigits) {
        return false;  // no stem before the marker
    }
    const auto marker = rest.size() - kNameDigits - kHandOffMarker.size();
    return rest.substr(marker, kHandOffMarker.size()) == kHandOffMarker &&
           AreNameDigits(rest.substr(rest.size() - kNameDigits));
}

HandOffFile MakeHandOffName(const std::filesystem::path& file, FileIdentity written, FileOps& ops) {
    if (!written.known()) {
        return {};  // nothing to tell this run's file by
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto name = HandOffName(file);
        const auto e = ops.HardLink(file, name);
        if (!e) {
            if (IdentityAt(name, ops) == written) {
                return {HandOffFile::Kind::Link, name};
            }
            // Another run replaced the file before the link was made: the
            // link names that run's statement.
            ops.Remove(name);
            return {HandOffFile::Kind::Replaced, {}};
        }
        if (e != std::errc::file_exists) {
            break;
        }
    }
    // A file system without links, or one that refuses them here.
    return CopyUnderHandOffName(file, written, ops);
}

void RemoveStaleHandOffNames(const std::filesystem::path& folder, FileOps& ops) {
    file_names::RemoveStale(
        folder, [](const std::filesystem::path& path) { return IsHandOffName(path); }, ops);
}

}  // namespace qifimport
