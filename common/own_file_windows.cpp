#include "common/file_io.h"
#include "common/own_file.h"

namespace qifimport {

// C:\Temp belongs to the accounting product on Windows; the file is read as
// it is.
OwnFileRead ReadOwnFile(const std::filesystem::path& path) {
    OwnFileRead result;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        result.status = OwnFileRead::Status::Missing;
        return result;
    }
    FileError error;
    if (auto bytes = ReadWholeFile(path, &error)) {
        result.status = OwnFileRead::Status::Read;
        result.bytes = std::move(*bytes);
    } else {
        result.status = OwnFileRead::Status::Failed;
        result.reason = error.Reason();
    }
    return result;
}

}  // namespace qifimport
