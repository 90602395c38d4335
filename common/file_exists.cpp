#include "common/file_exists.h"

#include <system_error>

namespace qifimport {

bool FileExists(const std::filesystem::path& path) noexcept {
    if (path.empty()) {
        return false;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return false;
    }
    return !std::filesystem::is_directory(status);
}

}  // namespace qifimport
