#include "common/own_file.h"

#include <new>

namespace qifimport {

namespace {

constexpr unsigned kWritableByOthers = 0022;

OwnFileRead Result(OwnFileRead::Status status, std::string reason) {
    OwnFileRead result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

// Why a file that was opened is not read; empty when it may be.
std::string Refusal(const FileStatus& status) {
    if (!status.regular) {
        return "it is not a regular file";
    }
    if (status.owner != CurrentUserId() && status.owner != 0) {
        return "it belongs to another user";
    }
    if ((status.mode & kWritableByOthers) != 0) {
        return "other users may change it";
    }
    return {};
}

}  // namespace

OwnFileRead ReadOwnFile(const std::filesystem::path& path, std::uint64_t limit, FileOps& ops) {
    using Status = OwnFileRead::Status;
    FileOps::Handle file{};
    if (const auto e = ops.OpenRead(path, false, file)) {
        if (IsMissing(e)) {
            return Result(Status::Missing, {});
        }
        if (e == std::errc::too_many_symbolic_link_levels) {
            return Result(Status::Refused, "it is a symbolic link");
        }
        return Result(Status::Failed, e.message());
    }
    OwnFileRead result;
    FileStatus status;
    if (const auto e = ops.Status(file, status)) {
        result = Result(Status::Failed, e.message());
    } else if (std::string why = Refusal(status); !why.empty()) {
        result = Result(Status::Refused, std::move(why));
        result.owner = status.owner;
    } else if (status.size > limit) {
        result =
            Result(Status::TooLarge, "it is larger than " + std::to_string(limit >> 20U) + " MiB");
    } else {
        try {
            const FileError error = ReadToEnd(file, path, result.bytes, ops);
            if (error.failed()) {
                result = Result(Status::Failed, error.Reason());
            } else if (result.bytes.size() > limit) {
                // It grew while it was read.
                result = Result(Status::TooLarge,
                                "it is larger than " + std::to_string(limit >> 20U) + " MiB");
            } else {
                result.status = Status::Read;
            }
        } catch (const std::bad_alloc&) {
            result = Result(Status::Failed, "there is not enough memory to read it");
            result.outOfMemory = true;
        }
    }
    ops.Close(file);
    return result;
}

}  // namespace qifimport
