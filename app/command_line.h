// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace qifimport {

/// What the program's command line asks for.
struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    /// The QIF file to start the dialog with; "" for none.
    QString file;
};

/// Reads the arguments that follow the program's name. `--help` (`-h`) and
/// `--version` win wherever they stand; otherwise the first argument that is
/// not an option is the file. Later files and unknown options change nothing
/// (the toolkit takes its own options), and `--` ends the options.
CommandLine ParseCommandLine(const QStringList& arguments);

/// The text `--help` prints.
QString CommandLineHelp();

}  // namespace qifimport
