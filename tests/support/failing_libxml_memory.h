// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <libxml/xmlmemory.h>

#include <cstddef>

namespace qifimport::testing {

/// While one lives, one of libxml2's allocations fails: the one after
/// `allowed` others went through, as when memory runs out halfway through
/// building a tree. Only that one fails, so that a failure libxml2 does not
/// report, or that its caller does not check, shows as something missing.
/// The allocations that go through use libxml2's own allocator.
class FailingLibxmlMemory {
  public:
    explicit FailingLibxmlMemory(int allowed) {
        xmlMemGet(&free_, &malloc_, &realloc_, &strdup_);
        left_ = allowed;
        xmlMemSetup(free_, Malloc, Realloc, Strdup);
    }
    ~FailingLibxmlMemory() { xmlMemSetup(free_, malloc_, realloc_, strdup_); }
    FailingLibxmlMemory(const FailingLibxmlMemory&) = delete;
    FailingLibxmlMemory& operator=(const FailingLibxmlMemory&) = delete;

  private:
    static bool Allowed() { return left_-- != 0; }
    static void* Malloc(std::size_t size) { return Allowed() ? malloc_(size) : nullptr; }
    static void* Realloc(void* p, std::size_t size) {
        return Allowed() ? realloc_(p, size) : nullptr;
    }
    static char* Strdup(const char* s) { return Allowed() ? strdup_(s) : nullptr; }

    static inline int left_ = 0;
    static inline xmlFreeFunc free_ = nullptr;
    static inline xmlMallocFunc malloc_ = nullptr;
    static inline xmlReallocFunc realloc_ = nullptr;
    static inline xmlStrdupFunc strdup_ = nullptr;
};

}  // namespace qifimport::testing
