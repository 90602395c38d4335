// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/own_file.h"

#include <new>

namespace qifimport {

namespace {

// The group-write and other-write bits of a POSIX mode (octal 020 and 002); either one set makes
// Refusal answer OthersMayChange.
constexpr unsigned kWritableByOthers = 0022;

using Why = OwnFileRead::Why;

// Builds a result with no bytes and owner 0; a refusal sets the owner afterwards.
OwnFileRead Result(OwnFileRead::Status status, Why why, std::string reason) {
    OwnFileRead result;
    result.status = status;
    result.why = why;
    result.reason = std::move(reason);
    return result;
}

// Why a file that was opened is not read; Why::None when it may be.
Why Refusal(const FileStatus& status) {
    if (!status.regular) {
        return Why::NotRegular;
    }
    // Owner 0 is the administrator, whose files are taken like the user's own; any third owner is
    // refused.
    if (status.owner != CurrentUserId() && status.owner != 0) {
        return Why::AnotherUser;
    }
    if ((status.mode & kWritableByOthers) != 0) {
        return Why::OthersMayChange;
    }
    return Why::None;
}

std::string RefusalWords(Why why) {
    switch (why) {
        case Why::NotRegular:
            return "it is not a regular file";
        case Why::AnotherUser:
            return "it belongs to another user";
        case Why::OthersMayChange:
            return "other users may change it";
        default:
            return {};
    }
}

// Shifting by 20 gives whole MiB, rounded down: a limit of 5,000,000 bytes reads "larger than 4
// MiB".
std::string TooLargeWords(std::uint64_t limit) {
    return "it is larger than " + std::to_string(limit >> 20U) + " MiB";
}

}  // namespace

OwnFileRead ReadOwnFile(const std::filesystem::path& path, std::uint64_t limit, FileOps& ops) {
    using Status = OwnFileRead::Status;
    FileOps::Handle file{};
    if (const auto e = ops.OpenRead(path, false, file)) {
        if (IsMissing(e)) {
            return Result(Status::Missing, Why::None, {});
        }
        // A link at the name makes the open fail with this error instead of being followed, and it
        // is reported as a refusal, not a failure.
        if (e == std::errc::too_many_symbolic_link_levels) {
            return Result(Status::Refused, Why::SymbolicLink, "it is a symbolic link");
        }
        return Result(Status::Failed, Why::ReadError, e.message());
    }
    OwnFileRead result;
    FileStatus status;
    // The status, the refusal checks and the size check all look at the handle already open, never
    // at the path again.
    if (const auto e = ops.Status(file, status)) {
        result = Result(Status::Failed, Why::ReadError, e.message());
    } else if (const Why why = Refusal(status); why != Why::None) {
        result = Result(Status::Refused, why, RefusalWords(why));
        result.owner = status.owner;
    } else if (status.size > limit) {
        result = Result(Status::TooLarge, Why::TooLarge, TooLargeWords(limit));
    } else {
        try {
            const FileError error = ReadToEnd(file, path, result.bytes, ops);
            if (error.failed()) {
                result = Result(Status::Failed, Why::ReadError, error.Reason());
            } else if (result.bytes.size() > limit) {
                // It grew while it was read.
                result = Result(Status::TooLarge, Why::TooLarge, TooLargeWords(limit));
            } else {
                result.status = Status::Read;
            }
        } catch (const std::bad_alloc&) {
            result =
                Result(Status::Failed, Why::OutOfMemory, "there is not enough memory to read it");
        }
    }
    // Each branch above assigns to result instead of returning, so every one of them reaches this
    // close.
    ops.Close(file);
    return result;
}

}  // namespace qifimport
