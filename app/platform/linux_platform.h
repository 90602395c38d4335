// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

#include <string>

#include "app/platform/chm_help.h"
#include "app/platform/qt_services.h"

struct _GAppInfo;

namespace qifimport {

/// What a desktop entry's Exec line may ask for besides files.
struct DesktopEntryFields {
    std::string name;       // %c
    std::string icon;       // %i
    std::string entryFile;  // %k
};

/// The first word of a desktop entry's Exec line as GIO runs it with `file`
/// (a path; empty for none): field codes expanded ("%%" is "%", %f %u %d %n
/// and their lists the file, its folder or its name, %c %i %k the entry's
/// name, icon and file; any other code nothing), then the quoting undone.
/// Empty when the line does not split into words.
std::string DesktopEntryProgram(const std::string& exec, const std::string& file,
                                const DesktopEntryFields& fields);

/// Linux: GIO for the program associated with a file type (shared-mime-info
/// and mimeapps.list, as the desktops use them), chmlib and a Qt window for
/// help, a stay-on-top hint for topmost windows. The program found for a file
/// type is started the way the desktop starts it: through its desktop entry,
/// whose Exec line may hold arguments of its own (env, wine, flatpak run).
class LinuxPlatform final : public QtPlatformBase {
  public:
    LinuxPlatform() = default;
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    void MakeWindowTopmost(QWidget& window) override;
    /// The program the default application for the type runs, as GIO runs
    /// it; "" when that is not an executable file (an entry whose Exec line
    /// expands to a missing program is no association).
    QString AssociatedExecutable(const QString& extension) override;
    QString ShortPath(const QString& path) override;
    /// For the program AssociatedExecutable last gave, launches its desktop
    /// entry with the file (false, and nothing started, when the entry would
    /// run a program that is not there); any other program is started with
    /// the argument.
    bool StartProgram(const QString& executable, const QString& argument) override;
    void ShowHelp(QWidget* owner, const QString& reference) override;

    /// The help window last shown, if it is still open.
    ChmHelpWindow* helpWindow() const { return helpWindow_; }

  private:
    // The application AssociatedExecutable found, and the program it gave for it.
    _GAppInfo* associated_ = nullptr;
    QString associatedProgram_;
    QPointer<ChmHelpWindow> helpWindow_;
    QString helpFile_;
};

}  // namespace qifimport
