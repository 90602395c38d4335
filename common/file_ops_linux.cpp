// SPDX-License-Identifier: GPL-3.0-or-later
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"

namespace qifimport {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

int Descriptor(FileOps::Handle file) {
    return static_cast<int>(file);
}

FileStatus FromStat(const struct stat& info) {
    FileStatus status;
    status.identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
    status.regular = S_ISREG(info.st_mode);
    status.directory = S_ISDIR(info.st_mode);
    status.modified = static_cast<std::int64_t>(info.st_mtime);
    status.mode = static_cast<unsigned>(info.st_mode & 07777);
    status.owner = static_cast<std::uint32_t>(info.st_uid);
    status.group = static_cast<std::uint32_t>(info.st_gid);
    status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return status;
}

std::error_code SystemSync(FileOps::Handle file) {
    if (::fsync(Descriptor(file)) != 0) {
        return LastError();
    }
    return {};
}

SyncCall syncCall = SystemSync;

// File systems that cannot sync (a pipe, some network mounts) say so; what
// was written is then as safe as they make it.
bool SyncFailed(const std::error_code& e) {
    return e && e != std::errc::invalid_argument && e != std::errc::not_supported;
}

// The name under which a process may reach one of its open files.
std::string DescriptorPath(FileOps::Handle file) {
    return "/proc/self/fd/" + std::to_string(Descriptor(file));
}

class LinuxFileOps final : public FileOps {
  public:
    std::error_code OpenRead(const std::filesystem::path& path, bool followLinks,
                             Handle& file) override {
        // Without following links the file may lie in a folder others write
        // to: a link or a pipe planted at the name must neither be followed
        // nor make the open wait.
        const int flags =
            O_RDONLY | O_CLOEXEC | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW | O_NONBLOCK);
        const int fd = ::open(path.c_str(), flags);
        if (fd < 0) {
            return LastError();
        }
        file = fd;
        return {};
    }

    std::error_code Read(Handle file, char* buffer, std::size_t size, std::size_t& got) override {
        for (;;) {
            const ssize_t n = ::read(Descriptor(file), buffer, size);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return {};
            }
            if (errno != EINTR) {
                got = 0;
                return LastError();
            }
        }
    }

    std::error_code Rewind(Handle file) override {
        if (::lseek(Descriptor(file), 0, SEEK_SET) < 0) {
            return LastError();
        }
        return {};
    }

    std::error_code Status(Handle file, FileStatus& status) override {
        struct stat info {};
        if (::fstat(Descriptor(file), &info) != 0) {
            return LastError();
        }
        status = FromStat(info);
        return {};
    }

    std::error_code TargetStatusAt(const std::filesystem::path& path, FileStatus& status) override {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return LastError();
        }
        status = FromStat(info);
        return {};
    }

    std::error_code ListFolder(const std::filesystem::path& folder,
                               std::vector<std::filesystem::path>& entries) override {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            return LastError();
        }
        entries.clear();
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                entries.push_back(folder / entry->d_name);
            }
        }
        const std::error_code e = errno != 0 ? LastError() : std::error_code();
        ::closedir(dir);
        return e;
    }

    std::error_code StatusAt(const std::filesystem::path& path, FileStatus& status) override {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            return LastError();
        }
        status = FromStat(info);
        return {};
    }

    std::error_code CreateUnnamed(const std::filesystem::path& folder, int mode,
                                  Handle& file) override {
#ifdef O_TMPFILE
        const int fd =
            ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0) {
            return LastError();
        }
        file = fd;
        return {};
#else
        (void)folder;
        (void)mode;
        (void)file;
        return std::make_error_code(std::errc::operation_not_supported);
#endif
    }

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
        const std::error_code e = syncCall(file);
        return SyncFailed(e) ? e : std::error_code();
    }

    std::error_code CopyAccess(Handle file, const FileStatus& from) override {
        // The owner first: changing it may clear the set-id bits again.
        struct stat info {};
        if (::fstat(Descriptor(file), &info) == 0 &&
            (info.st_uid != from.owner || info.st_gid != from.group)) {
            // Only the administrator may give a file away; anyone may keep
            // the group when they belong to it. Failing that, the file stays
            // the user's own, which is no less private.
            if (::fchown(Descriptor(file), static_cast<uid_t>(from.owner),
                         static_cast<gid_t>(from.group)) != 0) {
                (void)::fchown(Descriptor(file), static_cast<uid_t>(-1),
                               static_cast<gid_t>(from.group));
            }
        }
        if (::fchmod(Descriptor(file), static_cast<mode_t>(from.mode & 0777)) != 0) {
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

    std::error_code Link(Handle file, const std::filesystem::path& path) override {
        // Through /proc, an unprivileged process may name its unnamed file;
        // linkat fails when the name exists, so nothing is ever replaced.
        if (::linkat(AT_FDCWD, DescriptorPath(file).c_str(), AT_FDCWD, path.c_str(),
                     AT_SYMLINK_FOLLOW) != 0) {
            return LastError();
        }
        return {};
    }

    std::error_code HardLink(const std::filesystem::path& existing,
                             const std::filesystem::path& link) override {
        // Without AT_SYMLINK_FOLLOW a symbolic link at `existing` is linked
        // itself, never the file it points to.
        if (::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, link.c_str(), 0) != 0) {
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

    std::error_code MoveNew(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
#if defined(SYS_renameat2)
        constexpr unsigned kNoReplace = 1U;  // RENAME_NOREPLACE
        if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) ==
            0) {
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return LastError();
        }
#endif
        // A file system without the exclusive rename: a new link fails when
        // the name exists just the same, then the old name goes.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return {};
        }
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
            return LastError();
        }
        // Nor links (a FAT memory stick): the name is checked just before
        // the rename, which is as near as such a file system comes.
        struct stat info {};
        if (::lstat(to.c_str(), &info) == 0) {
            return std::make_error_code(std::errc::file_exists);
        }
        return Replace(from, to);
    }

    std::error_code SyncFolder(const std::filesystem::path& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return LastError();
        }
        const std::error_code e = syncCall(fd);
        ::close(fd);
        return SyncFailed(e) ? e : std::error_code();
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
    static LinuxFileOps ops;
    return ops;
}

SyncCall ReplaceSyncCall(SyncCall call) {
    const SyncCall before = syncCall;
    syncCall = call != nullptr ? call : SystemSync;
    return before;
}

std::string UserName(std::uint32_t user) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(static_cast<uid_t>(user), &entry, buffer, sizeof buffer, &found) == 0 &&
        found != nullptr && found->pw_name != nullptr) {
        return found->pw_name;
    }
    return std::to_string(user);
}

bool IsMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory;
}

std::uint32_t CurrentUserId() {
    return static_cast<std::uint32_t>(::geteuid());
}

void IgnoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void IgnoreBrokenPipeSignal() {
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace qifimport
