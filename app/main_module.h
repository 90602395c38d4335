// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace qifimport {

class Platform;
class frmConvertImport;
struct Services;

/// Start-up and the small helpers the windows share.
namespace MainModule {

/// Loads the import dialog and shows it, without an owner. The program runs
/// until the dialog closes. Returns the dialog, which deletes itself on close.
frmConvertImport* Main(Services& services);

/// Keeps the window above every window that is not topmost itself.
void MakeWindowTopmost(Platform& platform, QWidget& window);

/// The full path of the program associated with the extension (without the
/// dot), blanks trimmed; "" when there is none.
QString GetAssociatedExecutable(Platform& platform, const QString& extension);

/// The application folder, ending in exactly one separator.
QString GetAppFolder(Platform& platform);

/// The help file olb.chm: beside the executable when it is there (the build
/// tree), else where an install puts it, in the data folder found from the
/// executable's folder (so an install under any prefix finds it). The path
/// beside the executable when neither exists.
QString GetHelpFile(Platform& platform);

}  // namespace MainModule
}  // namespace qifimport
