#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
#ifndef _WIN32
    // GUI tests never need a display: Qt's offscreen platform. Not on
    // Windows, which always has a desktop (Xvfb under Wine) and where the
    // offscreen platform has no fonts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
