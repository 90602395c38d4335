#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Finishes the installer that wixl made, with what wixl cannot write:

- its dialogs: welcome, the licence, for whom to install, the folder,
  progress and the end (installed, cancelled or failed); for an installed
  product, removal. The tables are written as .idt files and imported with
  msitools' msibuild;
- the registry root HKMU (the machine's for an install for every user, the
  user's own otherwise), which wixl writes as 4 where Windows Installer
  reads -1.

    msi-finish.py MSI LICENSE

LICENSE (plain text) is shown in the licence dialog. A silent install
(/qn) shows none of this; its properties (ALLUSERS, MSIINSTALLPERUSER,
INSTALLDIR) work the same."""
import os
import subprocess
import sys
import tempfile

# Dialog units: the size Windows Installer dialogs are usually made in.
WIDTH, HEIGHT = 370, 270
VISIBLE, ENABLED, SUNKEN, TRANSPARENT = 1, 2, 4, 65536
TEXT = VISIBLE | ENABLED | TRANSPARENT
BUTTON = VISIBLE | ENABLED
MODAL_DIALOG = 1 | 2
MODELESS_DIALOG = 1
ICON_32 = VISIBLE | 0x100000 | 0x400000  # fixed size, 32 pixels
TITLE = "{\\TitleFont}"

TABLES = {
    "TextStyle": (
        ["TextStyle", "FaceName", "Size", "Color", "StyleBits"],
        ["s72", "s32", "i2", "I4", "I2"],
        ["TextStyle"],
    ),
    "Dialog": (
        ["Dialog", "HCentering", "VCentering", "Width", "Height", "Attributes", "Title",
         "Control_First", "Control_Default", "Control_Cancel"],
        ["s72", "i2", "i2", "i2", "i2", "I4", "L128", "s50", "S50", "S50"],
        ["Dialog"],
    ),
    "Control": (
        ["Dialog_", "Control", "Type", "X", "Y", "Width", "Height", "Attributes", "Property",
         "Text", "Control_Next", "Help"],
        ["s72", "s50", "s20", "i2", "i2", "i2", "i2", "I4", "S72", "L0", "S50", "L50"],
        ["Dialog_", "Control"],
    ),
    "ControlEvent": (
        ["Dialog_", "Control_", "Event", "Argument", "Condition", "Ordering"],
        ["s72", "s50", "s50", "s255", "S255", "I2"],
        ["Dialog_", "Control_", "Event", "Argument", "Condition"],
    ),
    "ControlCondition": (
        ["Dialog_", "Control_", "Action", "Condition"],
        ["s72", "s50", "s50", "s255"],
        ["Dialog_", "Control_", "Action", "Condition"],
    ),
    "EventMapping": (
        ["Dialog_", "Control_", "Event", "Attribute"],
        ["s72", "s50", "s50", "s50"],
        ["Dialog_", "Control_", "Event"],
    ),
    "RadioButton": (
        ["Property", "Order", "Value", "X", "Y", "Width", "Height", "Text", "Help"],
        ["s72", "i2", "s64", "i2", "i2", "i2", "i2", "L0", "L50"],
        ["Property", "Order"],
    ),
}


def rtf(text):
    """Plain text as RTF, in a fixed-width font, line for line."""
    escaped = text.replace("\\", "\\\\").replace("{", "\\{").replace("}", "\\}")
    if any(ord(c) > 126 or (ord(c) < 32 and c != "\n") for c in escaped):
        raise ValueError("the licence is to be plain ASCII text without tabs")
    body = "\\par ".join(escaped.rstrip("\n").split("\n"))
    return ("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
            "\\f0\\fs16 " + body + "}")


class Ui:
    def __init__(self):
        self.rows = {name: [] for name in TABLES}

    def dialog(self, name, title, first, default, cancel, modeless=False):
        self.rows["Dialog"].append([name, 50, 50, WIDTH, HEIGHT,
                                    MODELESS_DIALOG if modeless else MODAL_DIALOG, title,
                                    first, default, cancel])

    def control(self, dialog, name, kind, x, y, w, h, attributes, text="", prop="", next_=""):
        self.rows["Control"].append([dialog, name, kind, x, y, w, h, attributes, prop, text,
                                     next_, ""])

    def event(self, dialog, control, event, argument, condition="1", order=1):
        self.rows["ControlEvent"].append([dialog, control, event, argument, condition, order])

    def frame(self, dialog, heading, text, buttons):
        """A title band, a line above the buttons and the buttons (name,
        label) from the right; the buttons' tab order follows the list."""
        self.control(dialog, "Heading", "Text", 15, 10, 340, 20, TEXT, TITLE + heading)
        self.control(dialog, "Intro", "Text", 15, 34, 340, 28, TEXT, text)
        self.control(dialog, "TopLine", "Line", 0, 66, WIDTH, 0, VISIBLE)
        self.control(dialog, "BottomLine", "Line", 0, 234, WIDTH, 0, VISIBLE)
        x = WIDTH - 15 - 56
        for name, label in reversed(buttons):
            self.control(dialog, name, "PushButton", x, 243, 56, 17, BUTTON, label)
            x -= 62

    def chain(self, dialog, names):
        """The tab order: each control to the next, the last to the first."""
        index = {row[1]: row for row in self.rows["Control"] if row[0] == dialog}
        for here, there in zip(names, names[1:] + names[:1]):
            index[here][10] = there


def build(license_text):
    ui = Ui()
    ui.rows["TextStyle"] += [
        ["DialogFont", "Tahoma", 8, "", ""],
        ["TitleFont", "Tahoma", 12, "", 1],
    ]
    name = "[ProductName]"

    # Welcome.
    d = "WelcomeDlg"
    ui.dialog(d, f"{name} Setup", "Next", "Next", "Cancel")
    ui.frame(d, f"Welcome to {name} [ProductVersion]",
             "It turns the QIF and CSV files your bank gives you into statements the accounting "
             "product imports.", [("Next", "&Next"), ("Cancel", "Cancel")])
    ui.control(d, "Icon", "Icon", 15, 80, 32, 32, ICON_32, "ProgramIcon")
    ui.control(d, "Body", "Text", 60, 80, 290, 100, TEXT,
               "Setup installs the dialog Import Bank Statement, the command-line converter "
               "qif2tsw and the help file, adds Import Bank Statement to the Start menu and "
               "offers it under \"Open with\" for QIF files. "
               "Choose Next to go on, or Cancel to leave without changing anything.")
    ui.chain(d, ["Next", "Cancel"])
    ui.event(d, "Next", "NewDialog", "LicenseDlg")
    ui.event(d, "Cancel", "SpawnDialog", "CancelDlg")

    # The licence: shown, not to be accepted: the GPL asks no acceptance of
    # whoever only installs and runs the program.
    d = "LicenseDlg"
    ui.dialog(d, f"{name} Setup", "Text", "Next", "Cancel")
    ui.frame(d, "Licence",
             "Free software under the GNU GPL, version 3 or later. You need not accept "
             "it to install or run the program; it says how you may copy and change it.",
             [("Back", "< &Back"), ("Next", "&Next >"), ("Cancel", "Cancel")])
    ui.control(d, "Text", "ScrollableText", 15, 74, 340, 152, VISIBLE | ENABLED | SUNKEN,
               rtf(license_text))
    ui.chain(d, ["Text", "Back", "Next", "Cancel"])
    ui.event(d, "Back", "NewDialog", "WelcomeDlg")
    ui.event(d, "Next", "NewDialog", "ScopeDlg")
    ui.event(d, "Cancel", "SpawnDialog", "CancelDlg")

    # For whom: every user (an administrator's consent) or only this one.
    d = "ScopeDlg"
    ui.dialog(d, f"{name} Setup", "Scope", "Next", "Cancel")
    ui.frame(d, "Install for whom?", "Choose who may use the program on this computer.",
             [("Back", "< &Back"), ("Next", "&Next >"), ("Cancel", "Cancel")])
    ui.control(d, "Scope", "RadioButtonGroup", 20, 80, 330, 60, BUTTON, "",
               "QIFIMPORT_SCOPE")
    ui.rows["RadioButton"] += [
        ["QIFIMPORT_SCOPE", 1, "all", 0, 0, 330, 16,
         "For &everyone who uses this computer (needs an administrator)", ""],
        ["QIFIMPORT_SCOPE", 2, "me", 0, 24, 330, 16,
         "Only for &me, in my own programs folder (no administrator needed)", ""],
    ]
    ui.chain(d, ["Scope", "Back", "Next", "Cancel"])
    ui.event(d, "Back", "NewDialog", "LicenseDlg")
    ui.event(d, "Next", "[ALLUSERS]", "2", "1", 1)
    ui.event(d, "Next", "[MSIINSTALLPERUSER]", "{}", 'QIFIMPORT_SCOPE="all"', 2)
    ui.event(d, "Next", "[MSIINSTALLPERUSER]", "1", 'QIFIMPORT_SCOPE="me"', 3)
    # The folder follows the choice, unless one was given on the command line.
    ui.event(d, "Next", "[INSTALLDIR]", "[ProgramFiles64Folder]qifimport\\",
             'QIFIMPORT_SCOPE="all" AND NOT QIFIMPORT_FOLDER_GIVEN', 4)
    ui.event(d, "Next", "[INSTALLDIR]", "[LocalAppDataFolder]Programs\\qifimport\\",
             'QIFIMPORT_SCOPE="me" AND NOT QIFIMPORT_FOLDER_GIVEN', 5)
    ui.event(d, "Next", "NewDialog", "FolderDlg", "1", 6)
    ui.event(d, "Cancel", "SpawnDialog", "CancelDlg")

    # The folder.
    d = "FolderDlg"
    ui.dialog(d, f"{name} Setup", "Folder", "Install", "Cancel")
    ui.frame(d, "Where to install", f"{name} is installed into this folder. To install it "
             "elsewhere, type another folder.",
             [("Back", "< &Back"), ("Install", "&Install"), ("Cancel", "Cancel")])
    ui.control(d, "FolderLabel", "Text", 20, 80, 330, 12, TEXT, "&Folder:")
    ui.control(d, "Folder", "PathEdit", 20, 94, 330, 18, VISIBLE | ENABLED | SUNKEN, "",
               "INSTALLDIR")
    ui.chain(d, ["Folder", "Back", "Install", "Cancel"])
    ui.event(d, "Back", "NewDialog", "ScopeDlg")
    ui.event(d, "Install", "SetTargetPath", "INSTALLDIR", "1", 1)
    ui.event(d, "Install", "EndDialog", "Return", "1", 2)
    ui.event(d, "Cancel", "SpawnDialog", "CancelDlg")

    # Progress, while the installer works (modeless).
    d = "ProgressDlg"
    ui.dialog(d, f"{name} Setup", "Cancel", "Cancel", "Cancel", modeless=True)
    ui.frame(d, f"Installing {name}", "Please wait while Setup works.", [("Cancel", "Cancel")])
    ui.control(d, "Action", "Text", 20, 90, 330, 12, TEXT)
    ui.control(d, "Progress", "ProgressBar", 20, 106, 330, 12, VISIBLE | 65536, "Progress")
    ui.rows["EventMapping"] += [[d, "Action", "ActionText", "Text"],
                                [d, "Progress", "SetProgress", "Progress"]]
    ui.chain(d, ["Cancel"])
    ui.event(d, "Cancel", "SpawnDialog", "CancelDlg")

    # An installed product: removal.
    d = "MaintenanceDlg"
    ui.dialog(d, f"{name} Setup", "Remove", "Remove", "Cancel")
    ui.frame(d, f"{name} [ProductVersion] is installed",
             "Choose Remove to take it off this computer.",
             [("Remove", "&Remove"), ("Cancel", "Cancel")])
    ui.control(d, "Body", "Text", 20, 80, 330, 60, TEXT,
               "Removing it takes away the programs, the Start-menu entry, \"Open with\" "
               "for QIF files and the settings it keeps for you (the folders it "
               "remembers). Statements you made and the list of transactions handed "
               "over stay.")
    ui.chain(d, ["Remove", "Cancel"])
    # The Remove event takes every feature away without setting REMOVE,
    # so the last dialog learns of the removal from a property of its own.
    ui.event(d, "Remove", "[QIFIMPORT_REMOVING]", "1", "1", 1)
    ui.event(d, "Remove", "Remove", "ALL", "1", 2)
    ui.event(d, "Remove", "EndDialog", "Return", "1", 3)
    ui.event(d, "Cancel", "SpawnDialog", "CancelDlg")

    # Asked before cancelling.
    d = "CancelDlg"
    ui.rows["Dialog"].append([d, 50, 50, 260, 85, MODAL_DIALOG, f"{name} Setup", "No", "No",
                              "No"])
    ui.control(d, "Text", "Text", 48, 15, 194, 30, TEXT,
               "Cancel the setup? Nothing will have been changed.")
    ui.control(d, "Icon", "Icon", 15, 15, 24, 24, VISIBLE | 0x100000 | 0x400000,
               "ProgramIcon")
    ui.control(d, "Yes", "PushButton", 72, 57, 56, 17, BUTTON, "&Yes")
    ui.control(d, "No", "PushButton", 132, 57, 56, 17, BUTTON, "&No")
    ui.chain(d, ["No", "Yes"])
    ui.event(d, "Yes", "EndDialog", "Exit")
    ui.event(d, "No", "EndDialog", "Return")

    # The ends: done, cancelled, failed.
    for d, heading, text in (
        ("ExitDlg", f"{name} is ready",
         "Start it from the Start menu, or right-click a QIF file and choose \"Open with\", "
         f"then {name}."),
        ("UserExitDlg", "Setup was cancelled", "Nothing was changed on this computer."),
        ("FatalErrorDlg", "Setup failed",
         "An error stopped it before it ended. Nothing was changed on this computer."),
    ):
        ui.dialog(d, f"{name} Setup", "Finish", "Finish", "Finish")
        ui.frame(d, heading, text, [("Finish", "&Finish")])
        ui.chain(d, ["Finish"])
        ui.event(d, "Finish", "EndDialog", "Return")
    # After a removal the end says so instead.
    ui.control("ExitDlg", "Removed", "Text", 15, 10, 340, 20, ENABLED | TRANSPARENT,
               TITLE + f"{name} has been removed")
    removed = 'QIFIMPORT_REMOVING OR REMOVE~="ALL"'
    ui.rows["ControlCondition"] += [
        ["ExitDlg", "Removed", "Show", removed],
        ["ExitDlg", "Heading", "Hide", removed],
        ["ExitDlg", "Intro", "Hide", removed],
    ]
    sequence = [
        ["FatalErrorDlg", "", -3],
        ["UserExitDlg", "", -2],
        ["ExitDlg", "", -1],
        ["WelcomeDlg", "NOT Installed", 1230],
        ["MaintenanceDlg", "Installed AND NOT RESUME AND NOT Preselected", 1240],
        ["ProgressDlg", "", 1280],
    ]
    return ui.rows, sequence


def idt(name, rows, columns=None):
    names, types, keys = columns or TABLES[name]
    lines = ["\t".join(names), "\t".join(types), "\t".join([name] + keys)]
    for row in rows:
        cells = ["" if cell is None else str(cell) for cell in row]
        for cell in cells:
            if "\t" in cell or "\n" in cell:
                raise ValueError(f"a cell of {name} holds a tab or a line break: {cell[:40]!r}")
        lines.append("\t".join(cells))
    return "\r\n".join(lines) + "\r\n"


def main(argv):
    if len(argv) != 3:
        print("usage: msi-finish.py MSI LICENSE", file=sys.stderr)
        return 2
    msi, license_file = argv[1], argv[2]
    with open(license_file, encoding="ascii") as f:
        rows, sequence = build(f.read())
    ui_sequence = subprocess.run(["msiinfo", "export", msi, "InstallUISequence"], check=True,
                                 capture_output=True, text=True).stdout
    lines = [line.rstrip("\r") for line in ui_sequence.splitlines()]
    present = {line.split("\t")[0] for line in lines[3:]}
    for action, _, _ in sequence:
        if action in present:
            raise SystemExit(f"msi-finish.py: {msi} has its dialogs already")
    with tempfile.TemporaryDirectory() as work:
        files = []
        for name in TABLES:
            path = os.path.join(work, f"{name}.idt")
            with open(path, "w", encoding="cp1252", newline="") as f:
                f.write(idt(name, rows[name]))
            files.append(path)
        path = os.path.join(work, "InstallUISequence.idt")
        with open(path, "w", encoding="cp1252", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
            for row in sequence:
                f.write("\t".join(str(cell) for cell in row) + "\r\n")
        files.append(path)
        command = ["msibuild", msi]
        for path in files:
            command += ["-i", path]
        command += ["-q", "UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4"]
        subprocess.run(command, check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
