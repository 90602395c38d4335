// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/kept_till_exit.h"

#include <gtest/gtest.h>

namespace qifimport {
namespace {

struct Counted {
    explicit Counted(int* counter) : destroyed(counter) {}
    ~Counted() { ++*destroyed; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int* destroyed;
};

// What is kept is the object handed over, and it outlives every owner.
TEST(KeepTillExit, KeepsTheObjectAndNeverDestroysIt) {
    static int destroyed = 0;
    auto first = std::make_unique<Counted>(&destroyed);
    const Counted* const handed = first.get();
    Counted& kept = KeepTillExit(std::move(first));
    EXPECT_EQ(&kept, handed);
    Counted& second = KeepTillExit(std::make_unique<Counted>(&destroyed));
    EXPECT_NE(&second, &kept);
    EXPECT_EQ(kept.destroyed, &destroyed);  // still there after another one came
    EXPECT_EQ(destroyed, 0);
}

}  // namespace
}  // namespace qifimport
