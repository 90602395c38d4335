// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

namespace qifimport {

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine result;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // The size check makes a lone "-" a file argument, not an option.
        if (!optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
                // Help overwrites an earlier Version, and the condition below keeps a later
                // --version from overwriting Help, so Help wins in either order.
                result.action = CommandLine::Action::Help;
            } else if (argument == QLatin1String("--version") &&
                       result.action != CommandLine::Action::Help) {
                result.action = CommandLine::Action::Version;
            }
            // Unknown options, such as the toolkit's own, are skipped here without any effect.
            continue;
        }
        // An empty argument names no file; a launcher passes one for a missing %f.
        if (result.file.isEmpty()) {
            // Example: the arguments "", "a.qif", "b.qif" give a.qif, because the empty one leaves
            // the file still empty.
            result.file = argument;
        }
    }
    // With no arguments the action stays Run and the file stays empty.
    return result;
}

QString CommandLineHelp() {
    return QStringLiteral(
        "Usage: qifimport [FILE.qif]\n"
        "Converts a QIF file downloaded from a bank into a TSW statement file and\n"
        "hands it to the accounting product. The dialog opens with FILE.qif as the\n"
        "QIF file to convert and the statement file proposed beside it.\n"
        "\n"
        "  -h, --help     show this help\n"
        "      --version  show the version and the licence\n");
}

}  // namespace qifimport
