#pragma once

#include <QPointer>

#include "app/platform/chm_help.h"
#include "app/platform/qt_services.h"

namespace qifimport {

/// Linux: GIO for the program associated with a file type (shared-mime-info
/// and mimeapps.list, as the desktops use them), chmlib and a Qt window for
/// help, a stay-on-top hint for topmost windows.
class LinuxPlatform final : public QtPlatformBase {
  public:
    void MakeWindowTopmost(QWidget& window) override;
    QString AssociatedExecutable(const QString& extension) override;
    QString ShortPath(const QString& path) override;
    bool StartProgram(const QString& executable, const QString& argument) override;
    void ShowHelp(QWidget* owner, const QString& reference) override;

    /// The help window last shown, if it is still open.
    ChmHelpWindow* helpWindow() const { return helpWindow_; }

  private:
    QPointer<ChmHelpWindow> helpWindow_;
    QString helpFile_;
};

}  // namespace qifimport
