#pragma once

#include <QString>

#include "app/services.h"
#include "common/messages.h"

namespace qifimport {

/// Message boxes through QMessageBox. The style value says the icon (64
/// information, 48 exclamation) and the buttons (4: Yes and No, Yes the
/// default; otherwise OK); 4096 keeps the box above every window. Every box
/// is modal to the whole program.
class QtMessages final : public Messages {
  public:
    int Show(const std::string& text, int styleValue, const std::string& title) override;
};

/// Qt's own file dialog (it works the same on every desktop and under Xvfb).
/// Patterns match names in either letter case.
class QtFileDialogs final : public FileDialogs {
  public:
    std::optional<QString> Show(QWidget* owner, FileDialogState& state, bool save) override;

    /// "QIF File [*.QIF]|*.QIF|All Files (*.*)|*.*" as Qt name filters.
    static QStringList NameFilters(const QString& filter);
};

/// The per-user settings store of the program, by its executable's name:
/// the registry on Windows, ~/.config/<name>/<name>.conf elsewhere.
class QSettingsStore final : public SettingsStore {
  public:
    explicit QSettingsStore(const QString& application);
    QString Read(const QString& section, const QString& key) override;
    void Write(const QString& section, const QString& key, const QString& value) override;
    /// The folder of the settings file (meaningless for the registry).
    QString Folder() const;

  private:
    QString file_;
};

/// Makes Qt keep what it stores for itself (the file dialog's history and
/// places) in `folder` instead of a settings file of its own among other
/// programs' files. Call it once, after the QSettingsStore was made and
/// before any file dialog is shown. On Windows these stay in the registry.
void KeepToolkitSettingsIn(const QString& folder);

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
