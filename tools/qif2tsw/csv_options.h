// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What qif2tsw's CSV options ask for: the profile to read a CSV file with
// (--csv-profile NAME|FILE, --csv-profile-from FILE.ini) and a profile
// guessed from a file to start one from (--csv-guess).

#include <optional>
#include <string>

#include "csv/csv_profile.h"

namespace qifimport::cli {

/// The profile the options name, or why there is none, in words for a
/// usage error.
struct CsvProfileChoice {
    std::optional<CsvProfile> profile;
    std::string problem;
    /// Said on standard error, the run goes on: a profile that could not be
    /// saved for next time.
    std::string warning;
};

/// `nameOrFile` (--csv-profile) is a saved profile's name, else a profile
/// file; `from` (--csv-profile-from) a profile file that is saved among
/// the user's profiles and read with. Neither: no profile, no problem.
CsvProfileChoice ChooseCsvProfile(const std::optional<std::string>& nameOrFile,
                                  const std::optional<std::string>& from,
                                  const CsvProfileStore& store);

/// The text of a profile guessed from the CSV file, to be edited and given
/// to --csv-profile-from; nullopt, with the reason, when the file cannot
/// be read.
std::optional<std::string> GuessedProfileText(const std::string& file, std::string& problem);

}  // namespace qifimport::cli
