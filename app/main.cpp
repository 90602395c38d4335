// qifimport: the import dialog, the run window and the hand-off to the
// accounting product.
#include <QApplication>
#include <QFileInfo>

#include "app/main_module.h"
#include "app/platform/qt_services.h"
#include "app/services.h"
#include "common/file_io.h"
#include "conversion/account_list.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Settings live under the executable's name.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QCoreApplication::setApplicationName(name);

    qifimport::IgnoreFileSizeSignal();

    qifimport::QtMessages messages;
    qifimport::QtFileDialogs fileDialogs;
    qifimport::QSettingsStore settings(name);
    qifimport::KeepToolkitSettingsIn(settings.Folder());
    const auto platform = qifimport::MakeSystemPlatform();
    qifimport::Services services{messages, fileDialogs, settings, *platform,
                                 qifimport::DefaultAccountListPath()};
    qifimport::MainModule::Main(services);
    return QApplication::exec();
}
