#include "app/main_module.h"

#include <QDir>
#include <QWidget>

#include "app/frm_convert_import.h"
#include "app/services.h"

namespace qifimport::MainModule {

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
    if (!folder.endsWith(separator)) {
        folder += separator;
    }
    return folder;
}

}  // namespace qifimport::MainModule
