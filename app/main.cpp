// SPDX-License-Identifier: GPL-3.0-or-later
// qifimport: the import dialog, the run window and the hand-off to the
// accounting product.
#include <QApplication>
#include <QFileInfo>

#include <cstdio>

#include "app/command_line.h"
#include "app/frm_convert_import.h"
#include "app/main_module.h"
#include "app/platform/qt_services.h"
#include "app/services.h"
#include "common/file_io.h"
#include "common/version_text.h"
#include "conversion/account_list.h"

int main(int argc, char** argv) {
    // --help and --version answer before the toolkit starts, so they work
    // without a display.
    QStringList raw;
    for (int i = 1; i < argc; ++i) {
        raw << QString::fromLocal8Bit(argv[i]);
    }
    switch (qifimport::ParseCommandLine(raw).action) {
        case qifimport::CommandLine::Action::Help:
            std::fputs(qifimport::CommandLineHelp().toLocal8Bit().constData(), stdout);
            return 0;
        case qifimport::CommandLine::Action::Version:
            std::fputs(qifimport::VersionText("qifimport", QIFIMPORT_VERSION).c_str(), stdout);
            return 0;
        case qifimport::CommandLine::Action::Run:
            break;
    }

    QApplication app(argc, argv);
    // Settings live under the executable's name.
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(QStringLiteral(QIFIMPORT_VERSION));
    // The desktop entry that started the program, for the window's icon in
    // the desktop's task list.
    QGuiApplication::setDesktopFileName(QStringLiteral("qifimport"));

    qifimport::IgnoreFileSizeSignal();

    QApplication::setStyle(new qifimport::ButtonLabelStyle(QApplication::style()->name()));

    qifimport::QtMessages messages;
    qifimport::QSettingsStore settings(name);
    qifimport::KeepNoToolkitSettingsFile();
    qifimport::QtFileDialogs fileDialogs(settings);
    const auto platform = qifimport::MakeSystemPlatform();
    qifimport::Services services{messages, fileDialogs, settings, *platform,
                                 qifimport::DefaultAccountListPath()};
    auto* dialog = qifimport::MainModule::Main(services);
    // The toolkit has taken its own options out of the arguments by now.
    const QString file = qifimport::ParseCommandLine(QCoreApplication::arguments().mid(1)).file;
    if (!file.isEmpty()) {
        dialog->SetQIFFile(file);
    }
    return QApplication::exec();
}
