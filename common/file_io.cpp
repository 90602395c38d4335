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

FileError WriteNewFile(const std::filesystem::path& folder,
                       std::initializer_list<std::string_view> parts,
                       std::filesystem::path& created, int mode, FileOps& ops) {
    FileOps::Handle file{};
    std::filesystem::path path;
    std::error_code ec;
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = folder / FreshName();
        ec = ops.CreateNew(path, mode, file);
        if (ec != std::errc::file_exists) {
            break;
        }
    }
    if (ec) {
        return {"create", folder, ec};
    }
    FileError error;
    for (const auto part : parts) {
        if (const auto e = ops.Write(file, part)) {
            error = {"write", path, e};
            break;
        }
    }
    if (!error.failed()) {
        if (const auto e = ops.Flush(file)) {
            error = {"flush", path, e};
        }
    }
    // A close can fail too (a delayed write error): then nothing was written.
    if (const auto e = ops.Close(file); e && !error.failed()) {
        error = {"close", path, e};
    }
    if (error.failed()) {
        ops.Remove(path);
        return error;
    }
    created = std::move(path);
    return {};
}

FileError WriteFileWhole(const std::filesystem::path& target,
                         std::initializer_list<std::string_view> parts, int mode, FileOps& ops) {
    std::filesystem::path written;
    if (auto error = WriteNewFile(FolderOf(target), parts, written, mode, ops); error.failed()) {
        error.path = target;
        return error;
    }
    if (const auto e = ops.Replace(written, target)) {
        ops.Remove(written);
        return {"replace", target, e};
    }
    return {};
}

}  // namespace qifimport
