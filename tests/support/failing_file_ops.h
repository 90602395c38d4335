// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_io.h"

namespace qifimport::testing {

/// The system's file calls, with one of them failing as told: a full disk
/// on a write, an I/O error on a read, the flush or the close, a rename
/// that is refused. The step fails after `skip` calls of it went through;
/// the failing call still releases what it was given. Every call is
/// written down by its step's name, so a test can check their order; and a
/// step can end the process instead (a kill at that moment).
class FailingFileOps final : public FileOps {
  public:
    enum class Step {
        None,
        OpenRead,
        Read,
        CreateUnnamed,
        CreateNew,
        Write,
        Flush,
        CopyAccess,
        Close,
        Link,
        HardLink,
        Replace,
        MoveNew,
        SyncFolder,
        TargetStatusAt,
        ListFolder,
    };

    FailingFileOps(Step step, std::errc error, int skip = 0)
        : step_(step), error_(std::make_error_code(error)), skip_(skip) {}

    /// Ends the process with SIGKILL at the step instead of failing it.
    void KillInstead() { kill_ = true; }
    /// Fails `step` too, at every call, with `error`: a second fault, such
    /// as a file system without links that is full as well.
    void AlsoFail(Step step, std::errc error) {
        also_ = step;
        alsoError_ = std::make_error_code(error);
    }
    /// Runs `act` at the step (once, after `skip` calls) and lets the call
    /// go through instead of failing it: another program acting just then.
    void ActInstead(std::function<void()> act) { act_ = std::move(act); }
    /// Runs `run` once, just before the first call of `step`: another
    /// program doing something at that moment.
    void Before(Step step, std::function<void()> run) {
        beforeStep_ = step;
        before_ = std::move(run);
    }
    /// Behaves as Linux without /proc: unnamed files can be made but never
    /// given a name.
    void NoProc() { proc_ = false; }
    /// Behaves as a file system that cannot create unnamed files, so that
    /// new files get a temporary name at once.
    void NoUnnamedFiles() { unnamed_ = false; }

    std::vector<std::string> calls;

    std::error_code OpenRead(const std::filesystem::path& path, bool followLinks,
                             Handle& file) override {
        return Fails(Step::OpenRead, "OpenRead") ? failure_
                                                 : System().OpenRead(path, followLinks, file);
    }
    std::error_code Read(Handle file, char* buffer, std::size_t size, std::size_t& got) override {
        if (Fails(Step::Read, "Read")) {
            got = 0;
            return failure_;
        }
        return System().Read(file, buffer, size, got);
    }
    std::error_code Rewind(Handle file) override { return System().Rewind(file); }
    std::error_code Status(Handle file, FileStatus& status) override {
        return System().Status(file, status);
    }
    std::error_code StatusAt(const std::filesystem::path& path, FileStatus& status) override {
        return System().StatusAt(path, status);
    }
    // Recorded only when they are the step that fails, so that the calls
    // of the writes stay as they are.
    std::error_code TargetStatusAt(const std::filesystem::path& path, FileStatus& status) override {
        if (step_ == Step::TargetStatusAt && Fails(Step::TargetStatusAt, "TargetStatusAt")) {
            return failure_;
        }
        return System().TargetStatusAt(path, status);
    }
    std::error_code ListFolder(const std::filesystem::path& folder,
                               std::vector<std::filesystem::path>& entries) override {
        if (step_ == Step::ListFolder && Fails(Step::ListFolder, "ListFolder")) {
            return failure_;
        }
        return System().ListFolder(folder, entries);
    }
    std::error_code CreateUnnamed(const std::filesystem::path& folder, int mode,
                                  Handle& file) override {
        if (!unnamed_) {
            calls.emplace_back("CreateUnnamed");
            return std::make_error_code(std::errc::operation_not_supported);
        }
        return Fails(Step::CreateUnnamed, "CreateUnnamed")
                   ? failure_
                   : System().CreateUnnamed(folder, mode, file);
    }
    std::error_code CreateNew(const std::filesystem::path& path, int mode, Handle& file) override {
        return Fails(Step::CreateNew, "CreateNew") ? failure_
                                                   : System().CreateNew(path, mode, file);
    }
    std::error_code Write(Handle file, std::string_view bytes) override {
        if (Fails(Step::Write, "Write")) {
            // Half of it reaches the file, as on a disk that fills up.
            System().Write(file, bytes.substr(0, bytes.size() / 2));
            return failure_;
        }
        return System().Write(file, bytes);
    }
    std::error_code Flush(Handle file) override {
        return Fails(Step::Flush, "Flush") ? failure_ : System().Flush(file);
    }
    std::error_code CopyAccess(Handle file, const FileStatus& from) override {
        return Fails(Step::CopyAccess, "CopyAccess") ? failure_ : System().CopyAccess(file, from);
    }
    std::error_code Close(Handle file) override {
        const auto closed = System().Close(file);
        return Fails(Step::Close, "Close") ? failure_ : closed;
    }
    std::error_code Link(Handle file, const std::filesystem::path& path) override {
        if (!proc_) {
            calls.emplace_back("Link");
            return std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return Fails(Step::Link, "Link") ? failure_ : System().Link(file, path);
    }
    std::error_code HardLink(const std::filesystem::path& existing,
                             const std::filesystem::path& link) override {
        return Fails(Step::HardLink, "HardLink") ? failure_ : System().HardLink(existing, link);
    }
    std::error_code Replace(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
        return Fails(Step::Replace, "Replace") ? failure_ : System().Replace(from, to);
    }
    std::error_code MoveNew(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
        return Fails(Step::MoveNew, "MoveNew") ? failure_ : System().MoveNew(from, to);
    }
    std::error_code SyncFolder(const std::filesystem::path& folder) override {
        return Fails(Step::SyncFolder, "SyncFolder") ? failure_ : System().SyncFolder(folder);
    }
    std::error_code Remove(const std::filesystem::path& path) override {
        return System().Remove(path);
    }

  private:
    static FileOps& System() { return SystemFileOps(); }

    bool Fails(Step step, const char* name) {
        calls.emplace_back(name);
        if (step == beforeStep_ && before_) {
            std::exchange(before_, nullptr)();
        }
        if (step == also_) {
            failure_ = alsoError_;
            return true;
        }
        if (step != step_ || skip_-- > 0) {
            return false;
        }
        if (act_) {
            auto act = std::move(act_);
            act_ = nullptr;
            step_ = Step::None;
            act();
            return false;
        }
        failure_ = error_;
        if (kill_) {
#ifdef SIGKILL
            std::raise(SIGKILL);
#else
            std::_Exit(137);
#endif
        }
        return true;
    }

    Step step_;
    std::error_code error_;
    Step also_ = Step::None;
    std::error_code alsoError_;
    std::function<void()> act_;
    std::error_code failure_;  // what the failing call returns
    bool proc_ = true;
    Step beforeStep_ = Step::None;
    std::function<void()> before_;
    int skip_;
    bool kill_ = false;
    bool unnamed_ = true;
};

}  // namespace qifimport::testing
