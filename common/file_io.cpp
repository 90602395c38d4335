#include "common/file_io.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace qifimport {

namespace {

// A name nobody else is likely to pick: the folder may be shared with other
// programs, and CreateNew refuses a name that exists, so a clash only costs a
// retry.
std::string FreshName() {
    static std::atomic<unsigned> counter{0};
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= (static_cast<std::uint64_t>(device()) << 32U) ^ device();
    } catch (...) {
        // The clock and the counter still make the name unique enough.
    }
    seed += counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".qifimport-";
    for (int i = 0; i < 10; ++i) {
        name += kDigits[seed % 36];
        seed /= 36;
    }
    return name + ".tmp";
}

}  // namespace

std::string FileError::Reason() const {
    return code ? code.message() : std::string();
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, FileError* error) {
    const auto fail = [&](const char* operation) -> std::optional<std::string> {
        if (error != nullptr) {
            *error = {operation, path,
                      std::error_code(errno != 0 ? errno : EIO, std::generic_category())};
        }
        return std::nullopt;
    };
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail("open");
    }
    errno = 0;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return fail("read");
    }
    return bytes;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

NewFile::NewFile(const std::filesystem::path& folder, int mode, FileOps& ops) : ops_(ops) {
    std::error_code ec;
    for (int attempt = 0; attempt < 16; ++attempt) {
        path_ = folder / FreshName();
        ec = ops_.CreateNew(path_, mode, file_);
        if (ec != std::errc::file_exists) {
            break;
        }
    }
    if (ec) {
        error_ = {"create", folder, ec};
        path_.clear();
        return;
    }
    open_ = true;
}

NewFile::~NewFile() {
    Close();
    if (!keep_ && !path_.empty()) {
        ops_.Remove(path_);
    }
}

bool NewFile::Write(std::string_view bytes) {
    if (!open_ || error_.failed()) {
        return false;
    }
    // Small pieces (libxml2 hands over a few kilobytes at a time) are
    // gathered so the system sees large writes.
    constexpr std::size_t kBufferSize = 1U << 20U;
    if (buffer_.size() + bytes.size() > kBufferSize && !FlushBuffer()) {
        return false;
    }
    if (bytes.size() >= kBufferSize) {
        if (const auto e = ops_.Write(file_, bytes)) {
            error_ = {"write", path_, e};
            return false;
        }
        return true;
    }
    buffer_.append(bytes);
    return true;
}

bool NewFile::FlushBuffer() {
    if (buffer_.empty()) {
        return true;
    }
    const auto e = ops_.Write(file_, buffer_);
    buffer_.clear();
    if (e) {
        error_ = {"write", path_, e};
        return false;
    }
    return true;
}

void NewFile::Close() {
    if (open_) {
        open_ = false;
        // A close can fail too (a delayed write error): then nothing was written.
        if (const auto e = ops_.Close(file_); e && !error_.failed()) {
            error_ = {"close", path_, e};
        }
    }
}

FileError NewFile::Finish() {
    if (open_ && !error_.failed() && FlushBuffer()) {
        if (const auto e = ops_.Flush(file_)) {
            error_ = {"flush", path_, e};
        }
    }
    Close();
    return error_;
}

FileError NewFile::Replace(const std::filesystem::path& target) {
    if (Finish().failed()) {
        return error_;
    }
    if (const auto e = ops_.Replace(path_, target)) {
        error_ = {"replace", target, e};
        return error_;
    }
    keep_ = true;
    return {};
}

FileError NewFile::Keep() {
    if (!Finish().failed()) {
        keep_ = true;
    }
    return error_;
}

FileError WriteNewFile(const std::filesystem::path& folder,
                       std::initializer_list<std::string_view> parts,
                       std::filesystem::path& created, int mode, FileOps& ops) {
    NewFile file(folder, mode, ops);
    for (const auto part : parts) {
        file.Write(part);
    }
    const FileError error = file.Keep();
    if (!error.failed()) {
        created = file.path();
    }
    return error;
}

FileError WriteFileWhole(const std::filesystem::path& target,
                         std::initializer_list<std::string_view> parts, int mode, FileOps& ops) {
    NewFile file(FolderOf(target), mode, ops);
    for (const auto part : parts) {
        file.Write(part);
    }
    FileError error = file.Replace(target);
    if (error.failed()) {
        // The user knows the file by the target's name, not the new file's.
        error.path = target;
    }
    return error;
}

}  // namespace qifimport
