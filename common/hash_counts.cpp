// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/hash_counts.h"

namespace qifimport {

namespace {

constexpr std::size_t kFirstSlots = 64;

}  // namespace

// The slot where `key` is, or the free one where it would go. The table
// size is a power of two and never more than half full.
std::size_t HashCounts::SlotOf(const Hash128& key) const {
    const std::size_t mask = slots_.size() - 1;
    auto slot = static_cast<std::size_t>((key.low ^ key.high) * 0x9E3779B97F4A7C15ULL) & mask;
    while (slots_[slot].count != 0 && !(slots_[slot].key == key)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void HashCounts::Grow() {
    std::vector<Slot> old(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
        if (slot.count != 0) {
            slots_[SlotOf(slot.key)] = slot;
        }
    }
}

std::uint32_t HashCounts::Count(const Hash128& key) {
    if ((size_ + 1) * 2 > slots_.size()) {
        Grow();
    }
    Slot& slot = slots_[SlotOf(key)];
    if (slot.count == 0) {
        slot.key = key;
        ++size_;
    }
    return slot.count++;
}

}  // namespace qifimport
