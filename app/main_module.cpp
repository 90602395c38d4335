// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_module.h"

#include <QDir>
#include <QWidget>

#include "app/frm_convert_import.h"
#include "app/layout.h"
#include "app/paths.h"
#include "app/services.h"
#include "common/file_exists.h"

namespace qifimport::MainModule {

// Because of WA_DeleteOnClose the dialog frees itself, so the returned pointer must not be used
// once the dialog has closed.
frmConvertImport* Main(Services& services) {
    auto* dialog = new frmConvertImport(services);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

void MakeWindowTopmost(Platform& platform, QWidget& window) {
    platform.MakeWindowTopmost(window);
}

QString GetAssociatedExecutable(Platform& platform, const QString& extension) {
    return platform.AssociatedExecutable(extension).trimmed();
}

QString GetAppFolder(Platform& platform) {
    QString folder = platform.ApplicationFolder();
    const QString separator = QDir::separator();
    // A separator is appended only when the folder lacks one, so "a/" stays "a/".
    if (!folder.endsWith(separator)) {
        folder += separator;
    }
    return folder;
}

// The path beside the executable is joined with '/', whatever the platform's separator.
QString GetHelpFile(Platform& platform) {
    const QString folder = platform.ApplicationFolder();
    const QString beside = folder + QStringLiteral("/olb.chm");
    if (FileExists(ToPath(beside))) {
        return beside;
    }
    // The data folder as seen from the folder of executables, set by the build.
    const QString installed =
        QDir::cleanPath(folder + QStringLiteral("/" QIFIMPORT_HELP_FROM_BIN "/olb.chm"));
    // When neither file exists, the caller still gets the path beside the executable, never an
    // empty string.
    return FileExists(ToPath(installed)) ? installed : beside;
}

}  // namespace qifimport::MainModule
