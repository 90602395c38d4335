#pragma once

#include <QPointer>

#include "app/platform/chm_help.h"
#include "app/platform/qt_services.h"

struct _GAppInfo;

namespace qifimport {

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
    QString AssociatedExecutable(const QString& extension) override;
    QString ShortPath(const QString& path) override;
    /// For the program AssociatedExecutable last gave, launches its desktop
    /// entry with the file; any other program is started with the argument.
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
