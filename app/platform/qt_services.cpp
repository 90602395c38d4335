#include "app/platform/qt_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QThread>

namespace qifimport {

int QtMessages::Show(const std::string& text, int styleValue, const std::string& title) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(title));
    // File names are shown as they are: "<u>us & co.qif" is no markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    switch (styleValue & 0xF0) {
        case style::kInformation:
            box.setIcon(QMessageBox::Information);
            break;
        case style::kExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    const bool question = (styleValue & 0x0F) == style::kYesNo;
    if (question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.setWindowModality(Qt::ApplicationModal);
    if ((styleValue & style::kSystemModal) != 0) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    const int pressed = box.exec();
    if (question) {
        return pressed == QMessageBox::Yes ? answer::kYes : answer::kNo;
    }
    return answer::kOk;
}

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
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

std::optional<QString> QtFileDialogs::Show(QWidget* owner, FileDialogState& state, bool save) {
    QFileDialog dialog(owner, state.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // No question about replacing a file here: the import dialog asks itself.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(state.filter));
    if (!state.initialFolder.isEmpty()) {
        dialog.setDirectory(state.initialFolder);
    }
    if (!state.fileName.isEmpty()) {
        dialog.selectFile(state.fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    state.fileName = QDir::toNativeSeparators(dialog.selectedFiles().front());
    return state.fileName;
}

void KeepToolkitSettingsIn(const QString& folder) {
    // Qt's file dialog keeps its history with QSettings(UserScope,
    // "QtProject"), in the native format. Where that format is a file
    // (everywhere but Windows, whose registry this leaves as it is), the
    // file goes into `folder`.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
}

// The file is found before KeepToolkitSettingsIn moves the native format's
// folder, and stays where it always was.
QSettingsStore::QSettingsStore(const QString& application)
    : file_(QSettings(application, application).fileName()) {}

QString QSettingsStore::Folder() const {
    return QFileInfo(file_).absolutePath();
}

QString QSettingsStore::Read(const QString& section, const QString& key) {
    QSettings settings(file_, QSettings::NativeFormat);
    return settings.value(section + QLatin1Char('/') + key, QString()).toString();
}

void QSettingsStore::Write(const QString& section, const QString& key, const QString& value) {
    QSettings settings(file_, QSettings::NativeFormat);
    settings.setValue(section + QLatin1Char('/') + key, value);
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
