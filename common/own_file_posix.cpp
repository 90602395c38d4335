/*
 * Reads a file on POSIX only when it is a regular file owned by the effective user or by root that
 * neither its group nor others may write, and refuses a symbolic link at the name. The descriptor
 * is opened without following links and without blocking. Every check is made with fstat on that
 * open descriptor, and only then are the bytes read, in 64 KiB pieces, until end of file.
 * Descriptor closes the file on every return.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/own_file.h"

namespace qifimport {

namespace {

std::string SystemReason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Closes the descriptor however the reading ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

OwnFileRead ReadOwnFile(const std::filesystem::path& path) {
    OwnFileRead result;
    using Status = OwnFileRead::Status;
    // O_NONBLOCK: a pipe planted at the name must not make the open wait.
    const Descriptor file{
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    // errno is copied at once, before any other call can overwrite it.
    if (file.fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            result.status = Status::Missing;
        } else if (error == ELOOP) {
            result.status = Status::Refused;
            result.reason = "it is a symbolic link";
        } else {
            result.status = Status::Failed;
            result.reason = SystemReason(error);
        }
        return result;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        result.status = Status::Failed;
        result.reason = SystemReason(errno);
        return result;
    }
    // Set before the checks, so each refusal below only has to add its reason.
    result.status = Status::Refused;
    if (!S_ISREG(info.st_mode)) {
        result.reason = "it is not a regular file";
        return result;
    }
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        result.reason = "it belongs to another user";
        return result;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        result.reason = "other users may change it";
        return result;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            // A read interrupted by a signal is simply tried again.
            if (errno == EINTR) {
                continue;
            }
            result.status = Status::Failed;
            result.reason = SystemReason(errno);
            return result;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.status = Status::Read;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace qifimport
