// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A name of its own for a file that another program opens a moment later,
// so that no other run can put its own file there meanwhile.

#include <filesystem>

#include "common/file_io.h"

namespace qifimport {

/// A name beside a file for another program to open it by, that no other
/// run of this program gives out: "<stem>.handed-off-<ten digits or small
/// letters><extension>", such as "June.handed-off-k2x9q0m1ab.TSW". The
/// extension stays, as programs open files by it.
std::filesystem::path HandOffName(const std::filesystem::path& file);
/// True for a name HandOffName gives, of any file.
bool IsHandOffName(const std::filesystem::path& candidate);

/// What MakeHandOffName made.
struct HandOffFile {
    enum class Kind {
        None,      ///< neither a link nor a copy: the file's own path is all there is
        Link,      ///< a second name of the file itself
        Copy,      ///< a new file of the file's bytes, where links cannot be made
        Replaced,  ///< the file at the path is not the one written: nothing made
    };
    Kind kind = Kind::None;
    std::filesystem::path path;
    bool made() const { return kind == Kind::Link || kind == Kind::Copy; }
};

/// Gives the file at `file`, which must be the file `written`, a hand-off
/// name of its own: a second link where the file system has links, else a
/// new file of its bytes (read from the file once it is known to be the
/// one written). Either holds what was written, whatever replaces the file
/// at `file` later. Nothing is ever replaced, and nothing is left behind
/// when nothing could be made. Without a known identity nothing is made.
HandOffFile MakeHandOffName(const std::filesystem::path& file, FileIdentity written,
                            FileOps& ops = SystemFileOps());

/// Removes hand-off names (IsHandOffName) from the folder that earlier runs
/// gave out: only regular files of the current user, a day old, by when the
/// program they were handed to has long read them.
void RemoveStaleHandOffNames(const std::filesystem::path& folder, FileOps& ops = SystemFileOps());

}  // namespace qifimport
