// The Linux platform against the real freedesktop machinery: a *.tsw type
// and its default program registered in temporary XDG folders, and a help
// file compiled for the test.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <cstdlib>

#include "app/platform/linux_platform.h"
#include "tests/gui/gui_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::RunCommand;
using testing::TempDir;
using testing::WriteFile;

// GIO reads the XDG folders once per process, so this is the only test here
// that asks it anything.
TEST(LinuxPlatform, FindsTheProgramRegisteredForTswFiles) {
    TempDir xdg;
    const auto data = xdg / "data";
    const auto config = xdg / "config";
    std::filesystem::create_directories(data / "mime" / "packages");
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(config);
    WriteFile(data / "mime" / "packages" / "x-tallystone-statement.xml",
              "<?xml version=\"1.0\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"application/x-tallystone-statement\">\n"
              "    <comment>Statement file</comment>\n"
              "    <glob pattern=\"*.tsw\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    const auto update = RunCommand("update-mime-database", {(data / "mime").string()});
    ASSERT_EQ(update.status, 0) << update.err;
    // The entry starts the importer through env, as entries for programs
    // under Wine or Flatpak do; the importer writes down what it got.
    const auto importer = xdg / "bin with blank" / "importer";
    const auto received = xdg / "received";
    std::filesystem::create_directories(importer.parent_path());
    WriteFile(importer, "#!/bin/sh\nprintf '%s|%s|%s' \"$SOME_VAR\" \"$#\" \"$1\" > '" +
                            received.string() + ".part' && mv '" + received.string() + ".part' '" +
                            received.string() + "'\n");
    std::filesystem::permissions(importer, std::filesystem::perms::owner_all);
    WriteFile(data / "applications" / "test-importer.desktop",
              "[Desktop Entry]\nType=Application\nName=Test importer\nExec=env SOME_VAR=1 \"" +
                  importer.string() + "\" %f\nMimeType=application/x-tallystone-statement;\n");
    WriteFile(config / "mimeapps.list",
              "[Default Applications]\napplication/x-tallystone-statement=test-importer.desktop\n");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    LinuxPlatform platform;
    EXPECT_EQ(platform.AssociatedExecutable("NOSUCHTYPE"), "");
    const QString env = QStandardPaths::findExecutable("env");
    EXPECT_EQ(platform.AssociatedExecutable("tsw"), env);
    const QString executable = platform.AssociatedExecutable("TSW");
    EXPECT_EQ(executable, env);

    // Started the way the desktop starts it: Exec's own arguments kept, the
    // file in place of %f.
    const auto statement = xdg / "june statement.tsw";
    WriteFile(statement, "x");
    ASSERT_TRUE(platform.StartProgram(executable, QString::fromStdString(statement.string())));
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(received), 10000);
    EXPECT_EQ(testing::ReadFile(received), "1|1|" + statement.string());

    // A program that cannot be started says so.
    EXPECT_FALSE(platform.StartProgram(QString::fromStdString((xdg / "gone").string()),
                                       QString::fromStdString(statement.string())));
}

TEST(LinuxPlatform, ShortPathIsThePathOfAnExistingFile) {
    TempDir dir;
    WriteFile(dir / "a b.tsw", "x");
    LinuxPlatform platform;
    const QString file = QString::fromStdString((dir / "a b.tsw").string());
    EXPECT_EQ(platform.ShortPath(file), file);
    EXPECT_EQ(platform.ShortPath(file + "x"), "");
    EXPECT_EQ(platform.ShortPath(QString::fromStdString(dir.path().string())), "");
}

// Builds a help file with two topics that link to each other.
std::filesystem::path BuildHelpFile(const TempDir& dir) {
    std::filesystem::create_directories(dir / "src" / "olb_oz_additions");
    WriteFile(dir / "src" / "olb_oz_additions" / "task_qif_ofx_convert.htm",
              "<html><head><title>Converting</title></head><body><h1>Converting a QIF file</h1>"
              "<p>See <a href=\"task_qif_ofx_convert_accounts.htm\">missing accounts</a>.</p>"
              "</body></html>");
    WriteFile(dir / "src" / "olb_oz_additions" / "task_qif_ofx_convert_accounts.htm",
              "<html><head><title>Accounts</title></head><body><h1>When an account is "
              "missing</h1></body></html>");
    WriteFile(dir / "src" / "olb.hhp",
              "[OPTIONS]\nCompiled file=olb.chm\nDefault topic=olb_oz_additions/"
              "task_qif_ofx_convert.htm\nTitle=Help\n\n[FILES]\n"
              "olb_oz_additions/task_qif_ofx_convert.htm\n"
              "olb_oz_additions/task_qif_ofx_convert_accounts.htm\n");
    const std::string command =
        "cd " + testing::ShellQuote((dir / "src").string()) + " && chmcmd olb.hhp >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return dir / "src" / "olb.chm";
}

TEST(LinuxPlatform, HelpWindowShowsATopicAndFollowsItsLinks) {
    TempDir dir;
    const auto chm = BuildHelpFile(dir);
    ASSERT_TRUE(std::filesystem::exists(chm));
    const QString file = QString::fromStdString(chm.string());

    LinuxPlatform platform;
    platform.ShowHelp(nullptr, file + "::/olb_oz_additions/task_qif_ofx_convert.htm");
    ChmHelpWindow* window = platform.helpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Converting");
    QTextBrowser* browser = window->browser();
    EXPECT_TRUE(browser->toPlainText().contains("Converting a QIF file"));

    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Click the link text.
    QTextCursor link = browser->document()->find("missing accounts");
    ASSERT_FALSE(link.isNull());
    link.setPosition(link.selectionStart() + 2);
    const QPoint at = browser->cursorRect(link).center();
    ASSERT_EQ(browser->anchorAt(at), "task_qif_ofx_convert_accounts.htm");
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser->toPlainText().contains("When an account is missing"))
        << browser->toPlainText().toStdString();
    EXPECT_EQ(browser->source().path(), "/olb_oz_additions/task_qif_ofx_convert_accounts.htm");
    EXPECT_EQ(window->windowTitle(), "Accounts");
    window->close();
}

TEST(LinuxPlatform, MissingHelpShowsNothing) {
    TempDir dir;
    const auto chm = BuildHelpFile(dir);
    const QString file = QString::fromStdString(chm.string());
    LinuxPlatform platform;
    platform.ShowHelp(nullptr, file + "::/olb_oz_additions/no_such_topic.htm");
    EXPECT_TRUE(platform.helpWindow() == nullptr || !platform.helpWindow()->isVisible());
    platform.ShowHelp(nullptr, QString::fromStdString((dir / "none.chm").string()) +
                                   "::/olb_oz_additions/task_qif_ofx_convert.htm");
    EXPECT_TRUE(platform.helpWindow() == nullptr || !platform.helpWindow()->isVisible());
    WriteFile(dir / "broken.chm", "not a help file");
    platform.ShowHelp(nullptr, QString::fromStdString((dir / "broken.chm").string()) +
                                   "::/olb_oz_additions/task_qif_ofx_convert.htm");
    EXPECT_TRUE(platform.helpWindow() == nullptr || !platform.helpWindow()->isVisible());
}

TEST(LinuxPlatform, TopmostKeepsTheWindowShown) {
    LinuxPlatform platform;
    QWidget window;
    window.show();
    platform.MakeWindowTopmost(window);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace qifimport
