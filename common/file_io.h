#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace qifimport {

/// A file operation that failed: what was being done, to which file, and the
/// system's error. A default-constructed one stands for success.
struct FileError {
    /// "open", "read", "create", "write", "flush", "close" or "replace".
    std::string operation;
    std::filesystem::path path;
    std::error_code code;

    bool failed() const { return static_cast<bool>(code); }
    /// The system's words for the error, such as "No space left on device".
    std::string Reason() const;
};

/// The whole content of a file as bytes; nullopt when it cannot be opened
/// or read, with the reason in `error` when one is given.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         FileError* error = nullptr);

/// The system calls a whole-file write makes, one each, so that a test can
/// make any one of them fail as a full disk or a broken device would.
class FileOps {
  public:
    /// A POSIX descriptor or a Windows HANDLE.
    using Handle = std::intptr_t;

    virtual ~FileOps() = default;
    /// Creates a file that must not exist yet and opens it for writing; a
    /// link at that name is never followed. `mode` holds POSIX permission
    /// bits (the umask applies); Windows ignores it.
    virtual std::error_code CreateNew(const std::filesystem::path& path, int mode,
                                      Handle& file) = 0;
    /// Writes all of `bytes`, or fails.
    virtual std::error_code Write(Handle file, std::string_view bytes) = 0;
    /// Makes what was written reach the disk.
    virtual std::error_code Flush(Handle file) = 0;
    virtual std::error_code Close(Handle file) = 0;
    /// Renames `from` to `to`, replacing a file (or a link, never followed)
    /// that is there.
    virtual std::error_code Replace(const std::filesystem::path& from,
                                    const std::filesystem::path& to) = 0;
    virtual std::error_code Remove(const std::filesystem::path& path) = 0;
};

/// The operating system's file calls.
FileOps& SystemFileOps();

/// Makes a write past the user's file size limit (ulimit -f) fail with an
/// error that is reported, instead of raising the signal that ends the
/// program half way. Programs call it once at start; Windows has no such
/// signal.
void IgnoreFileSizeSignal();

/// Permissions of files others may read but only their owner may change.
inline constexpr int kOwnerWritable = 0644;
/// Permissions of ordinary new files (the umask takes away what the user wants).
inline constexpr int kDefaultFileMode = 0666;

/// A new file with a fresh hidden name in a folder, written through a
/// buffer. It is removed again when the object goes, unless it was kept or
/// put in its target's place; so a failure anywhere leaves nothing behind.
class NewFile {
  public:
    /// Creates the file; error() tells whether that worked.
    NewFile(const std::filesystem::path& folder, int mode = kDefaultFileMode,
            FileOps& ops = SystemFileOps());
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    /// Appends bytes. False once anything failed; later writes do nothing.
    bool Write(std::string_view bytes);
    /// Makes everything written reach the disk and closes the file.
    FileError Finish();
    /// Finishes the file and renames it over `target`, replacing what is
    /// there (a link there is replaced, not followed). On failure the new
    /// file is removed and the target is untouched.
    FileError Replace(const std::filesystem::path& target);
    /// Finishes the file and leaves it where it is.
    FileError Keep();

    const std::filesystem::path& path() const { return path_; }
    const FileError& error() const { return error_; }

  private:
    bool FlushBuffer();
    void Close();

    FileOps& ops_;
    std::filesystem::path path_;
    FileOps::Handle file_{};
    bool open_ = false;
    bool keep_ = false;
    std::string buffer_;
    FileError error_;
};

/// Writes the parts one after the other into a new file with a fresh
/// hidden name in `folder`, makes them reach the disk and closes the file.
/// `created` is its path. On failure nothing is left behind.
FileError WriteNewFile(const std::filesystem::path& folder,
                       std::initializer_list<std::string_view> parts,
                       std::filesystem::path& created, int mode = kDefaultFileMode,
                       FileOps& ops = SystemFileOps());

/// Writes `target` whole or not at all: the parts go into a new file in the
/// target's folder, which replaces the target only once every write, the
/// flush and the close succeeded. On failure the new file is gone and what
/// was at the target before is untouched. A link at the target is replaced,
/// not followed.
FileError WriteFileWhole(const std::filesystem::path& target,
                         std::initializer_list<std::string_view> parts, int mode = kDefaultFileMode,
                         FileOps& ops = SystemFileOps());

/// The folder a file lies in; "." for a bare file name.
std::filesystem::path FolderOf(const std::filesystem::path& file);

}  // namespace qifimport
