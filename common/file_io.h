// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qifimport {

/// What was being done to a file when it failed.
enum class FileOperation {
    None,     ///< nothing failed
    Open,     ///< opening a file to read it
    Read,     ///< reading an open file
    Create,   ///< creating a new file (or the folder's temporary file)
    Write,    ///< writing to a new file
    Flush,    ///< flushing a new file's bytes to the disk
    Close,    ///< closing a new file
    Replace,  ///< putting a new file in the target's place
    Lock,     ///< taking a lock file's lock
};

/// A file operation that failed: what was being done, to which file, and the
/// system's error. A default-constructed one stands for success.
struct FileError {
    FileOperation operation = FileOperation::None;
    std::filesystem::path path;
    std::error_code code;

    bool failed() const { return static_cast<bool>(code); }
    /// The system's words for the error, such as "No space left on device".
    std::string Reason() const;
};

/// Errors of our own about the file at a target, beside the system's.
enum class FileConflict {
    /// A file appeared at the target after it was found free.
    Appeared = 1,
    /// The file at the target is no longer the one that was to be replaced.
    Changed = 2,
    /// Another run of the program held the file's lock for longer than
    /// the caller would wait.
    Locked = 3,
};
const std::error_category& FileConflictCategory();
std::error_code make_error_code(FileConflict conflict);

/// Which file a file is, as the system tells files apart (device and inode,
/// volume and file index): two paths with equal identities name one file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool known() const { return device != 0 || file != 0; }
    bool operator==(const FileIdentity&) const = default;
};

/// What the system says of a file.
struct FileStatus {
    FileIdentity identity;
    bool regular = false;
    bool directory = false;
    /// When it was last changed, in seconds since 1970 (UTC).
    std::int64_t modified = 0;
    /// POSIX permission bits and owner; 0 on Windows.
    unsigned mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t size = 0;
};

/// What may be at the target when a new file takes its place.
struct Overwrite {
    enum class Kind {
        Anything,  ///< replace whatever is there
        Nothing,   ///< the target must not exist; a file that appears is kept
        TheFile,   ///< only the file `file` may be replaced, or nothing
    };
    Kind kind = Kind::Anything;
    FileIdentity file;

    static Overwrite Any() { return {}; }
    static Overwrite None() { return {Kind::Nothing, {}}; }
    /// The file with this identity, found there when the user agreed to
    /// replace it; an unknown identity means nothing was there.
    static Overwrite Only(FileIdentity identity) {
        return identity.known() ? Overwrite{Kind::TheFile, identity} : None();
    }
};

/// The system calls the program's file reads and writes make, one each, so
/// that a test can make any one of them fail as a full disk, a broken
/// device or a vanished file would, or stop the program there.
class FileOps {
  public:
    /// A POSIX descriptor or a Windows HANDLE.
    using Handle = std::intptr_t;

    virtual ~FileOps() = default;

    /// Opens a file for reading. Without `followLinks` a link at the name
    /// is refused, and a pipe does not make the open wait.
    virtual std::error_code OpenRead(const std::filesystem::path& path, bool followLinks,
                                     Handle& file) = 0;
    /// Reads up to `size` bytes; `got` 0 means the end of the file.
    virtual std::error_code Read(Handle file, char* buffer, std::size_t size, std::size_t& got) = 0;
    /// Goes back to the first byte of a file opened for reading.
    virtual std::error_code Rewind(Handle file) = 0;
    /// What the system says of an open file.
    virtual std::error_code Status(Handle file, FileStatus& status) = 0;
    /// What the system says of the file at a path, a link not followed.
    virtual std::error_code StatusAt(const std::filesystem::path& path, FileStatus& status) = 0;
    /// What the system says of the file a path names, links followed.
    virtual std::error_code TargetStatusAt(const std::filesystem::path& path,
                                           FileStatus& status) = 0;
    /// The paths of what a folder holds ("." and ".." left out), in no
    /// particular order.
    virtual std::error_code ListFolder(const std::filesystem::path& folder,
                                       std::vector<std::filesystem::path>& entries) = 0;

    /// Creates a file without a name in the folder, open for reading and
    /// writing, where the system can (Linux's O_TMPFILE): a crash leaves
    /// nothing of it. Fails (and the caller makes a named file) where it
    /// cannot.
    virtual std::error_code CreateUnnamed(const std::filesystem::path& folder, int mode,
                                          Handle& file) = 0;
    /// Creates a file that must not exist yet and opens it for writing; a
    /// link at that name is never followed. `mode` holds POSIX permission
    /// bits (the umask applies); Windows ignores it.
    virtual std::error_code CreateNew(const std::filesystem::path& path, int mode,
                                      Handle& file) = 0;
    /// Writes all of `bytes`, or fails.
    virtual std::error_code Write(Handle file, std::string_view bytes) = 0;
    /// Makes what was written reach the disk.
    virtual std::error_code Flush(Handle file) = 0;
    /// Gives an open file the permission bits and owner of another (the one
    /// it replaces), as far as the program may.
    virtual std::error_code CopyAccess(Handle file, const FileStatus& from) = 0;
    virtual std::error_code Close(Handle file) = 0;
    /// Gives an unnamed file a name that must not exist yet. Where the
    /// system cannot (Linux without /proc), the caller copies the file into
    /// a named one.
    virtual std::error_code Link(Handle file, const std::filesystem::path& path) = 0;
    /// Gives the file at `existing` (a link there not followed) a second
    /// name `link` that must not exist yet, on the same file system. Fails
    /// where the file system has no such links (FAT, exFAT, some shares).
    virtual std::error_code HardLink(const std::filesystem::path& existing,
                                     const std::filesystem::path& link) = 0;
    /// Renames `from` to `to`, replacing a file (or a link, never followed)
    /// that is there.
    virtual std::error_code Replace(const std::filesystem::path& from,
                                    const std::filesystem::path& to) = 0;
    /// Renames `from` to `to` only when nothing is at `to`, in one step.
    virtual std::error_code MoveNew(const std::filesystem::path& from,
                                    const std::filesystem::path& to) = 0;
    /// Makes a rename in the folder reach the disk.
    virtual std::error_code SyncFolder(const std::filesystem::path& folder) = 0;
    virtual std::error_code Remove(const std::filesystem::path& path) = 0;
};

/// The operating system's file calls.
FileOps& SystemFileOps();

/// The one system call under FileOps::Flush and FileOps::SyncFolder that
/// makes an open file or folder reach the disk (fsync; FlushFileBuffers on
/// Windows, whose renames need no folder sync). A test puts its own in
/// place to see which are made; it gives back the one it replaced.
using SyncCall = std::error_code (*)(FileOps::Handle file);
SyncCall ReplaceSyncCall(SyncCall call);

/// The login name of a user (FileStatus::owner); the number when the
/// system knows no name for it.
std::string UserName(std::uint32_t user);

/// True when the error says that nothing is at the path (or at a folder
/// on the way), as each system words it.
bool IsMissing(const std::error_code& error);

/// The user the program runs as, as FileStatus::owner gives owners (0 on
/// Windows, where files carry no such owner here).
std::uint32_t CurrentUserId();

/// Makes a write past the user's file size limit (ulimit -f) fail with an
/// error that is reported, instead of raising the signal that ends the
/// program half way. Programs call it once at start; Windows has no such
/// signal.
void IgnoreFileSizeSignal();

/// Makes a write to a pipe whose reader has gone fail with an error that
/// is reported, instead of raising the signal that ends the program
/// silently. Windows has no such signal.
void IgnoreBrokenPipeSignal();

/// The whole content of a file as bytes; nullopt when it cannot be opened
/// or read, with the reason in `error` when one is given.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         FileError* error = nullptr,
                                         FileOps& ops = SystemFileOps());

/// The rest of an open file, read to its end in large pieces.
FileError ReadToEnd(FileOps::Handle file, const std::filesystem::path& path, std::string& bytes,
                    FileOps& ops = SystemFileOps());

/// The identity of the file at a path (a link not followed); unknown when
/// nothing is there.
FileIdentity IdentityAt(const std::filesystem::path& path, FileOps& ops = SystemFileOps());

/// Permissions of files others may read but only their owner may change.
inline constexpr int kOwnerWritable = 0644;
/// Permissions of files that only their owner may read: statements hold a
/// user's bank data.
inline constexpr int kPrivateFileMode = 0600;

/// A new file that is to take the place of `target`, written through a
/// buffer. It has no name while it is written where the system allows
/// that, else a name that starts with the target's and ends in
/// kTemporarySuffix; either way it is gone again when the object goes,
/// unless it was kept or put in its target's place, so a failure anywhere
/// leaves nothing behind. It is created with `mode`; one that replaces a
/// file takes that file's permission bits and owner.
class NewFile {
  public:
    static constexpr std::string_view kTemporarySuffix = ".qifimport-tmp";

    /// Creates the file; error() tells whether that worked. Temporary files
    /// of earlier runs for the same target that are older than a day (left
    /// by a crash where files cannot be unnamed) are removed first.
    explicit NewFile(const std::filesystem::path& target, int mode = kPrivateFileMode,
                     FileOps& ops = SystemFileOps());
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    /// Appends bytes. False once anything failed; later writes do nothing.
    bool Write(std::string_view bytes);
    /// Puts the finished file at the target (see Overwrite), makes it reach
    /// the disk, and closes it. On failure the new file is removed and the
    /// target is untouched.
    FileError Replace(const std::filesystem::path& target, const Overwrite& overwrite = {});
    /// Finishes the file and leaves it under a temporary name beside the
    /// target (path() gives it), for a reader that needs a name.
    FileError Keep();

    /// The temporary name, once the file has one.
    const std::filesystem::path& path() const { return path_; }
    /// Which file it became at the target, once Replace succeeded.
    const FileIdentity& identity() const { return identity_; }
    const FileError& error() const { return error_; }

  private:
    bool FlushBuffer();
    bool Finish();
    void Close();
    // Closes the file and removes what has a name of it, unless it was kept.
    void Discard();
    // Discards a file that failed and gives why.
    FileError Abandon();
    bool Fail(FileOperation operation, const std::filesystem::path& path, std::error_code code);
    bool PlaceAt(const std::filesystem::path& target, const Overwrite& overwrite);
    bool GiveName();
    // Where an unnamed file cannot be given a name, what it holds goes into
    // a new named file, which takes its place.
    bool NameByCopy();
    std::error_code MoveCopy(const std::filesystem::path& target);

    FileOps& ops_;
    std::filesystem::path target_;
    int mode_;
    std::filesystem::path path_;
    FileOps::Handle file_{};
    bool open_ = false;
    bool named_ = false;
    bool keep_ = false;
    std::string buffer_;
    FileIdentity identity_;
    FileError error_;
};

/// Writes the parts one after the other into a new file beside `target`,
/// under a temporary name, makes them reach the disk and closes the file.
/// `created` is its path. On failure nothing is left behind.
FileError WriteNewFile(const std::filesystem::path& target,
                       std::initializer_list<std::string_view> parts,
                       std::filesystem::path& created, int mode = kPrivateFileMode,
                       FileOps& ops = SystemFileOps());

/// Writes `target` whole or not at all: the parts go into a new file in the
/// target's folder, which replaces the target only once every write, the
/// flush and the close succeeded. On failure the new file is gone and what
/// was at the target before is untouched. A link at the target is replaced,
/// not followed.
FileError WriteFileWhole(const std::filesystem::path& target,
                         std::initializer_list<std::string_view> parts, int mode = kPrivateFileMode,
                         FileOps& ops = SystemFileOps(), const Overwrite& overwrite = {});

/// The folder a file lies in; "." for a bare file name.
std::filesystem::path FolderOf(const std::filesystem::path& file);

}  // namespace qifimport

template <>
struct std::is_error_code_enum<qifimport::FileConflict> : std::true_type {};
