// SPDX-License-Identifier: GPL-3.0-or-later
// Account list bytes: the dialog's reading of the names and the run window's
// lookup of an account, with names taken from the list itself.
#include <cstdlib>

#include "conversion/account_list.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qifimport;
    const auto file = fuzz::WriteInput("olacclst.dat", data, size);
    const AccountList list = ReadAccountList(file);
    std::size_t asked = 0;
    for (const auto& name : list.Names()) {
        CAcctInfo account;
        // A listed name is always found.
        if (!ReadAcctInfo(file, name, account) || account.AcctName != name) {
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
