// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

namespace qifimport {

/// Keeps an object until the process ends and never destroys it, for a
/// program that ends as soon as its work is done: the system takes back the
/// memory of a large structure at once, where destroying it piece by piece
/// costs a quarter of a run (the statement document and the transactions of
/// 100,000 transactions are millions of small blocks). The objects stay
/// reachable, so a leak checker does not report them. Only for objects
/// whose destructor releases memory and nothing else: files, locks and
/// buffers to flush must be closed by their owner before.
template <typename T>
T& KeepTillExit(std::unique_ptr<T> object) {
    // Never destroyed, by design; its elements neither.
    static auto* const kept = new std::vector<std::unique_ptr<T>>();
    kept->push_back(std::move(object));
    return *kept->back();
}

}  // namespace qifimport
