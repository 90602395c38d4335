// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#ifndef _WIN32
#include <sys/resource.h>

#include <fstream>
#include <string>
#endif

namespace qifimport::testing {

/// True in a build with AddressSanitizer, which reserves far more address
/// space than a test's address-space limit (RLIMIT_AS, ulimit -v) allows.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#ifndef _WIN32
/// The address space the process has mapped now, in bytes: what a limit
/// (RLIMIT_AS) must leave room for before the work under test.
inline rlim_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            rlim_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}
#endif

}  // namespace qifimport::testing
