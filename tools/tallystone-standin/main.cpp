// SPDX-License-Identifier: GPL-3.0-or-later
// tallystone-standin: the least of the accounting product that the import
// utility needs on a Linux desktop. It writes the account list, registers
// itself as the program for .tsw files, and imports a statement file into
// its journal.
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>

#include "common/file_io.h"
#include "conversion/account_list.h"
#include "tools/tallystone-standin/standin.h"

namespace {

constexpr const char* kUsage =
    "Usage: tallystone-standin FILE.tsw\n"
    "       tallystone-standin --write-account-list [FILE]\n"
    "       tallystone-standin --register | --unregister\n"
    "\n"
    "Imports a TSW statement file into the demo accounts' journal\n"
    "(%s), writes the account list\n"
    "the import utility reads (default %s), or registers this\n"
    "program as the one for .tsw files for the current user.\n";

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Tells the user: in a small window where there is a display, on the
// terminal otherwise.
int Tell(int argc, char** argv, const std::string& text, bool failure) {
    if (HasDisplay()) {
        QApplication app(argc, argv);
        QMessageBox box(failure ? QMessageBox::Warning : QMessageBox::Information,
                        QStringLiteral("Tallystone"), QString(), QMessageBox::Ok);
        // A file name such as "<u>us & co.tsw" is shown as it is.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        box.exec();
    } else {
        (failure ? std::cerr : std::cout) << text << '\n';
    }
    return failure ? 1 : 0;
}

// The setting-up commands: --write-account-list, --register and
// --unregister; nullopt for anything else.
std::optional<int> SetUp(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string first = argv[1];
    std::string error;
    if (first == "--write-account-list" && argc <= 3) {
        const fs::path file = argc == 3 ? fs::path(argv[2]) : qifimport::DefaultAccountListPath();
        if (!standin::WriteAccountList(file, error)) {
            std::cerr << "tallystone-standin: " << error << '\n';
            return 1;
        }
        return 0;
    }
    if ((first == "--register" || first == "--unregister") && argc == 2) {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        const bool ok =
            first == "--register"
                ? standin::Register(ec ? fs::absolute(argv[0]) : self, standin::UserDataFolder(),
                                    standin::UserConfigFolder(), error)
                : standin::Unregister(standin::UserDataFolder(), standin::UserConfigFolder(),
                                      error);
        if (!ok) {
            std::cerr << "tallystone-standin: " << error << '\n';
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

// Imports the statement named by the one argument.
int Import(int argc, char** argv) {
    namespace fs = std::filesystem;
    bool imported = false;
    try {
        const fs::path file = argv[1];
        const standin::Statement statement = standin::ReadStatement(file);
        if (!statement.error.empty()) {
            return Tell(argc, argv, "Nothing was imported. " + statement.error, true);
        }
        const standin::ImportResult result = standin::ImportIntoJournal(
            standin::JournalPath(standin::UserDataFolder()), statement, fs::absolute(file));
        if (!result.error.empty()) {
            return Tell(argc, argv, "Nothing was imported. " + result.error, true);
        }
        imported = true;
        return Tell(argc, argv, standin::ImportReport(result, statement, file), false);
    } catch (const std::bad_alloc&) {
        // Reading and importing say so themselves; this is what memory is
        // left for when even saying it ran out. Fixed text: nothing to
        // allocate.
        std::fputs(imported ? "The statement was imported, but there is not enough memory left "
                              "to tell what it did.\n"
                            : "Nothing was imported. There is not enough memory. Close other "
                              "programs and try again.\n",
                   imported ? stdout : stderr);
        return imported ? 0 : 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A journal write past `ulimit -f` then fails and is reported.
    qifimport::IgnoreFileSizeSignal();
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc < 2 || first == "-h" || first == "--help") {
        std::printf(kUsage, standin::JournalPath(standin::UserDataFolder()).c_str(),
                    qifimport::DefaultAccountListPath().c_str());
        return argc < 2 ? 2 : 0;
    }
    if (const auto status = SetUp(argc, argv)) {
        return *status;
    }
    if (argc != 2 || first.rfind("--", 0) == 0) {
        std::fprintf(stderr, kUsage, standin::JournalPath(standin::UserDataFolder()).c_str(),
                     qifimport::DefaultAccountListPath().c_str());
        return 2;
    }
    return Import(argc, argv);
}
