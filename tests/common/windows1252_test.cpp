// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace qifimport {
namespace {

TEST(Windows1252, TextOutsideTheCodePageIsSpeltByItsClosestLetters) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Shop 12", "Shop 12"},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "L\xC3\xB3"
         "dz"},                               // Łódź keeps its ó, which the code page has
        {"\xC5\x91\xC8\x99\xC5\xA3", "ost"},  // ő ș ţ
        {"\xC4\x90\xC4\x91\xC4\xA6\xC4\xA7", "DdHh"},  // Đ đ Ħ ħ
        {"\xC4\xB1\xC5\xA6\xC5\xA7\xC5\x82", "iTtl"},  // ı Ŧ ŧ ł
        {"\xC5\x80", "l\xC2\xB7"},                     // ŀ: l and the middle dot
        {"\xE1\xBA\x9E", "SS"},                        // capital ß
        {"\xEF\xAC\x81", "fi"},                        // the ligature
        {"a\xE2\x80\x90"
         "b",
         "a-b"},                                                                   // a hyphen
        {"e\xCC\x81", "\xC3\xA9"},                                                 // composed
        {"\xE2\x82\xAC\xC5\xB8\xE2\x80\x9C", "\xE2\x82\xAC\xC5\xB8\xE2\x80\x9C"},  // € Ÿ “
        {"\xE4\xB8\xAD\xF0\x9F\x92\xB0", "??"},                                    // nothing close
        {"\xC2\x81", "?"},                                                         // a C1 control
        {"a\xFF"
         "b",
         "a?b"},  // not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252::ToRepertoire(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace qifimport
