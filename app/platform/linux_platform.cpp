// GIO before Qt: Qt's "signals" keyword would break GIO's headers.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "app/platform/linux_platform.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "common/file_exists.h"
#include "common/utf8.h"

namespace qifimport {

void LinuxPlatform::MakeWindowTopmost(QWidget& window) {
    if (!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Changing the flags of a shown window hides it; show it again.
        const bool visible = window.isVisible();
        window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible) {
            window.show();
        }
    }
    if (window.isVisible()) {
        window.raise();
    }
}

namespace {

// The program a desktop entry starts: the first word of its Exec line, with
// the entry's quoting undone (GIO's own answer splits a quoted path with
// blanks at its first blank), found on PATH when it is not a full path.
QString ProgramOf(GAppInfo* app) {
    std::string program;
    if (G_IS_DESKTOP_APP_INFO(app)) {
        gchar* exec = g_desktop_app_info_get_string(G_DESKTOP_APP_INFO(app), "Exec");
        gchar** argv = nullptr;
        if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &argv, nullptr) &&
            argv != nullptr && argv[0] != nullptr) {
            program = argv[0];
        }
        g_strfreev(argv);
        g_free(exec);
    }
    if (program.empty()) {
        if (const char* executable = g_app_info_get_executable(app)) {
            program = executable;
        }
    }
    QString result;
    if (!program.empty()) {
        if (gchar* full = g_find_program_in_path(program.c_str())) {
            result = QString::fromUtf8(full);
            g_free(full);
        }
    }
    return result;
}

}  // namespace

LinuxPlatform::~LinuxPlatform() {
    if (associated_ != nullptr) {
        g_object_unref(associated_);
    }
}

QString LinuxPlatform::AssociatedExecutable(const QString& extension) {
    if (associated_ != nullptr) {
        g_object_unref(associated_);
        associated_ = nullptr;
        associatedProgram_.clear();
    }
    // The content type follows from the name alone, so no file is needed.
    const QByteArray name = QStringLiteral("file.%1").arg(extension).toUtf8();
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name.constData(), nullptr, 0, &uncertain);
    if (type == nullptr) {
        return {};
    }
    QString result;
    if (!g_content_type_is_unknown(type)) {
        if (GAppInfo* app = g_app_info_get_default_for_type(type, FALSE)) {
            result = ProgramOf(app);
            if (result.isEmpty()) {
                g_object_unref(app);
            } else {
                associated_ = app;
                associatedProgram_ = result;
            }
        }
    }
    g_free(type);
    return result;
}

QString LinuxPlatform::ShortPath(const QString& path) {
    return FileExists(utf8::ToPath(path.toStdString())) ? path : QString();
}

bool LinuxPlatform::StartProgram(const QString& executable, const QString& argument) {
    if (associated_ == nullptr || executable != associatedProgram_) {
        return QProcess::startDetached(executable, {argument});
    }
    // GIO fills the entry's %f or %u with the file and keeps the rest of its
    // Exec line, as a file manager's "Open" does.
    const QByteArray path = QFile::encodeName(argument);
    GFile* file = g_file_new_for_path(path.constData());
    GList* files = g_list_append(nullptr, file);
    GError* error = nullptr;
    const gboolean started = g_app_info_launch(associated_, files, nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    g_list_free(files);
    g_object_unref(file);
    return started != FALSE;
}

void LinuxPlatform::ShowHelp(QWidget* owner, const QString& reference) {
    const auto split = reference.indexOf(QStringLiteral("::"));
    if (split < 0) {
        return;
    }
    const QString file = reference.left(split);
    const QString topic = reference.mid(split + 2);
    if (!FileExists(utf8::ToPath(file.toStdString()))) {
        return;
    }
    if (helpWindow_.isNull() || helpFile_ != file) {
        auto chm = std::make_shared<ChmFile>(file);
        if (!chm->isOpen()) {
            return;
        }
        if (!helpWindow_.isNull()) {
            helpWindow_->deleteLater();
        }
        helpWindow_ = new ChmHelpWindow(chm, owner);
        helpWindow_->setAttribute(Qt::WA_DeleteOnClose);
        // The import dialog stays above other windows; its help must not
        // open underneath it.
        if (owner != nullptr && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            helpWindow_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        }
        helpFile_ = file;
    }
    helpWindow_->ShowTopic(topic);
}

std::unique_ptr<Platform> MakeSystemPlatform() {
    return std::make_unique<LinuxPlatform>();
}

}  // namespace qifimport
