// Statement files as the stand-in for the accounting product imports them.
// Every other input gets the right header, so that the body is reached.
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/tallystone-standin/standin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size % 2 == 0) {
        bytes.insert(0,
                     "OFXHEADER: 100\r\nDATA: OFXSGML\r\nVERSION: 102\r\nSECURITY: NONE\r\n"
                     "ENCODING: USASCII\r\nCHARSET: 1252\r\nCOMPRESSION: NONE\r\n"
                     "OLDFILEUID: NONE\r\nNEWFILEUID: NONE\r\n");
    }
    const auto file = qifimport::fuzz::WriteInput(
        "in.tsw", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const standin::Statement statement = standin::ReadStatement(file);
    if (statement.error.empty() && statement.account == nullptr) {
        __builtin_trap();
    }
    return 0;
}
