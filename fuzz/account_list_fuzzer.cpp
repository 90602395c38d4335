// Account list bytes: the dialog's reading of the names and the run window's
// lookup of an account, with names taken from the list itself.
#include <cstdlib>

#include "conversion/account_list.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qifimport;
    const auto file = fuzz::WriteInput("olacclst.dat", data, size);
    const AccountNames names = ReadAccountNames(file);
    std::size_t asked = 0;
    for (const auto& name : names.names) {
        CAcctInfo account;
        const bool found = ReadAcctInfo(file, name, account);
        // A listed name without blanks around it is always found.
        if (!found && !name.empty() && name.front() != ' ' && name.back() != ' ') {
            std::abort();
        }
        if (++asked == 4) {
            break;
        }
    }
    CAcctInfo none;
    ReadAcctInfo(file, "", none);
    return 0;
}
