#pragma once

#include <string>
#include <system_error>

#include "common/file_io.h"

namespace qifimport::testing {

/// The system's file calls, with one of them failing as told: a full disk
/// on a write, an I/O error on the flush or the close, a rename that is
/// refused. The step fails after `skip` calls of it went through; the
/// failing call still releases what it was given.
class FailingFileOps final : public FileOps {
  public:
    enum class Step { None, CreateNew, Write, Flush, Close, Replace };

    FailingFileOps(Step step, std::errc error, int skip = 0)
        : step_(step), error_(std::make_error_code(error)), skip_(skip) {}

    std::error_code CreateNew(const std::filesystem::path& path, int mode, Handle& file) override {
        if (Fails(Step::CreateNew)) {
            return error_;
        }
        return SystemFileOps().CreateNew(path, mode, file);
    }
    std::error_code Write(Handle file, std::string_view bytes) override {
        if (Fails(Step::Write)) {
            // Half of it reaches the file, as on a disk that fills up.
            SystemFileOps().Write(file, bytes.substr(0, bytes.size() / 2));
            return error_;
        }
        return SystemFileOps().Write(file, bytes);
    }
    std::error_code Flush(Handle file) override {
        return Fails(Step::Flush) ? error_ : SystemFileOps().Flush(file);
    }
    std::error_code Close(Handle file) override {
        const auto closed = SystemFileOps().Close(file);
        return Fails(Step::Close) ? error_ : closed;
    }
    std::error_code Replace(const std::filesystem::path& from,
                            const std::filesystem::path& to) override {
        return Fails(Step::Replace) ? error_ : SystemFileOps().Replace(from, to);
    }
    std::error_code Remove(const std::filesystem::path& path) override {
        return SystemFileOps().Remove(path);
    }

  private:
    bool Fails(Step step) { return step == step_ && skip_-- <= 0; }

    Step step_;
    std::error_code error_;
    int skip_;
};

}  // namespace qifimport::testing
