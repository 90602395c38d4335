// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt implementations of the seams: message boxes, file dialogs, buttons.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/frm_convert_import.h"
#include "app/layout.h"
#include "app/platform/qt_services.h"
#include "tests/gui/gui_support.h"
#include "tests/support/temp_dir.h"

namespace qifimport {
namespace {

using testing::TempDir;

void ExpectWholeTextShown(QMessageBox& box, const QString& given) {
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)), given);
    EXPECT_TRUE(box.screen()->availableGeometry().contains(box.frameGeometry()))
        << box.frameGeometry().width() << " wide";
    const QRect room = label->contentsRect();
    const QRect needed = label->fontMetrics().boundingRect(
        room, static_cast<int>(label->alignment()) | Qt::TextWordWrap, label->text());
    EXPECT_LE(needed.width(), room.width());
    EXPECT_LE(needed.height(), room.height());
}

// A file name is shown as it is, never read as markup; a long one wraps and
// is shown whole, and where Ctrl+C copies a box (Windows), it copies the
// text as it is.
TEST(QtServices, MessageBoxShowsPlainTextAndWrapsLongPaths) {
    const QString s = QDir::separator();
    QString segments = "C:";
    while (segments.size() < 300) {
        segments += s + "Downloads 2024";
    }
    segments.remove(' ');
    const QString cases[] = {
        "Errors in <u>us & co.qif</u>",
        // Paths without blanks, of short parts and of one long part.
        "The dates in " + segments + ".qif look written month first.\n\nDo you want to...?",
        "Errors were encountered whilst attempting to convert: " + s + QString(300, 'x') +
            ".qif. Please ensure that this file is a valid QIF file.",
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(60).toStdString());
        bool seen = false;
        QString copied;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            seen = true;
            format = box->textFormat();
            ExpectWholeTextShown(*box, text);
            QGuiApplication::clipboard()->setText(QString("another") + QChar(0x200B));
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            box->accept();
        });
        QtMessages messages;
        EXPECT_EQ(messages.Show(text.toStdString(), style::kNotice, "Tallystone"), answer::kOk);
        EXPECT_TRUE(seen);
        EXPECT_EQ(format, Qt::PlainText);
#ifdef _WIN32
        EXPECT_TRUE(copied.contains(text)) << copied.toStdString();
        EXPECT_FALSE(copied.contains(QChar(0x200B)));
#else
        EXPECT_EQ(copied, QString("another") + QChar(0x200B));
#endif
    }
}

TEST(QtServices, LongWordsGetBreakOpportunities) {
    const QString z(QChar(0x200B));
    const QString x30(30, 'x');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x92\xB0");  // two UTF-16 units
    const QString accent = QString::fromUtf8("e\xCC\x81");        // e and a combining mark
    struct Case {
        QString text, expected;
    };
    const Case cases[] = {
        {"on 13/31/2024 read", "on 13/31/2024 read"},
        // 30 characters are short enough; 31 are not.
        {"/" + QString(29, 'x'), "/" + QString(29, 'x')},
        {"/home/someone/downloads/june.qif.",
         "/" + z + "home/" + z + "someone/" + z + "downloads/" + z + "june.qif."},
        {"C:\\Users\\someone\\Downloads\\june.qif",
         "C:\\" + z + "Users\\" + z + "someone\\" + z + "Downloads\\" + z + "june.qif"},
        // Nothing after a closing separator.
        {"/aaaaaaaaaa/bbbbbbbbbb/cccccccccc/",
         "/" + z + "aaaaaaaaaa/" + z + "bbbbbbbbbb/" + z + "cccccccccc/"},
        {x30 + x30 + "x in " + x30 + "x", x30 + z + x30 + z + "x in " + x30 + z + "x"},
        // Never between the halves of a character, nor before its mark.
        {QString(29, 'x') + emoji + x30, QString(29, 'x') + emoji + z + x30},
        {QString(29, 'x') + accent + x30, QString(29, 'x') + accent + z + x30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtMessages::WithBreakOpportunities(c.text), c.expected) << c.text.toStdString();
    }
}

// A box shows over the window the user works in, else over the import
// dialog, not in the middle of the screen.
TEST(QtServices, MessageBoxShowsOverTheDialog) {
    QWidget dialog;
    dialog.setObjectName("frmConvertImport");
    dialog.setGeometry(40, 40, 560, 300);
    QWidget help;
    help.setGeometry(100, 420, 500, 300);
    struct Case {
        QWidget* active;  // the window the user works in; none at all
        QWidget* over;
    };
    const Case cases[] = {{&help, &help}, {&dialog, &dialog}, {nullptr, &dialog}};
    for (const auto& c : cases) {
        dialog.show();
        help.setVisible(c.active == &help);
        if (c.active != nullptr) {
            c.active->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(c.active));
        } else {
            QApplication::setActiveWindow(nullptr);
        }
        SCOPED_TRACE(c.over->objectName().toStdString());
        QWidget* parent = nullptr;
        QRect geometry;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                parent = box->parentWidget();
                geometry = box->frameGeometry();
                box->accept();
            }
        });
        QtMessages messages;
        messages.Show("Please specify a valid QIF file.", style::kNotice, "Tallystone");
        EXPECT_EQ(parent, c.over);
        EXPECT_TRUE(c.over->frameGeometry().contains(geometry.center()))
            << geometry.center().x() << "," << geometry.center().y();
    }
}

TEST(QtServices, FileTypesShowTheirNameOnceWithTheirPatterns) {
    struct Case {
        QString filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"QIF File [*.QIF]|*.QIF|All Files (*.*)|*.*", {"QIF File (*.QIF *.qif)", "All Files (*)"}},
        {"TSW File [*.TSW]|*.TSW", {"TSW File (*.TSW *.tsw)"}},
        // A name in brackets that lists no patterns is the name.
        {"Statements (bank)|*.tsw", {"Statements (bank) (*.tsw *.TSW)"}},
        {"QIF File [*.QIF]", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtFileDialogs::NameFilters(c.filter), c.expected) << c.filter.toStdString();
    }
}

// What the file dialog remembers (the folders it visited) is kept in the
// program's own settings, and no settings file of the toolkit's is written.
TEST(QtServices, FileDialogKeepsItsHistoryInTheProgramsSettings) {
    TempDir dir;
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "june");
    std::filesystem::create_directories(dir / "july");
#ifndef _WIN32
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir / "config").string()));
#endif
    const QString program = "qifimport-dialog-test";
    QSettingsStore settings(program);
    KeepNoToolkitSettingsFile();
    QtFileDialogs dialogs(settings);

    QStringList history;
    const auto pick = [&](const char* folder) {
        FileDialogState state;
        state.title = "Select QIF File";
        state.filter = "QIF File [*.QIF]|*.QIF";
        state.initialFolder = QString::fromStdString((dir / folder).string());
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                history = d->history();
                d->reject();
            }
        });
        EXPECT_FALSE(dialogs.Show(nullptr, state, false));
    };
    pick("june");
    pick("july");
    const QString june = QDir::toNativeSeparators(QString::fromStdString((dir / "june").string()));
    EXPECT_TRUE(history.contains(june) || history.contains(QDir::fromNativeSeparators(june)))
        << history.join(' ').toStdString();
    EXPECT_FALSE(settings.Read("FileDialog", "State").isEmpty());
#ifdef _WIN32
    QSettings(program, program).clear();
#else
    QStringList files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "config")) {
        if (entry.is_regular_file()) {
            files << QString::fromStdString(
                entry.path().lexically_relative(dir / "config").string());
        }
    }
    EXPECT_EQ(files, QStringList{program + "/" + program + ".conf"});
#endif
}

// A push button's label gets room for a whole line of its font, centred on
// the room the style gave it.
TEST(QtServices, ButtonLabelsGetRoomForALine) {
    // Records the rectangles the labels are drawn in.
    class Recorder final : public QProxyStyle {
      public:
        using QProxyStyle::QProxyStyle;
        void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                         const QWidget* widget) const override {
            drawn.push_back({element, option->rect});
            QProxyStyle::drawControl(element, option, painter, widget);
        }
        mutable std::vector<std::pair<ControlElement, QRect>> drawn;
    };
    auto* recorder = new Recorder("fusion");
    const ButtonLabelStyle style(recorder);
    QPushButton button("&Browse");
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const int line = option.fontMetrics.height();
    struct Case {
        QStyle::ControlElement element;
        QRect room, drawnIn;
    };
    const Case cases[] = {
        {QStyle::CE_PushButtonLabel, QRect(4, 4, 49, line - 3), QRect(4, 3, 49, line)},
        {QStyle::CE_PushButtonLabel, QRect(4, 4, 49, line - 1), QRect(4, 4, 49, line)},
        {QStyle::CE_PushButtonLabel, QRect(4, 4, 49, line), QRect(4, 4, 49, line)},
        {QStyle::CE_PushButtonLabel, QRect(4, 4, 49, line + 1), QRect(4, 4, 49, line + 1)},
        {QStyle::CE_PushButtonBevel, QRect(0, 0, 57, line - 3), QRect(0, 0, 57, line - 3)},
    };
    QImage image(80, 80, QImage::Format_RGB32);
    QPainter painter(&image);
    for (const auto& c : cases) {
        recorder->drawn.clear();
        option.rect = c.room;
        style.drawControl(c.element, &option, &painter, &button);
        ASSERT_FALSE(recorder->drawn.empty());
        EXPECT_EQ(recorder->drawn.front().first, c.element);
        EXPECT_EQ(recorder->drawn.front().second, c.drawnIn) << c.room.height() << " of " << line;
    }
}

// A button as high as a text box (the Browse buttons) shows the underline
// of its access key as a taller one (Help) does, in the system's style.
TEST(QtServices, ButtonsAsHighAsATextBoxShowTheirAccessKey) {
    const ButtonLabelStyle style(QApplication::style()->name());
    QWidget window;
    window.setFont(layout::DialogFont(8.25));
    for (const int heightTwips : {315, 375}) {
        QPushButton withKey("&Browse", &window);
        QPushButton withoutKey("Browse", &window);
        for (QPushButton* b : {&withKey, &withoutKey}) {
            b->setStyle(const_cast<ButtonLabelStyle*>(&style));
            layout::Place(*b, 5520, 1320, 855, heightTwips);
        }
        EXPECT_NE(withKey.grab().toImage(), withoutKey.grab().toImage()) << heightTwips;
    }
}

// What nobody can see round a typed path or name goes: the one blank rule.
}  // namespace
}  // namespace qifimport
