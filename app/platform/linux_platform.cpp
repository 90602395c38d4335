// SPDX-License-Identifier: GPL-3.0-or-later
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

std::string ShellQuoted(const std::string& value) {
    gchar* text = g_shell_quote(value.c_str());
    std::string result(text);
    g_free(text);
    return result;
}

// What one field code of an Exec line stands for; `fileUsed` tells whether
// the one file went to an earlier code already.
std::string FieldCode(char code, const std::string& file, const DesktopEntryFields& fields,
                      bool& fileUsed) {
    switch (code) {
        case '%':
            return "%";
        case 'f':
        case 'F':
        case 'u':
        case 'U':
        case 'd':
        case 'D':
        case 'n':
        case 'N': {
            if (file.empty() || fileUsed) {
                return {};
            }
            fileUsed = true;
            const bool folder = code == 'd' || code == 'D';
            const bool name = code == 'n' || code == 'N';
            gchar* part = folder ? g_path_get_dirname(file.c_str())
                          : name ? g_path_get_basename(file.c_str())
                                 : g_strdup(file.c_str());
            std::string value = ShellQuoted(part);
            g_free(part);
            return value;
        }
        case 'i':
            return fields.icon.empty() ? std::string() : "--icon " + ShellQuoted(fields.icon);
        case 'c':
            return fields.name.empty() ? std::string() : ShellQuoted(fields.name);
        case 'k':
            return fields.entryFile.empty() ? std::string() : ShellQuoted(fields.entryFile);
        default:
            // Deprecated and unknown codes stand for nothing.
            return {};
    }
}

}  // namespace

std::string DesktopEntryProgram(const std::string& exec, const std::string& file,
                                const DesktopEntryFields& fields) {
    // As GIO does it: every "%" and the character after it is replaced in the
    // line as written, values shell-quoted, and only then is the line split
    // into words. One file goes to the first code that takes one.
    std::string expanded;
    bool fileUsed = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '%' || i + 1 == exec.size()) {
            expanded += exec[i];
        } else {
            expanded += FieldCode(exec[++i], file, fields, fileUsed);
        }
    }
    std::string program;
    gchar** argv = nullptr;
    if (g_shell_parse_argv(expanded.c_str(), nullptr, &argv, nullptr) && argv != nullptr &&
        argv[0] != nullptr) {
        program = argv[0];
    }
    g_strfreev(argv);
    return program;
}

namespace {

std::string EntryString(GDesktopAppInfo* entry, const char* key, bool localized) {
    gchar* value = localized ? g_desktop_app_info_get_locale_string(entry, key)
                             : g_desktop_app_info_get_string(entry, key);
    std::string result = value != nullptr ? value : "";
    g_free(value);
    return result;
}

// The executable GIO runs for the application with `file` (empty: none),
// found on PATH when it is not a full path; "" when there is no executable
// file there. GIO itself only checks the program as the Exec line spells it,
// before its field codes are expanded, and then reports a start of a
// program that is not there as a success.
QString ProgramOf(GAppInfo* app, const std::string& file) {
    std::string program;
    if (G_IS_DESKTOP_APP_INFO(app)) {
        auto* entry = G_DESKTOP_APP_INFO(app);
        const char* entryFile = g_desktop_app_info_get_filename(entry);
        const DesktopEntryFields fields{EntryString(entry, "Name", true),
                                        EntryString(entry, "Icon", true),
                                        entryFile != nullptr ? entryFile : ""};
        program = DesktopEntryProgram(EntryString(entry, "Exec", false), file, fields);
    } else if (const char* executable = g_app_info_get_executable(app)) {
        program = executable;
    }
    QString result;
    if (!program.empty()) {
        // Only a regular file that may be run, on PATH or at a full path.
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
            result = ProgramOf(app, {});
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
    // Exec line, as a file manager's "Open" does. With the file in place the
    // line may name another program than it did without it.
    const QByteArray path = QFile::encodeName(argument);
    if (ProgramOf(associated_, path.toStdString()).isEmpty()) {
        return false;
    }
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
