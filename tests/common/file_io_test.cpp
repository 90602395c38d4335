// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a file whole or not at all: what is left after every fault, a
// kill included, and who may read what was written.
#include "common/file_io.h"
#include "common/file_names.h"
#include "common/hand_off_name.h"
#include "common/own_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::FailingFileOps;
using testing::Names;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Step = FailingFileOps::Step;

// Many small pieces, as libxml2 hands them over, through more than one
// buffer's worth.
std::string Pieces(NewFile& file) {
    std::string all;
    for (int i = 0; all.size() < (3U << 20U); ++i) {
        const std::string piece = std::to_string(i) + std::string(4093, 'x') + "\n";
        all += piece;
        file.Write(piece);
    }
    return all;
}

// A file is read whole into the room its size asks for: the bytes are
// never moved to a larger string on the way.
TEST(ReadWholeFile, ReadsEveryByteIntoRoomForThem) {
    constexpr std::size_t kPiece = 1U << 20U;
    TempDir dir;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5}) {
        std::string expected(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            expected[i] = static_cast<char>('a' + i % 26);
        }
        WriteFile(dir / "in.qif", expected);
        const auto bytes = ReadWholeFile(dir / "in.qif");
        ASSERT_TRUE(bytes) << size;
        EXPECT_EQ(*bytes, expected) << size;
        EXPECT_LE(bytes->capacity(), size + 64) << size;
    }
}

TEST(NewFile, WritesEveryByteOnceThroughItsBuffer) {
    for (const bool unnamed : {true, false}) {
        TempDir dir;
        FailingFileOps ops(Step::None, std::errc::io_error);
        if (!unnamed) {
            ops.NoUnnamedFiles();
        }
        NewFile file(dir / "out.tsw", kPrivateFileMode, ops);
        const std::string all = Pieces(file);
        ASSERT_FALSE(file.Replace(dir / "out.tsw").failed());
        EXPECT_EQ(ReadFile(dir / "out.tsw"), all);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.tsw"});
        // The folder is synced once the new name is in place.
        const auto& calls = ops.calls;
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), "SyncFolder");
        // (Where files cannot be unnamed, Windows, the named file is renamed.)
        const auto placed = std::find_if(calls.rbegin() + 1, calls.rend(), [](const auto& c) {
            return c == "Link" || c == "Replace" || c == "MoveNew";
        });
        EXPECT_NE(placed, calls.rend());
    }
}

// What may be replaced is what the caller said, checked when the new file
// takes its place.
TEST(NewFile, ReplacesOnlyWhatItMay) {
    struct Case {
        const char* what;
        bool there;            // a file is at the target
        bool agreedToThatOne;  // Only() names the file that is there
        Overwrite::Kind kind;
        bool replaced;
        std::error_code error;
        bool appears = false;  // a file appears once the target was looked at
    };
    const Case cases[] = {
        {"anything over a file", true, false, Overwrite::Kind::Anything, true, {}},
        {"nothing, and nothing there", false, false, Overwrite::Kind::Nothing, true, {}},
        {"nothing, but a file appeared", true, false, Overwrite::Kind::Nothing, false,
         make_error_code(FileConflict::Appeared)},
        {"the file agreed to", true, true, Overwrite::Kind::TheFile, true, {}},
        {"another file than agreed", true, false, Overwrite::Kind::TheFile, false,
         make_error_code(FileConflict::Changed)},
        // The agreed file went: whatever appears in its place is kept.
        {"the agreed file gone, another appearing", false, false, Overwrite::Kind::TheFile, false,
         make_error_code(FileConflict::Appeared), true},
    };
    for (const bool unnamed : {true, false}) {
        for (const auto& c : cases) {
            TempDir dir;
            const auto target = dir / "out.tsw";
            Overwrite overwrite{c.kind, {}};
            if (c.kind == Overwrite::Kind::TheFile) {
                WriteFile(dir / "agreed", "agreed");
                overwrite.file = IdentityAt(dir / "agreed");
                if (c.agreedToThatOne) {
                    std::filesystem::rename(dir / "agreed", target);
                } else if (c.there) {
                    WriteFile(target, "old");
                }
            } else if (c.there) {
                WriteFile(target, "old");
            }
            FailingFileOps ops(Step::None, std::errc::io_error);
            if (!unnamed) {
                ops.NoUnnamedFiles();
            }
            if (c.appears) {
                // Both ways of placing the file make this call after the
                // target was looked at and before the rename.
#ifdef _WIN32
                const Step placing = Step::Close;  // no unnamed files there
#else
                const Step placing = unnamed ? Step::Link : Step::Close;
#endif
                ops.Before(placing, [&] { WriteFile(target, "appeared"); });
            }
            const std::string before = c.appears ? "appeared" : ReadFile(target);
            NewFile file(target, kPrivateFileMode, ops);
            file.Write("new");
            const FileError error = file.Replace(target, overwrite);
            EXPECT_EQ(error.code, c.error) << c.what << (unnamed ? "" : " (named)");
            EXPECT_EQ(ReadFile(target), c.replaced ? "new" : before) << c.what;
            if (c.replaced) {
                EXPECT_EQ(IdentityAt(target), file.identity()) << c.what;
            }
            std::filesystem::remove(dir / "agreed");
            EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.tsw"}) << c.what;
        }
    }
}

#ifndef _WIN32
// Without /proc an unnamed file cannot be named: what it holds goes into a
// named file, which then takes the target's place; a failure on the way
// still leaves nothing behind.
TEST(NewFile, WithoutProcTheUnnamedFileIsCopied) {
    enum class Place { Any, Nothing, Keep };
    const struct {
        const char* what;
        Place place;
        Step failing;
        int skip;
    } cases[] = {
        {"replacing", Place::Any, Step::None, 0},
        {"where nothing is", Place::Nothing, Step::None, 0},
        {"kept", Place::Keep, Step::None, 0},
        {"the copy cannot be made", Place::Any, Step::CreateNew, 0},
        {"the unnamed file cannot be read", Place::Any, Step::Read, 0},
        {"the copy's last write", Place::Nothing, Step::Write, 6},
        {"the copy's flush", Place::Any, Step::Flush, 1},
        {"the copy's close", Place::Nothing, Step::Close, 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto target = dir / "out.tsw";
        if (c.place == Place::Any) {
            WriteFile(target, "old");
            ::chmod(target.c_str(), 0640);
        }
        FailingFileOps ops(c.failing, std::errc::io_error, c.skip);
        ops.NoProc();
        NewFile file(target, kPrivateFileMode, ops);
        const std::string all = Pieces(file);
        const FileError error = c.place == Place::Keep  ? file.Keep()
                                : c.place == Place::Any ? file.Replace(target, Overwrite::Any())
                                                        : file.Replace(target, Overwrite::None());
        EXPECT_EQ(error.failed(), c.failing != Step::None) << c.what;
        const auto written = c.place == Place::Keep ? file.path() : target;
        if (!error.failed()) {
            EXPECT_EQ(ReadFile(written), all) << c.what;
            struct stat info {};
            ::stat(written.c_str(), &info);
            EXPECT_EQ(info.st_mode & 0777U, c.place == Place::Any ? 0640U : 0600U) << c.what;
            if (c.place != Place::Keep) {
                EXPECT_EQ(IdentityAt(target), file.identity()) << c.what;
            }
            std::filesystem::rename(written, target);
        } else if (c.place == Place::Any) {
            EXPECT_EQ(ReadFile(target), "old") << c.what;
        }
        const bool there = !error.failed() || c.place == Place::Any;
        EXPECT_EQ(Names(dir.path()),
                  there ? std::vector<std::string>{"out.tsw"} : std::vector<std::string>())
            << c.what;
    }
}

TEST(NewFile, StatementsArePrivateAndKeepTheModeTheyReplace) {
    for (const bool unnamed : {true, false}) {
        TempDir dir;
        FailingFileOps ops(Step::None, std::errc::io_error);
        if (!unnamed) {
            ops.NoUnnamedFiles();
        }
        const auto mode = [](const std::filesystem::path& p) {
            struct stat info {};
            ::stat(p.c_str(), &info);
            return info.st_mode & 0777U;
        };
        ASSERT_FALSE(WriteFileWhole(dir / "new.tsw", {"a"}, kPrivateFileMode, ops).failed());
        EXPECT_EQ(mode(dir / "new.tsw"), 0600U);
        WriteFile(dir / "old.tsw", "old");
        ::chmod((dir / "old.tsw").c_str(), 0640);
        ASSERT_FALSE(WriteFileWhole(dir / "old.tsw", {"b"}, kPrivateFileMode, ops).failed());
        EXPECT_EQ(mode(dir / "old.tsw"), 0640U);
        EXPECT_EQ(ReadFile(dir / "old.tsw"), "b");
    }
}

// The system's sync calls, with what the target held when each was made.
struct Synced {
    FileIdentity what;
    bool folder = false;
    std::string target;
};
std::vector<Synced> synced;
std::filesystem::path syncedTarget;

std::error_code RecordSync(FileOps::Handle file) {
    struct stat info {};
    ::fstat(static_cast<int>(file), &info);
    synced.push_back(
        {{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
         S_ISDIR(info.st_mode),
         ReadFile(syncedTarget)});
    return ::fsync(static_cast<int>(file)) == 0 ? std::error_code()
                                                : std::error_code(errno, std::generic_category());
}

// The file is synced before it takes the target's place, and its folder
// after, so that a power cut leaves the old file or the whole new one.
TEST(NewFile, SyncsTheFileThenItsFolder) {
    for (const bool unnamed : {true, false}) {
        TempDir dir;
        syncedTarget = dir / "out.tsw";
        WriteFile(syncedTarget, "old");
        synced.clear();
        FailingFileOps ops(Step::None, std::errc::io_error);
        if (!unnamed) {
            ops.NoUnnamedFiles();
        }
        const SyncCall system = ReplaceSyncCall(RecordSync);
        const FileError error = WriteFileWhole(syncedTarget, {"new"}, kPrivateFileMode, ops);
        ReplaceSyncCall(system);
        ASSERT_FALSE(error.failed());
        ASSERT_EQ(synced.size(), 2U) << unnamed;
        EXPECT_FALSE(synced[0].folder);
        EXPECT_EQ(synced[0].what, IdentityAt(syncedTarget));
        EXPECT_EQ(synced[0].target, "old");
        EXPECT_TRUE(synced[1].folder);
        EXPECT_EQ(synced[1].what, IdentityAt(dir.path()));
        EXPECT_EQ(synced[1].target, "new");
    }
}

// removed by the next write of the same target once they are a day old;
// anything else stays.
TEST(NewFile, RemovesItsOwnStaleTemporaryFiles) {
    TempDir dir;
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(25);
    const char* stale[] = {"out.tsw.abcdefghij.qifimport-tmp"};
    const char* kept[] = {"out.tsw.klmnopqrst.qifimport-tmp",    // fresh: a run going on
                          "other.tsw.abcdefghij.qifimport-tmp",  // another target's
                          "out.tsw.ABCDEFGHIJ.qifimport-tmp",    // not a name we make
                          "out.tsw.abc.qifimport-tmp", "out.tsw"};
    for (const char* name : stale) {
        WriteFile(dir / name, "left");
        std::filesystem::last_write_time(dir / name, old);
    }
    for (const char* name : kept) {
        WriteFile(dir / name, "kept");
        if (std::string(name).find("klmnopqrst") == std::string::npos) {
            std::filesystem::last_write_time(dir / name, old);
        }
    }
    {
        // A folder that cannot be listed keeps everything, and the write
        // goes on.
        FailingFileOps unlisted(Step::ListFolder, std::errc::permission_denied);
        unlisted.NoUnnamedFiles();
        ASSERT_FALSE(WriteFileWhole(dir / "out.tsw", {"new"}, kPrivateFileMode, unlisted).failed());
        EXPECT_EQ(Names(dir.path()).size(), std::size(stale) + std::size(kept));
    }
    FailingFileOps ops(Step::None, std::errc::io_error);
    ops.NoUnnamedFiles();
    ASSERT_FALSE(WriteFileWhole(dir / "out.tsw", {"new"}, kPrivateFileMode, ops).failed());
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
}

// Killed at any of these moments, the write leaves the old file or the
// whole new one, and nothing else.
TEST(NewFile, AKillLeavesTheOldFileOrTheNewOne) {
    const struct {
        Step step;
        int skip;
        bool newFileThere;
    } cases[] = {
        {Step::Write, 0, false}, {Step::Write, 2, false},     {Step::Flush, 0, false},
        {Step::Link, 0, false},  {Step::SyncFolder, 0, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "out.tsw", "old");
        const pid_t child = ::fork();
        if (child == 0) {
            FailingFileOps ops(c.step, std::errc::io_error, c.skip);
            ops.KillInstead();
            NewFile file(dir / "out.tsw", kPrivateFileMode, ops);
            Pieces(file);
            file.Replace(dir / "out.tsw", Overwrite::Any());
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << static_cast<int>(c.step);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.tsw"})
            << static_cast<int>(c.step);
        EXPECT_EQ(ReadFile(dir / "out.tsw").size() > 3, c.newFileThere) << static_cast<int>(c.step);
    }
}
#endif

// A hand-off name keeps the file's stem and extension, and only names
// of that exact make count as one.
TEST(HandOffName, KeepsTheExtensionAndIsKnownByItsWholePattern) {
    for (const char* file : {"June.TSW", "june statement.tsw", "a.b.TSW", "plain"}) {
        const auto name = HandOffName(std::filesystem::path("/data") / file);
        EXPECT_EQ(name.parent_path(), "/data") << file;
        if (std::filesystem::path(file).has_extension()) {
            EXPECT_EQ(name.extension(), std::filesystem::path(file).extension()) << name;
        }
        EXPECT_EQ(name.filename().string().rfind(
                      std::filesystem::path(file).stem().string() + ".handed-off-", 0),
                  0U)
            << name;
        EXPECT_TRUE(IsHandOffName(name)) << name;
        EXPECT_NE(HandOffName(file), HandOffName(file));
    }
    const struct {
        const char* name;
        bool ours;
    } names[] = {
        {"June.handed-off-abcdefghij.TSW", true},      {"June.handed-off-0123456789", true},
        {"June.handed-off-abcdefghi.TSW", false},    // a digit short
        {"June.handed-off-abcdefghijk.TSW", false},  // a digit over
        {"June.handed-off-ABCDEFGHIJ.TSW", false},   // not our digits
        {"June.handed-off-abcdefghij.TSW.bak", false}, {"June.handed-off-abcdefghij.", false},
        {".handed-off-abcdefghij.TSW", false},  // nothing before the marker
        {"June.handed_off-abcdefghij.TSW", false},     {"June.TSW", false},
    };
    for (const auto& n : names) {
        EXPECT_EQ(IsHandOffName(n.name), n.ours) << n.name;
    }
}

// Hand-off names earlier runs gave out go once a day old; a young one (a
// program may be about to open it), a user's file that only looks like
// one, and a folder stay.
// The digits of the names the seam makes: ten of 0-9 and a-z, and no two
// runs alike.
TEST(FileNames, RandomDigitsAreTheOnesTheCleanUpKnows) {
    const struct {
        std::string text;
        bool ours;
    } cases[] = {
        {"abcdefghij", true},  {"0123456789", true},  {"abcdefghi", false}, {"abcdefghijk", false},
        {"ABCDEFGHIJ", false}, {"abcde-ghij", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_names::AreNameDigits(c.text), c.ours) << c.text;
    }
    const std::string first = file_names::RandomDigits();
    EXPECT_TRUE(file_names::AreNameDigits(first)) << first;
    EXPECT_NE(file_names::RandomDigits(), first);
}

TEST(HandOffName, OnlyStaleOnesOfThePatternAreRemoved) {
    TempDir dir;
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(25);
    const char* stale[] = {"June.handed-off-abcdefghij.TSW", "May.handed-off-0123456789.tsw"};
    const char* kept[] = {
#ifndef _WIN32  // a name of its own only where case tells names apart
        "June.handed-off-ABCDEFGHIJ.TSW",
#endif
        "June.handed-off-abcdefghi.TSW", "June.handed-off-abcdefghij.TSW.bak", "notes.txt"};
    WriteFile(dir / "June.TSW", "statement");
    for (const char* name : stale) {
        std::filesystem::create_hard_link(dir / "June.TSW", dir / name);
    }
    for (const char* name : kept) {
        WriteFile(dir / name, "kept");
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::filesystem::last_write_time(entry.path(), old);
    }
    std::filesystem::create_directory(dir / "Old.handed-off-abcdefghij.TSW");
    // Wine cannot date a folder back; a young folder must stay as well.
    std::error_code undated;
    std::filesystem::last_write_time(dir / "Old.handed-off-abcdefghij.TSW", old, undated);
    WriteFile(dir / "July.handed-off-klmnopqrst.TSW", "young");
    RemoveStaleHandOffNames(dir.path());
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.emplace_back("June.TSW");
    expected.emplace_back("July.handed-off-klmnopqrst.TSW");
    expected.emplace_back("Old.handed-off-abcdefghij.TSW");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
    EXPECT_EQ(ReadFile(dir / "June.TSW"), "statement");
}

// The hand-off name holds the file that was written, made as a link, or
// as a copy where links fail; a file replaced before it is never named,
// and a copy that fails leaves nothing.
TEST(HandOffName, HoldsTheWrittenFileOrNothing) {
    using Kind = HandOffFile::Kind;
    struct Case {
        const char* what;
        Step failing;
        std::errc error;
        Step alsoFailing;       // a second fault: the copy fails too
        bool replaceAtTheStep;  // another run renames its file onto the path then
        Kind kind;
    };
    const Case cases[] = {
        {"a link", Step::None, std::errc::io_error, Step::None, false, Kind::Link},
        {"no links: a copy", Step::HardLink, std::errc::operation_not_permitted, Step::None, false,
         Kind::Copy},
        {"another file system", Step::HardLink, std::errc::cross_device_link, Step::None, false,
         Kind::Copy},
        {"no links, the copy's open fails", Step::HardLink, std::errc::operation_not_supported,
         Step::OpenRead, false, Kind::None},
        {"no links, the copy's read fails", Step::HardLink, std::errc::operation_not_supported,
         Step::Read, false, Kind::None},
        {"no links, a full disk", Step::HardLink, std::errc::operation_not_supported, Step::Write,
         false, Kind::None},
        {"no links, the copy does not reach the disk", Step::HardLink,
         std::errc::operation_not_supported, Step::Flush, false, Kind::None},
        {"replaced before the link", Step::HardLink, std::errc::io_error, Step::None, true,
         Kind::Replaced},
        {"replaced before the copy", Step::OpenRead, std::errc::io_error, Step::HardLink, true,
         Kind::Replaced},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir / "June.TSW";
        WriteFile(file, "this run's statement");
        const FileIdentity written = IdentityAt(file);
        FailingFileOps ops(c.failing, c.error);
        if (c.alsoFailing != Step::None) {
            ops.AlsoFail(c.alsoFailing, std::errc::no_space_on_device);
        }
        if (c.replaceAtTheStep) {
            ops.ActInstead([&] {
                WriteFile(dir / "other", "another run's statement");
                std::filesystem::rename(dir / "other", file);
            });
        }
        const HandOffFile made = MakeHandOffName(file, written, ops);
        EXPECT_EQ(made.kind, c.kind) << c.what;
        std::vector<std::string> expected{"June.TSW"};
        if (made.made()) {
            EXPECT_EQ(made.path.parent_path(), dir.path()) << c.what;
            EXPECT_TRUE(IsHandOffName(made.path)) << c.what;
            EXPECT_EQ(ReadFile(made.path), "this run's statement") << c.what;
            EXPECT_EQ(IdentityAt(made.path) == written, c.kind == Kind::Link) << c.what;
            expected.push_back(made.path.filename().string());
        } else {
            EXPECT_TRUE(made.path.empty()) << c.what;
        }
        EXPECT_EQ(Names(dir.path()), expected) << c.what;
    }
    // Without the identity of what was written, nothing can be told apart.
    TempDir dir;
    WriteFile(dir / "June.TSW", "statement");
    EXPECT_EQ(MakeHandOffName(dir / "June.TSW", {}).kind, Kind::None);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"June.TSW"});
}

// Reading a file from the shared folder: what each outcome says.
TEST(ReadOwnFile, SaysWhyItReadNothing) {
    TempDir dir;
    WriteFile(dir / "list", "0123456789");
    const struct {
        const char* what;
        std::filesystem::path path;
        std::uint64_t limit;
        Step failing;
        OwnFileRead::Status status;
        OwnFileRead::Why why;
        std::string bytes;
    } cases[] = {
        {"read", dir / "list", 10, Step::None, OwnFileRead::Status::Read, OwnFileRead::Why::None,
         "0123456789"},
        {"missing", dir / "none", 10, Step::None, OwnFileRead::Status::Missing,
         OwnFileRead::Why::None, ""},
        {"one byte too large", dir / "list", 9, Step::None, OwnFileRead::Status::TooLarge,
         OwnFileRead::Why::TooLarge, ""},
        {"a read fails", dir / "list", 10, Step::Read, OwnFileRead::Status::Failed,
         OwnFileRead::Why::ReadError, ""},
        {"the open fails", dir / "list", 10, Step::OpenRead, OwnFileRead::Status::Failed,
         OwnFileRead::Why::ReadError, ""},
    };
    for (const auto& c : cases) {
        FailingFileOps ops(c.failing, std::errc::io_error);
        const OwnFileRead read = ReadOwnFile(c.path, c.limit, ops);
        EXPECT_EQ(read.status, c.status) << c.what;
        EXPECT_EQ(read.why, c.why) << c.what;
        EXPECT_EQ(read.bytes, c.bytes) << c.what;
        if (c.status == OwnFileRead::Status::Failed) {
            EXPECT_EQ(read.reason, std::make_error_code(std::errc::io_error).message()) << c.what;
        }
    }
}

}  // namespace
}  // namespace qifimport
