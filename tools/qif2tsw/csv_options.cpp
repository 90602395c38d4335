// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/qif2tsw/csv_options.h"

#include "common/file_io.h"
#include "common/text.h"
#include "common/utf8.h"
#include "csv/csv_detect.h"

namespace qifimport::cli {

namespace {

// Why a profile file does not read, in words.
std::string ParseProblem(const std::string& file, const CsvProfileParse& parse) {
    // Returns an empty string for CsvProfileError::None, so callers get a problem text only when
    // the parse failed.
    std::string why;
    switch (parse.error) {
        case CsvProfileError::None:
            return {};
        case CsvProfileError::NotText:
            why = "it is no text file of a profile";
            break;
        case CsvProfileError::NoSection:
            why = "it has no [csv-profile] line before its first key";
            break;
        case CsvProfileError::BadLine:
            why = "a line is no 'key = value'";
            break;
        case CsvProfileError::UnknownKey:
            why = "a key is none of a profile's";
            break;
        case CsvProfileError::RepeatedKey:
            why = "a key is given twice";
            break;
        case CsvProfileError::BadValue:
            why = "a value does not fit its key";
            break;
        case CsvProfileError::MissingKey:
            why = "it lacks the name, the date or the amount";
            break;
        case CsvProfileError::Inconsistent:
            why = "its columns do not fit together";
            break;
    }
    return "the CSV profile " + file + " cannot be read: " + why +
           (parse.line > 0 ? " (line " + std::to_string(parse.line) + ")" : std::string());
}

// The file is read whole, then parsed. A read failure or a parse failure each leaves the profile
// empty, with the reason as the problem. The warning is never set here.
CsvProfileChoice FromFile(const std::string& file) {
    FileError error;
    const std::optional<std::string> text = ReadWholeFile(utf8::ToPath(file), &error);
    if (!text) {
        return {std::nullopt, "the CSV profile " + file + " cannot be read: " + error.Reason(), {}};
    }
    const CsvProfileParse parse = ParseProfile(*text);
    if (!parse.profile) {
        return {std::nullopt, ParseProblem(file, parse), {}};
    }
    return {parse.profile, {}, {}};
}

std::string SavedNames(const std::vector<CsvProfile>& profiles) {
    std::string names;
    for (const CsvProfile& p : profiles) {
        // The separator goes before every name but the first, so profiles A and B give "'A', 'B'".
        names += (names.empty() ? "" : ", ") + ("'" + p.name + "'");
    }
    return names.empty() ? std::string("none is saved yet") : "the saved ones are " + names;
}

}  // namespace

CsvProfileChoice ChooseCsvProfile(const std::optional<std::string>& nameOrFile,
                                  const std::optional<std::string>& from,
                                  const CsvProfileStore& store) {
    // The --csv-profile-from file takes precedence, and nameOrFile is then ignored. A profile that
    // reads but fails to save only adds a warning, so the run still uses it.
    if (from) {
        CsvProfileChoice choice = FromFile(*from);
        if (choice.profile) {
            const CsvProfileSaved saved = store.Save(*choice.profile);
            if (saved.status != CsvSaveStatus::Saved) {
                choice.warning = "the profile '" + choice.profile->name +
                                 "' was read but not saved for next time (" +
                                 utf8::FromPath(saved.file) + ")";
            }
        }
        return choice;
    }
    // Neither option given yields an empty choice: no profile and no problem, so the caller goes
    // on.
    if (!nameOrFile) {
        return {};
    }
    const std::vector<CsvProfile> profiles = store.Profiles();
    // Saved names are matched before any file is tried, both sides through ComparableText. A saved
    // profile whose name equals a path wins over that file.
    for (const CsvProfile& p : profiles) {
        if (ComparableText(p.name) == ComparableText(*nameOrFile)) {
            return {p, {}, {}};
        }
    }
    // The argument is read as a profile file only when something exists at that path. Otherwise
    // the problem lists the saved names.
    if (IdentityAt(utf8::ToPath(*nameOrFile)).known()) {
        return FromFile(*nameOrFile);
    }
    return {std::nullopt,
            "no saved CSV profile is named '" + *nameOrFile + "' and no such file is there; " +
                SavedNames(profiles),
            {}};
}

std::optional<std::string> GuessedProfileText(const std::string& file, std::string& problem) {
    FileError error;
    const std::optional<std::string> bytes = ReadWholeFile(utf8::ToPath(file), &error);
    if (!bytes) {
        problem = "the file " + file + " cannot be read: " + error.Reason();
        return std::nullopt;
    }
    // The profile is guessed from the detected layout and named after the file's stem, so
    // "bank.csv" gives "bank".
    CsvProfile guess = GuessProfile(DetectLayout(*bytes));
    guess.name = utf8::FromPath(utf8::ToPath(file).stem());
    return ProfileText(guess);
}

}  // namespace qifimport::cli
