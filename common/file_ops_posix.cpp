/*
 * Carries out, on a generic POSIX system, the file operations used to write a file under a new
 * name: creating it only where no name exists, writing every byte, syncing, closing, renaming it
 * over a target and unlinking. Each failure comes back as errno in the generic category.
 * SystemFileOps hands out one instance, built on the first call.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "common/file_io.h"

namespace qifimport {

namespace {

// Must run straight after the failing call, before anything else can change errno.
std::error_code LastError() {
    return {errno, std::generic_category()};
}

int Descriptor(FileOps::Handle file) {
    return static_cast<int>(file);
}

class PosixFileOps final : public FileOps {
  public:
    std::error_code CreateNew(const std::filesystem::path& path, int mode, Handle& file) override {
        // O_EXCL also refuses a link at the name, whatever it points to.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              static_cast<mode_t>(mode));
        if (fd < 0) {
            return LastError();
        }
        file = fd;
        return {};
    }

    std::error_code Write(Handle file, std::string_view bytes) override {
        while (!bytes.empty()) {
            // write may take fewer bytes than offered; the rest is sent again until none is left,
            // and an interrupted call is retried.
            const ssize_t n = ::write(Descriptor(file), bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return LastError();
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }

    std::error_code Flush(Handle file) override {
        // EINVAL and ENOTSUP mean the file cannot be synced at all, so they count as success.
        if (::fsync(Descriptor(file)) != 0 && errno != EINVAL && errno != ENOTSUP) {
            return LastError();
        }
        return {};
    }

    std::error_code Close(Handle file) override {
        // Linux releases the descriptor even when close reports an error, so
        // it is never retried.
        if (::close(Descriptor(file)) != 0 && errno != EINTR) {
            return LastError();
        }
        return {};
    }

    std::error_code Replace(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            return LastError();
        }
        return {};
    }

    std::error_code Remove(const std::filesystem::path& path) override {
        if (::unlink(path.c_str()) != 0) {
            return LastError();
        }
        return {};
    }
};

}  // namespace

FileOps& SystemFileOps() {
    static PosixFileOps ops;
    return ops;
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace qifimport
