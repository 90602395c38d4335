// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux platform against the real freedesktop machinery: a *.tsw type
// and its default program registered in temporary XDG folders, and a help
// file compiled for the test.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/platform/linux_platform.h"
#include "tests/gui/gui_support.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::RunCommand;
using testing::TempDir;
using testing::WriteFile;

TEST(LinuxPlatform, DesktopEntryProgramIsWhatGioRuns) {
    const DesktopEntryFields fields{"Tally Stone", "tally", "/apps/tally.desktop"};
    struct Case {
        std::string exec, file, program;
    };
    const Case cases[] = {
        {"\"/opt/my app/run\" %f", "/t/june.tsw", "/opt/my app/run"},
        // %% is one %; an unescaped % takes the letter after it along.
        {"/opt/100%%off/run %f", "/t/june.tsw", "/opt/100%off/run"},
        {"/opt/100%sure/run %f", "/t/june.tsw", "/opt/100ure/run"},
        {"\"/opt/100%m%v%%/run\"", "", "/opt/100%/run"},
        // A code for the file is the file, its folder or its name, once.
        {"/opt/x%fy/run", "/t/a b.tsw", "/opt/x/t/a b.tswy/run"},
        {"/opt/x%Uy/run", "/t/a.tsw", "/opt/x/t/a.tswy/run"},
        {"/opt/x%dy/run", "/t/a.tsw", "/opt/x/ty/run"},
        {"/opt/x%Ny/run", "/t/a.tsw", "/opt/xa.tswy/run"},
        {"/opt/x%fy/run", "", "/opt/xy/run"},
        {"/opt/%f%f/run", "/t/a.tsw", "/opt//t/a.tsw/run"},
        {"/opt/%c/run", "", "/opt/Tally Stone/run"},
        {"/opt/%k", "", "/opt//apps/tally.desktop"},
        {"/opt/x%i", "", "/opt/x--icon"},
        {"/opt/run%", "", "/opt/run%"},
        {"\"/opt/unterminated %f", "/t/a.tsw", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntryProgram(c.exec, c.file, fields), c.program) << c.exec;
    }
}

// GIO reads the XDG folders once per process, so this is the only test here
// that asks it anything: every type it is asked about is registered first.
TEST(LinuxPlatform, FindsTheProgramRegisteredForTswFiles) {
    TempDir xdg;
    const auto data = xdg / "data";
    const auto config = xdg / "config";
    std::filesystem::create_directories(data / "mime" / "packages");
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(config);
    // A program that writes down what it got into `received`.
    const auto writeImporter = [](const std::filesystem::path& importer,
                                  const std::filesystem::path& received, bool executable) {
        std::filesystem::create_directories(importer.parent_path());
        WriteFile(importer, "#!/bin/sh\nprintf '%s|%s|%s' \"$SOME_VAR\" \"$#\" \"$1\" > '" +
                                received.string() + ".part' && mv '" + received.string() +
                                ".part' '" + received.string() + "'\n");
        std::filesystem::permissions(importer, executable ? std::filesystem::perms::owner_all
                                                          : std::filesystem::perms::owner_read);
    };
    // The .tsw entry starts the importer through env, as entries for
    // programs under Wine or Flatpak do. The others each have a type of
    // their own: a folder with a "%" that the Exec line does not escape
    // (GIO finds the program as written, and runs another), one where that
    // other is no executable, one where it is there until the file takes the
    // place of %f, and one that escapes it as "%%" behind env.
    const auto received = xdg / "received";
    const auto folderFile = xdg / "received-by-xy";
    writeImporter(xdg / "bin with blank" / "importer", received, true);
    writeImporter(xdg / "100%sure" / "importer", received, true);
    writeImporter(xdg / "a%sb" / "importer", received, true);
    writeImporter(xdg / "ab" / "importer", received, false);
    writeImporter(xdg / "x%fy" / "importer", received, true);
    writeImporter(xdg / "xy" / "importer", folderFile, true);
    writeImporter(xdg / "50%off" / "importer", received, true);
    struct Type {
        std::string extension, exec;
    };
    const std::string x = xdg.path().string();
    const Type types[] = {
        {"tsw", "env SOME_VAR=1 \"" + x + "/bin with blank/importer\" %f"},
        {"pcta", "\"" + x + "/100%sure/importer\" %f"},
        {"pctb", "\"" + x + "/a%sb/importer\" %f"},
        {"pctc", x + "/x%fy/importer"},
        {"pctd", "env SOME_VAR=2 \"" + x + "/50%%off/importer\" %f"},
    };
    std::string mime =
        "<?xml version=\"1.0\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    std::string defaults = "[Default Applications]\n";
    for (const auto& t : types) {
        const std::string type = "application/x-test-" + t.extension;
        mime += "  <mime-type type=\"" + type + "\"><glob pattern=\"*." + t.extension +
                "\"/></mime-type>\n";
        WriteFile(data / "applications" / ("test-" + t.extension + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Test importer\nExec=" + t.exec +
                      "\nMimeType=" + type + ";\n");
        defaults += type + "=test-" + t.extension + ".desktop\n";
    }
    WriteFile(data / "mime" / "packages" / "x-test.xml", mime + "</mime-info>\n");
    const auto update = RunCommand("update-mime-database", {(data / "mime").string()});
    ASSERT_EQ(update.status, 0) << update.err;
    WriteFile(config / "mimeapps.list", defaults);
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
    const QString file = QString::fromStdString(statement.string());
    ASSERT_TRUE(platform.StartProgram(executable, file));
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(received), 10000);
    EXPECT_EQ(testing::ReadFile(received), "1|1|" + statement.string());
    std::filesystem::remove(received);

    // A program that cannot be started says so.
    EXPECT_FALSE(platform.StartProgram(QString::fromStdString((xdg / "gone").string()), file));

    // An entry whose program, as the desktop runs it, is not there (or may
    // not be run) is no association.
    EXPECT_EQ(platform.AssociatedExecutable("pcta"), "");
    EXPECT_EQ(platform.AssociatedExecutable("pctb"), "");
    EXPECT_FALSE(platform.StartProgram("", file));
    // Nor is one that would run a missing program once the file is in it.
    const QString before = platform.AssociatedExecutable("pctc");
    EXPECT_EQ(before, QString::fromStdString(x + "/xy/importer"));
    EXPECT_FALSE(platform.StartProgram(before, file));

    // "%%" is one "%": the importer in a folder with "%" gets the file.
    EXPECT_EQ(platform.AssociatedExecutable("pctd"), env);
    ASSERT_TRUE(platform.StartProgram(env, file));
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(received), 10000);
    EXPECT_EQ(testing::ReadFile(received), "2|1|" + statement.string());
    EXPECT_FALSE(std::filesystem::exists(folderFile));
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

// Builds a help file with two topics that link to each other, and a third
// whose links and pictures point everywhere, the help file included.
std::filesystem::path BuildHelpFile(const TempDir& dir) {
    std::filesystem::create_directories(dir / "src" / "olb_oz_additions");
    WriteFile(dir / "src" / "olb_oz_additions" / "task_qif_ofx_convert.htm",
              "<html><head><title>Converting</title></head><body><h1>Converting a QIF file</h1>"
              "<p>See <a href=\"task_qif_ofx_convert_accounts.htm\">missing accounts</a>.</p>"
              "</body></html>");
    WriteFile(dir / "src" / "olb_oz_additions" / "task_qif_ofx_convert_accounts.htm",
              "<html><head><title>Accounts</title></head><body><h1>When an account is "
              "missing</h1></body></html>");
    WriteFile(dir / "src" / "olb_oz_additions" / "links.htm",
              "<html><head><title>Links</title>"
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"file://" +
                  (dir / "outside.css").string() +
                  "\"></head><body>"
                  "<p><img src=\"inside.png\"> <img src=\"file://" +
                  (dir / "endless").string() + "\"> <img src=\"file://" +
                  (dir / "outside.png").string() +
                  "\"></p>"
                  "<p><a href=\"javascript:alert(1)\">script</a></p>"
                  "<p><a href=\"file:///etc/passwd\">passwords</a></p>"
                  "<p><a href=\"https://example.com/\">web</a></p>"
                  "<p><a href=\"gone.htm\">gone</a></p>"
                  "<p><a href=\"task_qif_ofx_convert.htm\">converting</a></p>"
                  "</body></html>");
    EXPECT_TRUE(QImage(7, 9, QImage::Format_RGB32)
                    .save(QString::fromStdString(
                        (dir / "src" / "olb_oz_additions" / "inside.png").string())));
    EXPECT_TRUE(QImage(5, 3, QImage::Format_RGB32)
                    .save(QString::fromStdString((dir / "outside.png").string())));
    WriteFile(dir / "outside.css", "p { color: red }");
    WriteFile(dir / "src" / "olb.hhp",
              "[OPTIONS]\nCompiled file=olb.chm\nDefault topic=olb_oz_additions/"
              "task_qif_ofx_convert.htm\nTitle=Help\n\n[FILES]\n"
              "olb_oz_additions/task_qif_ofx_convert.htm\n"
              "olb_oz_additions/task_qif_ofx_convert_accounts.htm\n"
              "olb_oz_additions/links.htm\nolb_oz_additions/inside.png\n");
    const std::string command =
        "cd " + testing::ShellQuote((dir / "src").string()) + " && chmcmd olb.hhp >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return dir / "src" / "olb.chm";
}

// Clicks the link whose text is `text`.
void ClickLink(QTextBrowser& browser, const QString& text) {
    QTextCursor link = browser.document()->find(text);
    ASSERT_FALSE(link.isNull()) << text.toStdString();
    link.setPosition(link.selectionStart() + 2);
    const QPoint at = browser.cursorRect(link).center();
    ASSERT_FALSE(browser.anchorAt(at).isEmpty()) << text.toStdString();
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// A named pipe that writes down whether anything opened it to read, and
// then ends what it gives. It stands for a device that never ends, such as
// /dev/zero, which read as a picture takes all memory there is.
class WatchedPipe {
  public:
    explicit WatchedPipe(std::filesystem::path path) : path_(std::move(path)) {
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
        watcher_ = std::thread([this] {
            while (!stop_) {
                // Opens only while a reader has the pipe open.
                const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened_ = true;
                    close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~WatchedPipe() {
        stop_ = true;
        watcher_.join();
    }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;
    bool opened() const { return opened_; }

  private:
    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

// Writes down every address handed to the desktop.
class DesktopRecorder : public QObject {
    Q_OBJECT
  public:
    QStringList opened;
  public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

#ifdef QIFIMPORT_BUILT_HELP_FILE
// The help file as built has its contents and its index, made from the
// topics, and names them where the help viewer looks for them (#SYSTEM).
TEST(LinuxPlatform, BuiltHelpFileHasContentsAndIndex) {
    const ChmFile file(QStringLiteral(QIFIMPORT_BUILT_HELP_FILE));
    ASSERT_TRUE(file.isOpen());
    const char* convert = "olb_oz_additions/task_qif_ofx_convert.htm";
    const char* accounts = "olb_oz_additions/task_qif_ofx_convert_accounts.htm";
    const struct {
        const char* object;
        std::string holds;
    } cases[] = {
        {"/#SYSTEM", "olb.hhc"},
        {"/#SYSTEM", "olb.hhk"},
        // The contents: every topic by its title, in order.
        {"/olb.hhc", std::string("\"Importing a bank statement from a QIF file\">\n    "
                                 "<param name=\"Local\" value=\"") +
                         convert},
        {"/olb.hhc", std::string("\"What if my account doesn't appear in the list?\">\n    "
                                 "<param name=\"Local\" value=\"") +
                         accounts},
        // The index: titles and headings, each leading to its topic.
        {"/olb.hhk", std::string("\"Importing a bank statement from a QIF file\">\n    "
                                 "<param name=\"Local\" value=\"") +
                         convert},
        {"/olb.hhk", std::string("\"To add an account to the list\">\n    "
                                 "<param name=\"Local\" value=\"") +
                         accounts},
        {"/olb.hhk", std::string("\"CSV files\">\n    <param name=\"Local\" value=\"") + convert},
    };
    for (const auto& c : cases) {
        const std::string bytes = file.Read(QString::fromLatin1(c.object)).toStdString();
        EXPECT_NE(bytes.find(c.holds), std::string::npos) << c.object << " lacks " << c.holds;
    }
    // The contents list the topics in their order; the index is sorted.
    const std::string contents = file.Read(QStringLiteral("/olb.hhc")).toStdString();
    EXPECT_LT(contents.find(convert), contents.find(accounts));
    const std::string index = file.Read(QStringLiteral("/olb.hhk")).toStdString();
    EXPECT_LT(index.find("\"CSV files\""), index.find("\"To add an account to the list\""));
    EXPECT_LT(index.find("\"Questions you may be asked\""), index.find("\"What if my account"));
}
#endif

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
    ClickLink(*browser, "missing accounts");
    EXPECT_TRUE(browser->toPlainText().contains("When an account is missing"))
        << browser->toPlainText().toStdString();
    EXPECT_EQ(browser->source().path(), "/olb_oz_additions/task_qif_ofx_convert_accounts.htm");
    EXPECT_EQ(window->windowTitle(), "Accounts");
    window->close();
}

// A topic's links lead only to topics of the help file, and its pictures
// and style sheets come only from it: nothing else is opened, read or handed
// to the desktop.
TEST(LinuxPlatform, HelpWindowOpensNothingOutsideTheHelpFile) {
    TempDir dir;
    const auto chm = BuildHelpFile(dir);
    ASSERT_TRUE(std::filesystem::exists(chm));
    WatchedPipe endless(dir / "endless");
    DesktopRecorder desktop;
    const char* schemes[] = {"javascript", "file", "http", "https", "chm", ""};
    for (const char* scheme : schemes) {
        QDesktopServices::setUrlHandler(scheme, &desktop, "open");
    }

    LinuxPlatform platform;
    platform.ShowHelp(nullptr,
                      QString::fromStdString(chm.string()) + "::/olb_oz_additions/links.htm");
    ChmHelpWindow* window = platform.helpWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTextBrowser* browser = window->browser();
    // Laid out, so its pictures were asked for.
    EXPECT_GT(browser->document()->size().height(), 0);
    EXPECT_FALSE(endless.opened());
    const auto resource = [&](QTextDocument::ResourceType type, const std::string& name) {
        return browser->document()->resource(type, QUrl(QString::fromStdString(name)));
    };
    EXPECT_EQ(resource(QTextDocument::ImageResource, "inside.png").value<QPixmap>().size(),
              QSize(7, 9));
    EXPECT_TRUE(resource(QTextDocument::ImageResource, "file://" + (dir / "outside.png").string())
                    .value<QPixmap>()
                    .isNull());
    EXPECT_TRUE(
        resource(QTextDocument::StyleSheetResource, "file://" + (dir / "outside.css").string())
            .toString()
            .isEmpty());

    const QUrl topic = browser->source();
    for (const char* text : {"script", "passwords", "web", "gone"}) {
        ClickLink(*browser, text);
        EXPECT_EQ(browser->source(), topic) << text;
        EXPECT_TRUE(browser->toPlainText().contains("passwords")) << text;
    }
    EXPECT_TRUE(desktop.opened.isEmpty()) << desktop.opened.join(' ').toStdString();
    // A link to a topic of the file is followed.
    ClickLink(*browser, "converting");
    EXPECT_EQ(browser->source().path(), "/olb_oz_additions/task_qif_ofx_convert.htm");
    for (const char* scheme : schemes) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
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

#include "linux_platform_test.moc"
