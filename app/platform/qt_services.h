// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>
#include <QString>

#include "app/services.h"
#include "common/message_box.h"

namespace qifimport {

/// Message boxes through QMessageBox. The style value says the icon (64
/// information, 48 exclamation) and the buttons (4: Yes and No, Yes the
/// default; otherwise OK); 4096 keeps the box above every window. Every box
/// is modal to the whole program and centred over the window the user works
/// in (the active one, else the import dialog). Its text is plain text and
/// wraps, a long path too.
class QtMessages final : public Messages {
  public:
    int Show(const std::string& text, int styleValue, const std::string& title) override;

    /// `text` with a zero-width space after each path separator of a word
    /// too long for a line and within every longer stretch without one, so
    /// that a path without blanks wraps instead of running off the box.
    /// Short words are left alone.
    static QString WithBreakOpportunities(const QString& text);
};

/// Qt's own file dialog (it works the same on every desktop and under Xvfb).
/// Patterns match names in either letter case. What the dialog remembers
/// between uses (the folders visited, its places, its view) is kept in the
/// program's settings, section "FileDialog".
class QtFileDialogs final : public FileDialogs {
  public:
    explicit QtFileDialogs(SettingsStore& settings) : settings_(settings) {}
    std::optional<QString> Show(QWidget* owner, FileDialogState& state, bool save) override;

    /// "QIF File [*.QIF]|*.QIF|All Files (*.*)|*.*" as Qt name filters:
    /// "QIF File (*.QIF *.qif)" and "All Files (*)", each name shown once
    /// with its patterns.
    static QStringList NameFilters(const QString& filter);

  private:
    SettingsStore& settings_;
};

/// The per-user settings store of the program, by its executable's name:
/// the registry on Windows, ~/.config/<name>/<name>.conf elsewhere.
class QSettingsStore final : public SettingsStore {
  public:
    explicit QSettingsStore(const QString& application);
    QString Read(const QString& section, const QString& key) override;
    void Write(const QString& section, const QString& key, const QString& value) override;

  private:
    QString file_;
};

/// Keeps Qt from writing a settings file of its own (QtProject.conf, with
/// the file dialog's history) beside the program's: QtFileDialogs keeps
/// that history in the program's settings. Call it once, after the
/// QSettingsStore was made. On Windows Qt's own key in the registry is
/// written as by every Qt program.
void KeepNoToolkitSettingsFile();

/// The system's style, but a push button's label always has room for a
/// line of the button's font. The Windows style insets the label 4 pixels
/// on every side, so a button as high as a text box (the Browse buttons)
/// holds less than a line of the dialog font, and the clipped label loses
/// its access key's underline.
class ButtonLabelStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

/// The parts of the platform that Qt gives alike everywhere.
class QtPlatformBase : public Platform {
  public:
    QString ApplicationFolder() override;
    void Pause(int milliseconds) override;
    void PumpEvents() override;
    void SetWaitPointer(bool wait) override;
};

/// The platform of the system the program was built for.
std::unique_ptr<Platform> MakeSystemPlatform();

}  // namespace qifimport
