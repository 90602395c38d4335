// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The parts of the Windows platform that need no Qt: wide strings and paths
// in and out, so tests call them directly. Windows only.

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/platform/windows_command.h"

namespace qifimport::windows {

/// The full path of the program Windows opens files with this extension
/// (with its dot, ".TSW") with; empty when none is registered.
std::filesystem::path AssociatedExecutable(const std::wstring& extension);

/// The command Windows runs to open files with this extension, as
/// registered for the verb "open" (`"C:\...\tally.exe" /import "%1"`);
/// empty when none is registered.
std::wstring AssociatedCommand(const std::wstring& extension);

/// The short (8.3) form of a path as Windows gives it, which holds no
/// blanks where the volume keeps short names; empty when nothing is there.
std::filesystem::path ShortPath(const std::filesystem::path& path);

/// The command line that starts `executable` with one argument. The
/// executable is always quoted: unquoted, a path with blanks could start
/// another program.
std::wstring CommandLine(const std::filesystem::path& executable, const std::wstring& argument);

/// Starts `executable` with one argument; it runs on by itself. False when
/// Windows could not start it.
bool StartProgram(const std::filesystem::path& executable, const std::wstring& argument);

/// Starts the command a file type registered (AssociatedCommand) for
/// `file`, made ready by CommandForFile; `knownProgram` is the program
/// Windows resolved for it (AssociatedExecutable). It runs on by itself.
/// False when Windows could not start it.
bool StartCommand(const std::wstring& registered, const std::wstring& file,
                  const std::filesystem::path& knownProgram);

/// Opens a help topic, `reference` being "<file>.chm::/<topic>", through
/// HtmlHelpW. The function is loaded at run time from `module`, so the
/// program runs without HTML Help. False when the module, the function or
/// the topic is missing. `owner` is the native handle of the owning window,
/// or 0.
bool ShowHelpTopic(std::uintptr_t owner, const std::wstring& reference,
                   const wchar_t* module = L"hhctrl.ocx");

}  // namespace qifimport::windows
