// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/file_exists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/failing_file_ops.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteFile;

struct Case {
    fs::path path;
    bool expected;
};

TEST(FileExists, TellsFilesFromFoldersAndNothing) {
    TempDir dir;
    WriteFile(dir / "plain.qif", "x");
    WriteFile(dir / "readonly.qif", "x");
    // A file without write permission still exists for FileExists.
    fs::permissions(dir / "readonly.qif", fs::perms::owner_read);
    WriteFile(dir / ".hidden", "");
    fs::create_directory(dir / "folder.TSW");

    // A path below a regular file, an empty path and a name with an embedded NUL (all eight bytes
    // kept) give false rather than throwing. A folder with a statement's extension is no file.
    const Case cases[] = {
        {dir / "plain.qif", true},    {dir / "readonly.qif", true},
        {dir / ".hidden", true},      {dir / "folder.TSW", false},
        {dir / "missing.qif", false}, {dir / "plain.qif" / "below-a-file", false},
        {fs::path(), false},          {fs::path(std::string("bad\0name", 8)), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.expected) << c.path;
    }
    // A file whose attributes cannot be read is not taken as there.
    testing::FailingFileOps failing(testing::FailingFileOps::Step::TargetStatusAt,
                                    std::errc::permission_denied);
    EXPECT_FALSE(FileExists(dir / "plain.qif", failing));
    // Windows removes no read-only file.
    fs::permissions(dir / "readonly.qif", fs::perms::owner_write, fs::perm_options::add);
}

TEST(FileExists, FollowsSymbolicLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows, and Wine makes none";
#endif
    TempDir dir;
    WriteFile(dir / "plain.qif", "x");
    fs::create_directory(dir / "folder.TSW");
    fs::create_symlink(dir / "folder.TSW", dir / "link-to-folder");
    fs::create_symlink(dir / "plain.qif", dir / "link-to-file");
    // Points at a name that was never created, so following it finds nothing.
    fs::create_symlink(dir / "gone", dir / "dangling");

    // Links are followed: each link counts as what it points to, so only the link to a file is
    // true.
    const Case cases[] = {
        {dir / "link-to-file", true},
        {dir / "link-to-folder", false},
        {dir / "dangling", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.expected) << c.path;
    }
}

}  // namespace
}  // namespace qifimport
