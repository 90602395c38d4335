// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fnv1a.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qifimport {
namespace {

TEST(Fnv1a128, PublishedAndIndependentValues) {
    struct Case {
        std::string input;
        const char* hash;
    };
    // The empty text gives the offset basis; "a" and "foobar" are the
    // published test values; the others come from a plain implementation
    // with Python's unbounded integers (bytes above 0x7F, many rounds).
    const Case cases[] = {
        {"", "6C62272E07BB014262B821756295C58D"},
        {"a", "D228CB696F1A8CAF78912B704E4A8964"},
        {"foobar", "343E1662793C64BF6F0D3597BA446F18"},
        {"\xFF\xFF\xFF", "A68B3A0A9E8B5822836DBC7895A2FD34"},
        {std::string(100, 'x'), "F7EBFC4D8ADA37B1F224C09A906B519D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fnv1a128(c.input).Hex(), c.hash) << c.input.size();
        EXPECT_EQ(Fnv1a128In64BitHalves(c.input).Hex(), c.hash) << c.input.size();
        // Hashed in two pieces, the second continuing from the first.
        const std::string_view text = c.input;
        for (const std::size_t cut : {std::size_t{0}, text.size() / 2, text.size()}) {
            EXPECT_EQ(Fnv1a128(text.substr(cut), Fnv1a128(text.substr(0, cut))).Hex(), c.hash);
            EXPECT_EQ(
                Fnv1a128In64BitHalves(text.substr(cut), Fnv1a128In64BitHalves(text.substr(0, cut)))
                    .Hex(),
                c.hash);
        }
    }
}

}  // namespace
}  // namespace qifimport
