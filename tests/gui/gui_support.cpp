// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/gui/gui_support.h"

#include <gtest/gtest.h>

#include "common/file_exists.h"
#include "common/utf8.h"

namespace qifimport::testing {

QString FakePlatform::ShortPath(const QString& path) {
    if (!FileExists(utf8::ToPath(path.toStdString()))) {
        return {};
    }
    return shortPathOf ? shortPathOf(path) : path;
}

namespace {

// One QApplication for the whole test program, made after the shared main
// has chosen the offscreen platform.
class QtEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "gui_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

  private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
}  // namespace qifimport::testing
