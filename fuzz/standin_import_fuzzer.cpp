// SPDX-License-Identifier: GPL-3.0-or-later
// Statement files as the stand-in for the accounting product imports them.
// Every other input gets the right header, so that the body is reached.
#include <string>

#include "fuzz/fuzz_support.h"
#include "statement/tsw_file.h"
#include "tools/tallystone-standin/standin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size % 2 == 0) {
        bytes.insert(0, qifimport::CTSWFile::kHeader);
    }
    const auto file = qifimport::fuzz::WriteInput(
        "in.tsw", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const standin::Statement statement = standin::ReadStatement(file);
    if (statement.error.empty() && statement.account == nullptr) {
        __builtin_trap();
    }
    return 0;
}
