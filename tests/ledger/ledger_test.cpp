// SPDX-License-Identifier: GPL-3.0-or-later
// The ledger's file: what it keeps, what a damaged or unreadable one does to
// a read and to the next addition, and what every failing step leaves.
#include "ledger/ledger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

// The key holds a tab, a slash and a backslash. LedgerText shows the header writing them escaped,
// with the tab as \t and the backslash doubled.
const LedgerKey kKey{"TLY-7", "12-34\t56", "0042/\\x"};

// Each n gives a distinct fitid "F"+n and an amount equal to n. The date, statement and hand-off
// time are fixed and in the forms the ledger accepts.
LedgerEntry Entry(int n, const std::string& payee = "Payee") {
    return {"F" + std::to_string(n), "20260105", std::to_string(n), payee, "jan.qif",
            "2026-12-09 10:15"};
}

// The range is half-open: Entries(0, 3) gives F0, F1 and F2.
std::vector<LedgerEntry> Entries(int from, int to) {
    std::vector<LedgerEntry> entries;
    for (int n = from; n < to; ++n) {
        entries.push_back(Entry(n));
    }
    return entries;
}

// The ledger file's name and its lock's: all a folder holds after a fault.
std::vector<std::string> LedgerNames(const Ledger& ledger) {
    const auto path = ledger.PathOf(kKey);
    auto lock = path;
    lock.replace_extension(".lock");
    std::vector<std::string> names = {lock.filename().string(), path.filename().string()};
    std::sort(names.begin(), names.end());
    return names;
}

// The payees hold a tab, a newline, a literal backslash-n, a backslash, a carriage return and
// UTF-8 bytes. They must come back unchanged after the escaping the file uses.
TEST(Ledger, KeepsEveryTextAsGivenAndPrivate) {
    TempDir dir;
    const auto folder = dir / "data/qifimport";  // neither is there yet
    const Ledger ledger(folder);
    EXPECT_EQ(ledger.Read(kKey).problem, "");
    EXPECT_TRUE(ledger.Read(kKey).entries.empty());
    // Reading a ledger that does not exist gives no entries and no problem, and creates no folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));  // a read makes nothing

    std::vector<LedgerEntry> first = {Entry(1, "Tab\there\nline \\n back\\slash \r"),
                                      Entry(2, "Caf\xC3\xA9 \xE2\x82\xAC")};
    first[1].fitid = "-7";
    first[1].amount = "-512.5";
    // The first Append creates both missing folders. The permission checks below expect 0700 on
    // each and 0600 on the file.
    ASSERT_FALSE(ledger.Append(kKey, first).failed());
    const std::vector<LedgerEntry> second = {Entry(3)};
    ASSERT_FALSE(ledger.Append(kKey, second).failed());

    const LedgerRead read = ledger.Read(kKey);
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.Note(), "");
    const std::vector<LedgerEntry> all = {first[0], first[1], second[0]};
    EXPECT_EQ(read.entries, all);
    // Another account has a ledger of its own.
    EXPECT_TRUE(ledger.Read({"TLY-7", "12-34\t56", "0043"}).entries.empty());
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(ledger.PathOf(kKey).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777U, 0600U);
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777U, 0700U);
    ASSERT_EQ(::stat((dir / "data").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777U, 0700U);
#endif
}

// Each case spoils the second entry of a two-entry batch after one good entry is stored. The whole
// batch is refused and the file stays byte for byte the same, so F2 is not added either.
TEST(Ledger, RefusesEntriesItCouldNotReadBack) {
    const struct {
        const char* what;
        void (*spoil)(LedgerEntry&);
    } cases[] = {
        {"no FITID", [](LedgerEntry& e) { e.fitid.clear(); }},
        {"date", [](LedgerEntry& e) { e.date = "2026-01-05"; }},
        {"amount", [](LedgerEntry& e) { e.amount = "-12.50 EUR"; }},
        {"amount", [](LedgerEntry& e) { e.amount = "12."; }},
        {"time", [](LedgerEntry& e) { e.handedOff = "2026-12-09"; }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Ledger ledger(dir.path());
        ASSERT_FALSE(ledger.Append(kKey, {Entry(1)}).failed());
        const std::string before = ReadFile(ledger.PathOf(kKey));
        auto entries = Entries(2, 4);
        c.spoil(entries[1]);
        const LedgerWrite write = ledger.Append(kKey, entries);
        EXPECT_TRUE(write.failed()) << c.what;
        EXPECT_NE(write.problem.find("cannot be recorded"), std::string::npos) << write.problem;
        EXPECT_EQ(ReadFile(ledger.PathOf(kKey)), before) << c.what;
    }
}

// After the ledger is filled with F0 to F(bound-1), adding three more entries drops the three
// oldest. The ledger then runs from F3 to F(bound+2).
TEST(Ledger, KeepsTheNewestEntriesUpToItsBound) {
    TempDir dir;
    const Ledger ledger(dir.path());
    const int bound = static_cast<int>(Ledger::kMaxEntries);
    ASSERT_FALSE(ledger.Append(kKey, Entries(0, bound)).failed());
    EXPECT_EQ(ledger.Read(kKey).entries.size(), Ledger::kMaxEntries);
    ASSERT_FALSE(ledger.Append(kKey, Entries(bound, bound + 3)).failed());
    const auto entries = ledger.Read(kKey).entries;
    ASSERT_EQ(entries.size(), Ledger::kMaxEntries);
    EXPECT_EQ(entries.front().fitid, "F3");
    EXPECT_EQ(entries.back().fitid, "F" + std::to_string(bound + 2));
}

// What the file holds for kKey with these entry lines.
std::string LedgerText(const std::string& lines, const std::string& acctId = "0042/\\\\x") {
    return "qifimport ledger 1\nbid\tTLY-7\nbankid\t12-34\\t56\nacctid\t" + acctId +
           "\nfitid\tdate\tamount\tpayee\tstatement\thanded off\n" + lines;
}

// The good line stores the amount as -1250, while -12,50 is damaged. A stray \q escape, a trailing
// lone backslash, five fields, a seven-digit date and a CRLF ending are each treated as damage.
TEST(Ledger, ReadsAWellFormedFileAndKeepsADamagedOneAside) {
    const std::string good = "F1\t20260105\t-1250\tCafe\tjan.qif\t2026-12-09 10:15\n";
    const struct {
        std::string text;
        std::string cause;  // empty: it reads
    } cases[] = {
        {LedgerText(good), ""},
        {LedgerText(""), ""},
        {LedgerText(good + "F2\t20260105\t-1250\tCafe\\q\tjan.qif\t2026-12-09 10:15\n"),
         "line 7 is damaged"},
        {LedgerText(good + "F2\t20260105\t-1250\tCafe\\\tjan.qif\t2026-12-09 10:15\n"),
         "line 7 is damaged"},
        {LedgerText("F1\t20260105\t-1250\tCafe\tjan.qif\n"), "line 6 is damaged"},
        {LedgerText("F1\t2026010\t-1250\tCafe\tjan.qif\t2026-12-09 10:15\n"), "line 6 is damaged"},
        {LedgerText("F1\t20260105\t-12,50\tCafe\tjan.qif\t2026-12-09 10:15\n"),
         "line 6 is damaged"},
        {LedgerText("F1\t20260105\t-1250\tCafe\tjan.qif\t2026-12-09 10:15\r\n"),
         "line 6 is damaged"},
        {LedgerText(good + "F2\t2026"), "its last line is cut short"},
        {LedgerText(good, "0043"), "it belongs to another account"},
        {"qifimport ledger 2\n" + LedgerText(good).substr(19), "a format this version"},
        {"!Type:Bank\nD01/05/2026\n", "not a ledger"},
        {"qifimport ledger 1\nbid\tTLY-7\n", "ends before its first entry"},
        {"qifimport ledger 1\nbankid\tTLY-7\n", "line 2 is damaged"},
        {"", "it is empty"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Ledger ledger(dir.path());
        const auto path = ledger.PathOf(kKey);
        WriteFile(path, c.text);
        const LedgerRead read = ledger.Read(kKey);
        if (c.cause.empty()) {
            EXPECT_EQ(read.problem, "") << c.text;
            // Of the two readable cases, only the one without entry lines reads as empty.
            EXPECT_EQ(read.entries.size(), c.text == LedgerText("") ? 0U : 1U);
            continue;
        }
        EXPECT_TRUE(read.entries.empty()) << c.text;
        EXPECT_NE(read.problem.find(c.cause), std::string::npos) << read.problem;
        EXPECT_EQ(read.Note().rfind("earlier imports could not be read: the file ", 0), 0U);
        EXPECT_NE(read.Note().find("; possible repeats are not marked"), std::string::npos);
        // The damaged file is kept aside byte for byte, under the name given.
        const auto names = Names(dir.path());
        // Only the lock and one other name remain, so the damaged ledger was renamed away rather
        // than copied.
        ASSERT_EQ(names.size(), 2U) << c.text;  // the lock and the aside file
        const auto aside = dir / names[1];
        EXPECT_EQ(ReadFile(aside), c.text);
        EXPECT_NE(read.problem.find("kept as " + names[1]), std::string::npos) << read.problem;
        EXPECT_EQ(names[1].rfind(path.filename().string() + ".damaged-", 0), 0U) << names[1];

        // The next addition starts a new ledger and leaves the old one be.
        ASSERT_FALSE(ledger.Append(kKey, {Entry(9)}).failed()) << c.text;
        // The next Append starts a new ledger holding only Entry(9), and the file set aside keeps
        // its bytes.
        EXPECT_EQ(ledger.Read(kKey).entries, std::vector<LedgerEntry>{Entry(9)});
        EXPECT_EQ(ReadFile(aside), c.text);
    }
}

// Two damaged files set aside one after the other must both survive, even when both get the same
// second in their names.
TEST(Ledger, TwoDamagedLedgersInOneSecondAreBothKept) {
    TempDir dir;
    const Ledger ledger(dir.path());
    const auto path = ledger.PathOf(kKey);
    WriteFile(path, "first");
    ASSERT_NE(ledger.Read(kKey).problem, "");
    WriteFile(path, "second");
    const LedgerRead read = ledger.Read(kKey);
    std::vector<std::string> kept;
    for (const auto& name : Names(dir.path())) {
        if (name.find(".damaged-") != std::string::npos) {
            kept.push_back(ReadFile(dir / name));
        }
    }
    std::sort(kept.begin(), kept.end());
    // Made in the same second unless the clock ticked in between.
    EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"})) << read.problem;
}

// OpenRead or Read fails on a good ledger. The read reports the system's message for the error and
// gives no entries.
TEST(Ledger, AnUnreadableLedgerIsNamedAndNeverReplaced) {
    const struct {
        Step step;
        std::errc error;
    } cases[] = {
        {Step::OpenRead, std::errc::permission_denied},
        {Step::Read, std::errc::io_error},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Ledger good(dir.path());
        ASSERT_FALSE(good.Append(kKey, {Entry(1)}).failed());
        const std::string before = ReadFile(good.PathOf(kKey));

        FailingFileOps ops(c.step, c.error);
        const Ledger ledger(dir.path(), ops);
        const LedgerRead read = ledger.Read(kKey);
        const std::string reason = std::make_error_code(c.error).message();
        EXPECT_NE(read.problem.find("cannot be read: " + reason), std::string::npos)
            << read.problem;
        EXPECT_TRUE(read.entries.empty());

        FailingFileOps again(c.step, c.error);
        // The Append fails in the same way and adds nothing. Unlike a damaged file, an unreadable
        // one is not set aside or replaced, and no other file is left behind.
        const LedgerWrite write = Ledger(dir.path(), again).Append(kKey, {Entry(2)});
        EXPECT_NE(write.problem.find("nothing was added"), std::string::npos) << write.problem;
        EXPECT_EQ(ReadFile(good.PathOf(kKey)), before);
        EXPECT_EQ(Names(dir.path()), LedgerNames(good));
    }
}

// The file is damaged but cannot be renamed aside, so Append reports the rename error and leaves
// the file as it was.
TEST(Ledger, ADamagedLedgerThatCannotBeMovedIsNotReplaced) {
    TempDir dir;
    FailingFileOps ops(Step::MoveNew, std::errc::permission_denied);
    const Ledger ledger(dir.path(), ops);
    WriteFile(ledger.PathOf(kKey), "damaged");
    const LedgerWrite write = ledger.Append(kKey, {Entry(1)});
    EXPECT_NE(write.problem.find("could not be renamed aside: Permission denied"),
              std::string::npos)
        << write.problem;
    EXPECT_EQ(ReadFile(ledger.PathOf(kKey)), "damaged");
}

// The failure is injected at each step of writing a new ledger. The old ledger must stay byte for
// byte the same, and only it and the lock may remain, so any partly written file is removed.
TEST(Ledger, AFailedWriteKeepsTheOldLedgerAndLeavesNothing) {
    const struct {
        Step step;
        int skip;  // calls of the step that go through first
        bool unnamed;
        std::errc error;
    } cases[] = {
        {Step::Write, 0, true, std::errc::no_space_on_device},
        {Step::Write, 0, false, std::errc::no_space_on_device},
        {Step::Flush, 0, true, std::errc::io_error},
        // The first close is the old ledger's, read again under the lock.
        {Step::Close, 1, false, std::errc::io_error},
        {Step::CreateNew, 0, false, std::errc::read_only_file_system},
#ifndef _WIN32  // Windows makes no unnamed files, so it names none
        {Step::Link, 0, true, std::errc::no_space_on_device},
#endif
        {Step::Replace, 0, false, std::errc::permission_denied},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const Ledger good(dir.path());
        ASSERT_FALSE(good.Append(kKey, Entries(0, 3)).failed());
        const std::string before = ReadFile(good.PathOf(kKey));

        FailingFileOps ops(c.step, c.error, c.skip);
        if (!c.unnamed) {
            // Without unnamed files the write goes through a named new file. This exercises the
            // CreateNew and Replace steps.
            ops.NoUnnamedFiles();
        }
        const LedgerWrite write = Ledger(dir.path(), ops).Append(kKey, Entries(3, 5));
        const std::string reason = std::make_error_code(c.error).message();
        EXPECT_NE(write.problem.find("could not be written: " + reason), std::string::npos)
            << static_cast<int>(c.step) << ": " << write.problem;
        EXPECT_EQ(ReadFile(good.PathOf(kKey)), before) << static_cast<int>(c.step);
        EXPECT_EQ(Names(dir.path()), LedgerNames(good)) << static_cast<int>(c.step);
    }
}

TEST(Ledger, AFolderThatCannotBeMadeIsNamed) {
    TempDir dir;
    WriteFile(dir / "data", "a file, not a folder");
    const LedgerWrite write = Ledger(dir / "data/qifimport").Append(kKey, {Entry(1)});
    EXPECT_NE(write.problem.find("cannot be created"), std::string::npos) << write.problem;
    // With an empty folder path, reads report a problem and additions fail.
    EXPECT_NE(Ledger({}).Read(kKey).problem, "");
    EXPECT_TRUE(Ledger({}).Append(kKey, {Entry(1)}).failed());
}

// The system's file calls, each write held back a moment, so that a second
// addition comes while the first is half way.
class SlowFileOps final : public FileOps {
  public:
    // Every override passes its call straight to the system's file operations. Only Write differs.
    std::error_code OpenRead(const std::filesystem::path& path, bool followLinks,
                             Handle& file) override {
        return System().OpenRead(path, followLinks, file);
    }
    std::error_code Read(Handle file, char* buffer, std::size_t size, std::size_t& got) override {
        return System().Read(file, buffer, size, got);
    }
    std::error_code Rewind(Handle file) override { return System().Rewind(file); }
    std::error_code Status(Handle file, FileStatus& status) override {
        return System().Status(file, status);
    }
    std::error_code StatusAt(const std::filesystem::path& path, FileStatus& status) override {
        return System().StatusAt(path, status);
    }
    std::error_code TargetStatusAt(const std::filesystem::path& path, FileStatus& status) override {
        return System().TargetStatusAt(path, status);
    }
    std::error_code ListFolder(const std::filesystem::path& folder,
                               std::vector<std::filesystem::path>& entries) override {
        return System().ListFolder(folder, entries);
    }
    std::error_code CreateUnnamed(const std::filesystem::path& folder, int mode,
                                  Handle& file) override {
        return System().CreateUnnamed(folder, mode, file);
    }
    std::error_code CreateNew(const std::filesystem::path& path, int mode, Handle& file) override {
        return System().CreateNew(path, mode, file);
    }
    std::error_code Write(Handle file, std::string_view bytes) override {
        // The 30 ms pause on each write makes concurrent additions overlap while one is still
        // writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return System().Write(file, bytes);
    }
    std::error_code Flush(Handle file) override { return System().Flush(file); }
    std::error_code CopyAccess(Handle file, const FileStatus& from) override {
        return System().CopyAccess(file, from);
    }
    std::error_code Close(Handle file) override { return System().Close(file); }
    std::error_code Link(Handle file, const std::filesystem::path& path) override {
        return System().Link(file, path);
    }
    std::error_code HardLink(const std::filesystem::path& existing,
                             const std::filesystem::path& link) override {
        return System().HardLink(existing, link);
    }
    std::error_code Replace(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
        return System().Replace(from, to);
    }
    std::error_code MoveNew(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
        return System().MoveNew(from, to);
    }
    std::error_code SyncFolder(const std::filesystem::path& folder) override {
        return System().SyncFolder(folder);
    }
    std::error_code Remove(const std::filesystem::path& path) override {
        return System().Remove(path);
    }

  private:
    // SystemFileOps() is called again on each use rather than stored.
    static FileOps& System() { return SystemFileOps(); }
};

// One entry is stored first. Each of four threads then adds ten entries with distinct fitids:
// thread r adds F(1+10r) to F(10+10r). None may fail and none may be lost, which gives 1 + 4 × 10
// = 41.
TEST(Ledger, TwoAdditionsAtOnceBothArrive) {
    TempDir dir;
    SlowFileOps ops;
    const Ledger ledger(dir.path(), ops);
    ASSERT_FALSE(ledger.Append(kKey, Entries(0, 1)).failed());
    constexpr int kRuns = 4;
    std::atomic<int> failed{0};
    std::vector<std::thread> runs;
    for (int r = 0; r < kRuns; ++r) {
        // r is captured by value so each thread keeps its own range. The ledger and the counter
        // are shared by reference.
        runs.emplace_back([&, r] {
            if (ledger.Append(kKey, Entries(1 + r * 10, 11 + r * 10)).failed()) {
                ++failed;
            }
        });
    }
    for (auto& run : runs) {
        run.join();
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ledger.Read(kKey).entries.size(), 1U + kRuns * 10);
}

#ifndef _WIN32
TEST(Ledger, ARunKilledWhileAddingLeavesTheLedgerAndTheLockFree) {
    for (const Step step : {Step::Write, Step::Flush, Step::Link}) {
        TempDir dir;
        const Ledger good(dir.path());
        ASSERT_FALSE(good.Append(kKey, Entries(0, 2)).failed());
        const std::string before = ReadFile(good.PathOf(kKey));
        // The child kills itself at the given step instead of returning an error. The parent
        // expects a signal-terminated child, an unchanged ledger and no leftover files.
        const pid_t child = ::fork();
        if (child == 0) {
            FailingFileOps ops(step, std::errc::io_error);
            ops.KillInstead();
            // _exit is reached only if no kill happened. The WIFSIGNALED assertion then fails.
            Ledger(dir.path(), ops).Append(kKey, Entries(2, 4));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << static_cast<int>(step);
        EXPECT_EQ(ReadFile(good.PathOf(kKey)), before);
        EXPECT_EQ(Names(dir.path()), LedgerNames(good));
        // The lock went with the killed run: the next one gets it at once.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_FALSE(good.Append(kKey, Entries(2, 4)).failed());
        // Because the lock was released when the process died, an addition finishing within a
        // second shows that no wait on a stale lock occurred.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(good.Read(kKey).entries.size(), 4U);
    }
}

// An absolute XDG_DATA_HOME gets qifimport appended. A relative, empty or unset one falls back to
// $HOME/.local/share/qifimport.
TEST(DefaultLedgerFolder, FollowsTheXdgRules) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv may change the memory that getenv's pointers refer to.
    const std::string savedData = oldData != nullptr ? oldData : "";
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    const struct {
        const char* data;  // nullptr: unset
        std::string folder;
    } cases[] = {
        {"/x/data", "/x/data/qifimport"},
        {"relative/data", "/home/u/.local/share/qifimport"},
        {"", "/home/u/.local/share/qifimport"},
        {nullptr, "/home/u/.local/share/qifimport"},
    };
    ::setenv("HOME", "/home/u", 1);
    for (const auto& c : cases) {
        if (c.data != nullptr) {
            ::setenv("XDG_DATA_HOME", c.data, 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(DefaultLedgerFolder(), std::filesystem::path(c.folder)) << c.folder;
    }
    if (oldData != nullptr) {
        ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    ::setenv("HOME", savedHome.c_str(), 1);
}
#endif

}  // namespace
}  // namespace qifimport
