// SPDX-License-Identifier: GPL-3.0-or-later
// Registering the stand-in as the desktop's program for TSW statement files
// of one user, and taking that back.
#include "tools/tallystone-standin/standin.h"

#include <glib.h>

#include <fstream>
#include <memory>
#include <system_error>

namespace standin {

namespace fs = std::filesystem;

namespace {

// A failure to create the folders is ignored here, because opening the file then fails and is
// reported. The stream's state is checked after close, so a write that fails only on the final
// flush still counts as a failure.
bool WriteText(const fs::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out.fail()) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// Runs a program and waits for it; false when it cannot run or fails.
bool Run(std::initializer_list<std::string> args, std::string& error) {
    // g_spawn_sync takes non-const gchar*, so each argument is duplicated, the list is
    // null-terminated, and every copy is freed whether or not the program ran. A nonzero exit or a
    // death by signal fails g_spawn_check_wait_status.
    std::vector<gchar*> argv;
    for (const auto& a : args) {
        argv.push_back(g_strdup(a.c_str()));
    }
    argv.push_back(nullptr);
    gint status = 0;
    GError* gerror = nullptr;
    const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, nullptr, nullptr, &status, &gerror);
    for (gchar* a : argv) {
        g_free(a);
    }
    if (!ran) {
        // The message starts with the program's name, for example "update-mime-database: "
        // followed by GLib's reason.
        error = std::string(*args.begin()) + ": " + (gerror != nullptr ? gerror->message : "");
        g_clear_error(&gerror);
        return false;
    }
    if (!g_spawn_check_wait_status(status, nullptr)) {
        error = std::string(*args.begin()) + " failed";
        return false;
    }
    return true;
}

bool HasProgram(const char* name) {
    gchar* path = g_find_program_in_path(name);
    g_free(path);
    return path != nullptr;
}

// A desktop entry's Exec argument as it stands in the file: quoted, its
// reserved characters escaped with a backslash, every backslash doubled once
// more for the key file itself, and "%" doubled, as a lone one starts a field
// code ("%f" would become the statement's name).
std::string DesktopQuote(const std::string& text) {
    // Worked example: /a$b%c\d is written as "/a\\$b%%c\\\\d". The key file turns that into \$ and
    // \\, and the Exec quoting then leaves $ and a single backslash.
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        }
        quoted += c;
    }
    return quoted + "\"";
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

// Load errors are ignored, so a missing file gives an empty key file. Comments and translations
// are kept so that a later save writes them back.
KeyFile LoadKeyFile(const fs::path& file) {
    KeyFile keys(g_key_file_new(), &g_key_file_free);
    g_key_file_load_from_file(
        keys.get(), file.c_str(),
        static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
        nullptr);
    return keys;
}

bool SaveKeyFile(const KeyFile& keys, const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    GError* gerror = nullptr;
    if (!g_key_file_save_to_file(keys.get(), file.c_str(), &gerror)) {
        error = "cannot write " + file.string() + ": " + (gerror != nullptr ? gerror->message : "");
        g_clear_error(&gerror);
        return false;
    }
    return true;
}

// The group in mimeapps.list that holds each type's default desktop entry.
constexpr const char* kDefaults = "Default Applications";

}  // namespace

// The steps run in order: the MIME package and its database, then the desktop entry and its
// database, then the default. The first failure stops the run and leaves the earlier steps in
// place.
bool Register(const fs::path& executable, const fs::path& dataFolder, const fs::path& configFolder,
              std::string& error) {
    const std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        std::string(kMimeType) +
        "\">\n"
        "    <comment>Tallystone statement file</comment>\n"
        "    <glob pattern=\"*.tsw\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    if (!WriteText(dataFolder / "mime" / "packages" / "tallystone-standin.xml", mime, error) ||
        !Run({"update-mime-database", (dataFolder / "mime").string()}, error)) {
        return false;
    }
    // GLib looks the program of an entry up before it undoes "%%", and
    // takes an entry whose program it cannot find for none: a path with a
    // "%" is run through env, which GLib finds.
    const std::string path = fs::absolute(executable).string();
    // For /home/u/ts this gives Exec="/home/u/ts" %f. A path that contains "%" is prefixed with
    // "env ".
    const std::string desktop =
        "[Desktop Entry]\nType=Application\nName=Tallystone (stand-in)\n"
        "Comment=Imports TSW statement files into the demo accounts\n"
        "Exec=" +
        std::string(path.find('%') != std::string::npos ? "env " : "") + DesktopQuote(path) +
        " %f\nMimeType=" + std::string(kMimeType) + ";\nNoDisplay=true\nTerminal=false\n";
    if (!WriteText(dataFolder / "applications" / kDesktopFile, desktop, error)) {
        return false;
    }
    // A missing update-desktop-database is skipped rather than treated as a failure.
    if (HasProgram("update-desktop-database") &&
        !Run({"update-desktop-database", (dataFolder / "applications").string()}, error)) {
        return false;
    }
    const fs::path list = configFolder / "mimeapps.list";
    KeyFile keys = LoadKeyFile(list);
    // Replaces any earlier default list for the type with this one entry.
    g_key_file_set_string(keys.get(), kDefaults, kMimeType, kDesktopFile);
    return SaveKeyFile(keys, list, error);
}

bool Unregister(const fs::path& dataFolder, const fs::path& configFolder, std::string& error) {
    std::error_code ec;
    // A database is updated only when its file was really removed, so a repeated Unregister runs
    // nothing. Errors from remove are dropped into ec.
    if (fs::remove(dataFolder / "mime" / "packages" / "tallystone-standin.xml", ec) &&
        !Run({"update-mime-database", (dataFolder / "mime").string()}, error)) {
        return false;
    }
    if (fs::remove(dataFolder / "applications" / kDesktopFile, ec) &&
        HasProgram("update-desktop-database") &&
        !Run({"update-desktop-database", (dataFolder / "applications").string()}, error)) {
        return false;
    }
    const fs::path list = configFolder / "mimeapps.list";
    if (!fs::exists(list)) {
        return true;
    }
    KeyFile keys = LoadKeyFile(list);
    gsize count = 0;
    // Null when the group or the key is absent, in which case there is nothing to take out.
    gchar** apps = g_key_file_get_string_list(keys.get(), kDefaults, kMimeType, &count, nullptr);
    if (apps == nullptr) {
        return true;
    }
    // kept points into apps, so apps is freed only after g_key_file_set_string_list has copied the
    // strings.
    std::vector<const gchar*> kept;
    for (gsize i = 0; i < count; ++i) {
        if (std::string_view(apps[i]) != kDesktopFile) {
            kept.push_back(apps[i]);
        }
    }
    if (kept.size() != count) {
        if (kept.empty()) {
            g_key_file_remove_key(keys.get(), kDefaults, kMimeType, nullptr);
        } else {
            g_key_file_set_string_list(keys.get(), kDefaults, kMimeType, kept.data(), kept.size());
        }
    }
    g_strfreev(apps);
    // The file is saved only when an entry was taken out. For example,
    // "a.desktop;tallystone-standin.desktop;" gives count 2 and kept 1, and is saved back as
    // "a.desktop;".
    return kept.size() == count || SaveKeyFile(keys, list, error);
}

}  // namespace standin
