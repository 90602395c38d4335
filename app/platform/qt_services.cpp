// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QStyleOptionButton>
#include <QThread>

namespace qifimport {

namespace {

// A place where a line may break, not shown.
constexpr QChar kBreak(0x200B);

// Where Ctrl+C copies the box's text (Windows), it copies it as it was
// given, without the breaks.
class MessageBox final : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        QMessageBox::keyPressEvent(event);
        // Accepted only where the box copied; elsewhere the clipboard holds
        // what somebody else put there.
        if (event->matches(QKeySequence::Copy) && event->isAccepted()) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->setText(clipboard->text().remove(kBreak));
        }
    }
};

// The window a box belongs over: the one the user works in (the dialog, the
// run window or help), else the import dialog; none, and the box shows in
// the middle of the screen, when there is neither.
QWidget* BoxOwner() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == QStringLiteral("frmConvertImport") && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}  // namespace

QString QtMessages::WithBreakOpportunities(const QString& text) {
    // Longer than this, a word may not fit on a line of a box; its pieces
    // without a separator are kept to this length too.
    constexpr qsizetype kLongWord = 30;
    QString result;
    result.reserve(text.size() + text.size() / 8);
    qsizetype start = 0;
    while (start < text.size()) {
        if (text[start].isSpace()) {
            result += text[start++];
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !text[end].isSpace()) {
            ++end;
        }
        if (end - start <= kLongWord) {
            result += QStringView(text).mid(start, end - start);
            start = end;
            continue;
        }
        qsizetype piece = 0;
        for (qsizetype i = start; i < end; ++i) {
            result += text[i];
            ++piece;
            const bool separator = text[i] == QLatin1Char('/') || text[i] == QLatin1Char('\\');
            // Never inside a character: not between the halves of a
            // surrogate pair, nor before a combining mark.
            const bool canBreak =
                i + 1 < end && !text[i].isHighSurrogate() && !text[i + 1].isMark();
            if (canBreak && (separator || piece >= kLongWord)) {
                result += kBreak;
                piece = 0;
            }
        }
        start = end;
    }
    return result;
}

int QtMessages::Show(const std::string& text, int styleValue, const std::string& title) {
    // Owned by the window it shows over, which could go while it is shown.
    QPointer<MessageBox> box = new MessageBox(BoxOwner());
    box->setWindowTitle(QString::fromStdString(title));
    // File names are shown as they are: "<u>us & co.qif" is no markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(WithBreakOpportunities(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    switch (styleValue & 0xF0) {
        case style::kInformation:
            box->setIcon(QMessageBox::Information);
            break;
        case style::kExclamation:
            box->setIcon(QMessageBox::Warning);
            break;
        default:
            box->setIcon(QMessageBox::NoIcon);
            break;
    }
    const bool question = (styleValue & 0x0F) == style::kYesNo;
    if (question) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    box->setWindowModality(Qt::ApplicationModal);
    if ((styleValue & style::kSystemModal) != 0) {
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    const int pressed = box->exec();
    delete box.data();
    if (question) {
        return pressed == QMessageBox::Yes ? answer::kYes : answer::kNo;
    }
    return answer::kOk;
}

namespace {

const QString kDialogSection = QStringLiteral("FileDialog");
const QString kDialogState = QStringLiteral("State");

// A description without the patterns it shows itself ("QIF File [*.QIF]",
// "All Files (*.*)"): Qt's dialog shows the patterns after it.
QString FilterName(const QString& description) {
    static const QRegularExpression kPatterns(
        QStringLiteral(R"(\s*[\[(][^\[\]()]*\*[^\[\]()]*[\])]\s*$)"));
    return QString(description).remove(kPatterns);
}

}  // namespace

QStringList QtFileDialogs::NameFilters(const QString& filter) {
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'))) {
            if (pattern == QStringLiteral("*.*")) {
                patterns << QStringLiteral("*");
                continue;
            }
            patterns << pattern;
            for (const QString& other : {pattern.toLower(), pattern.toUpper()}) {
                if (!patterns.contains(other)) {
                    patterns << other;
                }
            }
        }
        filters << FilterName(parts[i]) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

std::optional<QString> QtFileDialogs::Show(QWidget* owner, FileDialogState& state, bool save) {
    QFileDialog dialog(owner, state.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // No question about replacing a file here: the import dialog asks itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // What the dialog remembered last time; before the folder is set, so
    // that the folder asked for wins.
    dialog.restoreState(
        QByteArray::fromBase64(settings_.Read(kDialogSection, kDialogState).toLatin1()));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(state.filter));
    if (!state.initialFolder.isEmpty()) {
        dialog.setDirectory(state.initialFolder);
    }
    if (!state.fileName.isEmpty()) {
        dialog.selectFile(state.fileName);
    }
    const int result = dialog.exec();
    settings_.Write(kDialogSection, kDialogState,
                    QString::fromLatin1(dialog.saveState().toBase64()));
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    state.fileName = QDir::toNativeSeparators(dialog.selectedFiles().front());
    return state.fileName;
}

void KeepNoToolkitSettingsFile() {
#ifndef _WIN32
    // Qt's dialogs keep what they remember with QSettings(UserScope,
    // "QtProject") in the native format, a file everywhere but on Windows.
    // No file can be made below /dev/null, so they keep none.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
#endif
}

// The file is found before KeepNoToolkitSettingsFile moves the native
// format's folder, and stays where it always was.
QSettingsStore::QSettingsStore(const QString& application)
    : file_(QSettings(application, application).fileName()) {}

QString QSettingsStore::Read(const QString& section, const QString& key) {
    QSettings settings(file_, QSettings::NativeFormat);
    return settings.value(section + QLatin1Char('/') + key, QString()).toString();
}

void QSettingsStore::Write(const QString& section, const QString& key, const QString& value) {
    QSettings settings(file_, QSettings::NativeFormat);
    settings.setValue(section + QLatin1Char('/') + key, value);
}

void ButtonLabelStyle::drawControl(ControlElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (element == CE_PushButtonLabel) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            const int missing = button->fontMetrics.height() - button->rect.height();
            if (missing > 0) {
                // Grown alike above and below: the text stays centred.
                QStyleOptionButton roomy(*button);
                roomy.rect.adjust(0, -missing / 2, 0, missing - missing / 2);
                QProxyStyle::drawControl(element, &roomy, painter, widget);
                return;
            }
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QString QtPlatformBase::ApplicationFolder() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void QtPlatformBase::Pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtPlatformBase::PumpEvents() {
    QCoreApplication::processEvents();
}

void QtPlatformBase::SetWaitPointer(bool wait) {
    if (wait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace qifimport
