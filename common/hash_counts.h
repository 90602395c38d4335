// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/fnv1a.h"

namespace qifimport {

/// How often each 128-bit hash came: one flat table of open addressing, no
/// allocation per key, for the hundreds of thousands of transactions a
/// statement may have.
class HashCounts {
  public:
    /// How often `key` came before; counts it once more.
    std::uint32_t Count(const Hash128& key);
    /// How many different keys came.
    std::size_t size() const { return size_; }

  private:
    struct Slot {
        Hash128 key;
        // 0: the slot is free.
        std::uint32_t count = 0;
    };
    std::size_t SlotOf(const Hash128& key) const;
    void Grow();

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

}  // namespace qifimport
