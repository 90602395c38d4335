// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_io.h"

#include <algorithm>

#include <cerrno>

#include "common/file_names.h"
#include "common/utf8.h"

namespace qifimport {

namespace {

using file_names::AreNameDigits;
using file_names::kNameDigits;
using file_names::RandomDigits;

// A temporary name for a new file that is to become `target`.
std::filesystem::path TemporaryName(const std::filesystem::path& target) {
    auto name = target.filename();
    name += "." + RandomDigits() + std::string(NewFile::kTemporarySuffix);
    return FolderOf(target) / name;
}

// True for a name TemporaryName gives for `target`.
bool IsTemporaryNameOf(const std::filesystem::path& candidate,
                       const std::filesystem::path& target) {
    const std::string name = utf8::FromPath(candidate.filename());
    const std::string stem = utf8::FromPath(target.filename()) + ".";
    const std::string_view suffix = NewFile::kTemporarySuffix;
    if (name.size() != stem.size() + kNameDigits + suffix.size() ||
        name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    return AreNameDigits(std::string_view(name).substr(stem.size(), kNameDigits));
}

// Temporary files of earlier runs for `target` that a crash left where
// files cannot be created unnamed.
void RemoveStaleTemporaries(const std::filesystem::path& target, FileOps& ops) {
    file_names::RemoveStale(
        FolderOf(target),
        [&target](const std::filesystem::path& path) { return IsTemporaryNameOf(path, target); },
        ops);
}

// True for the errors of a link that the system cannot make at all, as
// opposed to one the folder refuses: Linux names an unnamed file through
// /proc, which a container or a chroot may lack or hide, and some file
// systems have no links.
bool CannotLink(const std::error_code& e) {
    return e == std::errc::no_such_file_or_directory || e == std::errc::permission_denied ||
           e == std::errc::operation_not_permitted || e == std::errc::not_a_directory ||
           e == std::errc::operation_not_supported;
}

}  // namespace

std::string FileError::Reason() const {
    return code ? code.message() : std::string();
}

const std::error_category& FileConflictCategory() {
    class Category final : public std::error_category {
      public:
        const char* name() const noexcept override { return "qifimport file conflict"; }
        std::string message(int value) const override {
            switch (static_cast<FileConflict>(value)) {
                case FileConflict::Appeared:
                    return "another program created a file of that name meanwhile";
                case FileConflict::Changed:
                    return "another program replaced the file meanwhile";
                case FileConflict::Locked:
                    return "another run of the program is using it";
            }
            return "the file changed meanwhile";
        }
        std::error_condition default_error_condition(int value) const noexcept override {
            if (static_cast<FileConflict>(value) == FileConflict::Appeared) {
                return std::errc::file_exists;
            }
            if (static_cast<FileConflict>(value) == FileConflict::Locked) {
                return std::errc::device_or_resource_busy;
            }
            return {value, *this};
        }
    };
    static const Category category;
    return category;
}

std::error_code make_error_code(FileConflict conflict) {
    return {static_cast<int>(conflict), FileConflictCategory()};
}

FileError ReadToEnd(FileOps::Handle file, const std::filesystem::path& path, std::string& bytes,
                    FileOps& ops) {
    FileStatus status;
    if (!ops.Status(file, status) && status.regular && status.size >= bytes.size()) {
        // One byte more, so that the read which finds the end needs no room
        // beyond it.
        bytes.reserve(status.size + 1);
    }
    // Large pieces: a bank's file is read in a few calls, into the room
    // asked for while there is some, so the bytes are never moved.
    constexpr std::size_t kPiece = 1U << 20U;
    for (;;) {
        const std::size_t had = bytes.size();
        const std::size_t room = bytes.capacity() - had;
        const std::size_t piece = room > 0 ? std::min(kPiece, room) : kPiece;
        bytes.resize(had + piece);
        std::size_t got = 0;
        const auto e = ops.Read(file, bytes.data() + had, piece, got);
        bytes.resize(had + got);
        if (e) {
            return {FileOperation::Read, path, e};
        }
        if (got == 0) {
            return {};
        }
    }
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, FileError* error,
                                         FileOps& ops) {
    FileOps::Handle file{};
    FileError failure;
    std::string bytes;
    if (const auto e = ops.OpenRead(path, true, file)) {
        failure = {FileOperation::Open, path, e};
    } else {
        failure = ReadToEnd(file, path, bytes, ops);
        ops.Close(file);
    }
    if (failure.failed()) {
        if (error != nullptr) {
            *error = std::move(failure);
        }
        return std::nullopt;
    }
    return bytes;
}

FileIdentity IdentityAt(const std::filesystem::path& path, FileOps& ops) {
    FileStatus status;
    if (ops.StatusAt(path, status)) {
        return {};
    }
    return status.identity;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

NewFile::NewFile(const std::filesystem::path& target, int mode, FileOps& ops)
    : ops_(ops), target_(target), mode_(mode) {
    RemoveStaleTemporaries(target, ops_);
    std::error_code ec = ops_.CreateUnnamed(FolderOf(target), mode, file_);
    if (!ec) {
        open_ = true;
        return;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        path_ = TemporaryName(target);
        ec = ops_.CreateNew(path_, mode, file_);
        if (ec != std::errc::file_exists) {
            break;
        }
    }
    if (ec) {
        error_ = {FileOperation::Create, FolderOf(target), ec};
        path_.clear();
        return;
    }
    open_ = true;
    named_ = true;
}

NewFile::~NewFile() {
    Discard();
}

void NewFile::Discard() {
    Close();
    if (!keep_ && named_) {
        ops_.Remove(path_);
        named_ = false;
        path_.clear();
    }
}

bool NewFile::Fail(FileOperation operation, const std::filesystem::path& path,
                   std::error_code code) {
    if (!error_.failed()) {
        error_ = {operation, path, code};
    }
    return false;
}

bool NewFile::Write(std::string_view bytes) {
    if (!open_ || error_.failed()) {
        return false;
    }
    // Small pieces (libxml2 hands over a few kilobytes at a time) are
    // gathered so the system sees large writes.
    constexpr std::size_t kBufferSize = 1U << 20U;
    if (buffer_.size() + bytes.size() > kBufferSize && !FlushBuffer()) {
        return false;
    }
    if (bytes.size() >= kBufferSize) {
        if (const auto e = ops_.Write(file_, bytes)) {
            return Fail(FileOperation::Write, target_, e);
        }
        return true;
    }
    buffer_.append(bytes);
    return true;
}

bool NewFile::FlushBuffer() {
    if (buffer_.empty()) {
        return true;
    }
    const auto e = ops_.Write(file_, buffer_);
    buffer_.clear();
    if (e) {
        return Fail(FileOperation::Write, target_, e);
    }
    return true;
}

void NewFile::Close() {
    if (open_) {
        open_ = false;
        // A close can fail too (a delayed write error): then nothing was written.
        if (const auto e = ops_.Close(file_)) {
            Fail(FileOperation::Close, target_, e);
        }
    }
}

// Everything written reaches the disk; the file stays open for its name.
bool NewFile::Finish() {
    if (!open_ || error_.failed() || !FlushBuffer()) {
        return false;
    }
    if (const auto e = ops_.Flush(file_)) {
        return Fail(FileOperation::Flush, target_, e);
    }
    return true;
}

bool NewFile::GiveName() {
    if (named_) {
        return true;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        path_ = TemporaryName(target_);
        const auto e = ops_.Link(file_, path_);
        if (!e) {
            named_ = true;
            return true;
        }
        if (CannotLink(e)) {
            path_.clear();
            return NameByCopy();
        }
        if (e != std::errc::file_exists) {
            path_.clear();
            return Fail(FileOperation::Create, FolderOf(target_), e);
        }
    }
    path_.clear();
    return Fail(FileOperation::Create, FolderOf(target_),
                std::make_error_code(std::errc::file_exists));
}

bool NewFile::NameByCopy() {
    FileOps::Handle copy{};
    std::error_code e;
    for (int attempt = 0; attempt < 16; ++attempt) {
        path_ = TemporaryName(target_);
        e = ops_.CreateNew(path_, mode_, copy);
        if (e != std::errc::file_exists) {
            break;
        }
    }
    if (e) {
        path_.clear();
        return Fail(FileOperation::Create, FolderOf(target_), e);
    }
    const FileOps::Handle unnamed = file_;
    file_ = copy;
    named_ = true;  // from here on a failure removes the copy
    std::string piece(1U << 20U, '\0');
    e = ops_.Rewind(unnamed);
    for (std::size_t got = piece.size(); !e && got > 0;) {
        e = ops_.Read(unnamed, piece.data(), piece.size(), got);
        if (!e && got > 0) {
            e = ops_.Write(file_, std::string_view(piece.data(), got));
        }
    }
    if (!e) {
        e = ops_.Flush(file_);
    }
    ops_.Close(unnamed);
    return e ? Fail(FileOperation::Write, target_, e) : true;
}

// Puts the finished file at the target as the overwrite rule allows.
bool NewFile::PlaceAt(const std::filesystem::path& target, const Overwrite& overwrite) {
    FileStatus old;
    const bool exists = !ops_.StatusAt(target, old);
    Overwrite::Kind kind = overwrite.kind;
    if (kind == Overwrite::Kind::TheFile) {
        if (!exists) {
            kind = Overwrite::Kind::Nothing;  // it went; nothing may come in its place
        } else if (old.identity != overwrite.file) {
            return Fail(FileOperation::Replace, target, make_error_code(FileConflict::Changed));
        }
    }
    // A file that may replace another gets a temporary name first, for the
    // rename over it.
    if (kind != Overwrite::Kind::Nothing && !GiveName()) {
        return false;
    }
    if (kind != Overwrite::Kind::Nothing && exists && old.regular) {
        // A replaced statement keeps who may read it.
        ops_.CopyAccess(file_, old);
    }
    FileStatus placed;
    if (!ops_.Status(file_, placed)) {
        identity_ = placed.identity;
    }
    if (named_) {
        // A named file is closed first: a close that fails (a delayed write
        // error) then still keeps it from the target.
        Close();
        if (error_.failed()) {
            return false;
        }
    }
    std::error_code e;
    if (kind == Overwrite::Kind::Nothing) {
        e = named_ ? ops_.MoveNew(path_, target) : ops_.Link(file_, target);
        if (!named_ && CannotLink(e)) {
            e = NameByCopy() ? MoveCopy(target) : error_.code;
        }
        if (e == std::errc::file_exists) {
            e = make_error_code(FileConflict::Appeared);
        }
    } else {
        e = ops_.Replace(path_, target);
    }
    if (e) {
        return Fail(FileOperation::Replace, target, e);
    }
    named_ = false;  // the temporary name, if any, is gone with the rename
    path_.clear();
    return true;
}

// Puts the named copy of an unnamed file at the target, which must be free.
std::error_code NewFile::MoveCopy(const std::filesystem::path& target) {
    FileStatus placed;
    if (!ops_.Status(file_, placed)) {
        identity_ = placed.identity;
    }
    Close();
    return error_.failed() ? error_.code : ops_.MoveNew(path_, target);
}

FileError NewFile::Replace(const std::filesystem::path& target, const Overwrite& overwrite) {
    if (Finish() && PlaceAt(target, overwrite)) {
        keep_ = true;
        // An unnamed file was linked while open; what it holds reached the
        // disk with the flush, so a close that complains now changes nothing.
        if (open_) {
            open_ = false;
            ops_.Close(file_);
        }
        // The new name must survive a power cut as the content does. The
        // file is in its place by now whatever the folder says: a failure
        // here cannot be undone and is no reason to report the write failed.
        ops_.SyncFolder(FolderOf(target));
        return error_;
    }
    return Abandon();
}

FileError NewFile::Keep() {
    if (Finish() && GiveName()) {
        Close();
        if (!error_.failed()) {
            keep_ = true;
        }
        return error_;
    }
    return Abandon();
}

FileError NewFile::Abandon() {
    // Nothing of a failed file stays behind, not even until this object goes.
    Discard();
    if (!error_.failed()) {
        Fail(FileOperation::Write, target_, std::make_error_code(std::errc::io_error));
    }
    return error_;
}

FileError WriteNewFile(const std::filesystem::path& target,
                       std::initializer_list<std::string_view> parts,
                       std::filesystem::path& created, int mode, FileOps& ops) {
    NewFile file(target, mode, ops);
    for (const auto part : parts) {
        file.Write(part);
    }
    const FileError error = file.Keep();
    if (!error.failed()) {
        created = file.path();
    }
    return error;
}

FileError WriteFileWhole(const std::filesystem::path& target,
                         std::initializer_list<std::string_view> parts, int mode, FileOps& ops,
                         const Overwrite& overwrite) {
    NewFile file(target, mode, ops);
    for (const auto part : parts) {
        file.Write(part);
    }
    FileError error = file.Replace(target, overwrite);
    if (error.failed()) {
        // The user knows the file by the target's name, not the new file's.
        error.path = target;
    }
    return error;
}

}  // namespace qifimport
