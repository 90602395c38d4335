// SPDX-License-Identifier: GPL-3.0-or-later
// The OK action of the import dialog after its checks: the run window, the
// questions the file raises, the review, the write, the hand-off and the
// ledger's note.
#include "app/frm_convert_import.h"

#include <QDir>
#include <QLineEdit>

#include <algorithm>
#include <ctime>

#include "app/choose_account_window.h"
#include "app/csv_mapping_window.h"
#include "app/frm_review.h"
#include "app/frm_splash.h"
#include "app/main_module.h"
#include "app/messages.h"
#include "app/paths.h"
#include "common/app_folder.h"
#include "common/file_io.h"
#include "common/hand_off_name.h"
#include "common/utf8.h"
#include "statement/tsw_file.h"

namespace qifimport {

namespace {

// The folder of the saved CSV profiles.
std::filesystem::path CsvFolder(const Services& services) {
    return services.csvProfileFolder.empty() ? CsvProfileFolder() : services.csvProfileFolder;
}

// The question for the reason the dates may be read the other way.
std::string DateQuestionText(const QString& qif, const ConversionReport& outcome) {
    switch (outcome.dateQuestion) {
        case DateQuestion::FailsDayFirst:
            return text::MonthFirstQuestion(qif.toStdString(), outcome);
        case DateQuestion::InOrderBothWays:
            return text::InOrderBothWaysQuestion(qif.toStdString(), outcome);
        case DateQuestion::EveryDateBothWays:
            return text::EveryDateBothWaysQuestion(qif.toStdString(), outcome);
        case DateQuestion::InOrderOnlyMonthFirst:
        case DateQuestion::None:
            break;
    }
    return text::InOrderMonthFirstQuestion(qif.toStdString(), outcome);
}

}  // namespace

ConversionReport frmConvertImport::RunConversion(const RunOptions& options, CAcctInfo* account) {
    Command[1]->setEnabled(false);
    services_.platform.SetWaitPointer(true);
    ConversionReport outcome;
    {
        frmSplash splash(services_, *this, options);
        splash.exec();
        outcome = splash.outcome();
        if (account != nullptr) {
            *account = splash.account();
        }
    }
    services_.platform.SetWaitPointer(false);
    Command[1]->setEnabled(true);
    return outcome;
}

ConversionReport frmConvertImport::Convert(const QString& qif, CQIFFile& reader,
                                           CAcctInfo& account) {
    RunOptions options;
    options.overwrite = overwrite_;
    options.reader = &reader;
    options.csvProfiles = CsvProfileStore(CsvFolder(services_)).Load().profiles;
    madeProfile_.reset();
    ConversionReport outcome = RunConversion(options, &account);
    // Each answer settles one question, so the file is read again at most
    // once for each: the account, the order of the dates, the decimal mark,
    // a CSV file's profile.
    for (int asked = 0; asked < 4; ++asked) {
        if (outcome.status == ConversionStatus::SeveralAccounts) {
            WindowAccountChoice window;
            AccountChoice& choice =
                services_.accountChoice != nullptr ? *services_.accountChoice : window;
            const auto chosen = choice.Choose(this, qif, outcome.accounts);
            if (!chosen || *chosen >= outcome.accounts.size()) {
                return outcome;  // cancelled: back to the dialog
            }
            options.qifAccount = outcome.accounts[*chosen].id;
        } else if (outcome.status == ConversionStatus::DateOrderQuestion) {
            const bool monthFirst =
                services_.messages.Show(DateQuestionText(qif, outcome), style::kQuestion,
                                        kMessageTitle) == answer::kYes;
            options.dateOrder =
                monthFirst ? DateOrderSetting::MonthFirst : DateOrderSetting::DayFirst;
        } else if (outcome.status == ConversionStatus::CsvProfileNeeded) {
            madeProfile_ = MapCsv(qif, outcome);
            if (!madeProfile_) {
                return outcome;  // cancelled: back to the dialog
            }
            options.csvProfile = madeProfile_;
        } else if (outcome.status == ConversionStatus::DecimalMarkQuestion) {
            const bool comma =
                services_.messages.Show(text::DecimalCommaQuestion(qif.toStdString(), outcome),
                                        style::kQuestion, kMessageTitle) == answer::kYes;
            options.decimalMark = comma ? DecimalMarkSetting::Comma : DecimalMarkSetting::Point;
        } else {
            break;
        }
        outcome = RunConversion(options, &account);
    }
    return outcome;
}

std::optional<CsvProfile> frmConvertImport::MapCsv(const QString& path,
                                                   const ConversionReport& outcome) {
    FileError error;
    const std::optional<std::string> bytes = ReadWholeFile(
        ToPath(path), &error, services_.fileOps != nullptr ? *services_.fileOps : SystemFileOps());
    if (!bytes) {
        Notice(QString::fromStdString(FailureMessage(
            [&] {
                ConversionReport unread;
                unread.status = ConversionStatus::QifUnreadable;
                unread.csv = true;
                unread.failureReason = error.Reason();
                return unread;
            }(),
            path.toStdString(), {})));
        return std::nullopt;
    }
    const CsvLayout layout = DetectLayout(*bytes);
    std::string note;
    if (!outcome.csvProfile.empty()) {
        note = outcome.csvLayoutChanged
                   ? "It looks like '" + outcome.csvProfile + "', but the columns changed."
                   : "The nearest saved profile is '" + outcome.csvProfile + "'.";
    }
    WindowCsvMapping window;
    CsvMapping& mapping = services_.csvMapping != nullptr ? *services_.csvMapping : window;
    return mapping.Map(this, path, *bytes, GuessProfile(layout), note);
}

void frmConvertImport::SaveCsvProfile(const CsvProfile& profile) {
    const CsvProfileSaved saved =
        CsvProfileStore(CsvFolder(services_), services_.fileOps).Save(profile);
    if (saved.status != CsvSaveStatus::Saved) {
        Notice(QString::fromStdString(text::ProfileNotSaved(profile.name, saved)));
    }
}

std::optional<ReviewResult> frmConvertImport::Review(const QString& qif, const CQIFFile& reader,
                                                     const CAcctInfo& account,
                                                     const LedgerRead& given) {
    ReviewInput input;
    input.account = account;
    input.statement = &reader.statement();
    input.qifFile = qif.toStdString();
    input.csvProfile = madeProfile_ ? madeProfile_->name : reader.Report().csvProfile;
    input.ledgerProblem = given.problem;
    input.marks = ReviewMarksOf(MatchStatement(given.entries, reader.statement()));
    if (ReviewOnlyWhenNeeded(services_.settings) && !NeedsAttention(input)) {
        return ReviewResult{true, {}, std::nullopt};  // straight on, every transaction
    }
    WindowReview window;
    qifimport::Review& review = services_.review != nullptr ? *services_.review : window;
    ReviewResult result = review.Show(this, input, services_.settings);
    if (!result.import) {
        return std::nullopt;  // Back: nothing written
    }
    return result;
}

void frmConvertImport::Remember(Ledger& ledger, const CAcctInfo& account,
                                const Statement& statement, const std::vector<bool>& keep,
                                const QString& tsw) {
    const std::string name = utf8::FromPath(ToPath(tsw).filename());
    const LedgerWrite written =
        ledger.Append(LedgerKey::Of(account),
                      EntriesFor(statement, keep, name, HandedOffTime(std::time(nullptr))));
    if (written.failed()) {
        Notice(QString::fromStdString(text::NotRemembered(written.problem)));
    }
}

bool frmConvertImport::HandOff(const QString& tsw, const ConversionReport& outcome) {
    const std::string shown = tsw.toStdString();
    FileOps& ops = services_.fileOps != nullptr ? *services_.fileOps : SystemFileOps();
    const std::filesystem::path statement = ToPath(tsw);
    // Tallystone opens the file a moment after it starts, when another
    // conversion to the same path may have put its own statement there. It
    // is handed a name of this run's own instead, made at once: a second
    // link to the statement, or a copy of it where links cannot be made.
    // Where neither can be made it is handed the path itself, checked just
    // before the start, as the nearest the folder allows.
    RemoveStaleHandOffNames(FolderOf(statement), ops);
    const HandOffFile own = MakeHandOffName(statement, outcome.statementFile, ops);
    if (own.kind == HandOffFile::Kind::Replaced) {
        Notice(QString::fromStdString(text::ReplacedMeanwhile(shown)));
        return false;  // this run's statement is gone: the user may convert again
    }
    // A name that was not handed to anything goes again.
    const auto unused = [&] {
        if (own.made()) {
            ops.Remove(own.path);
        }
    };
    const QString executable = MainModule::GetAssociatedExecutable(services_.platform, "TSW");
    if (executable.isEmpty()) {
        unused();
        Notice(QString::fromStdString(text::NotAssociated(shown)));
        return true;
    }
    const QString handed =
        own.made() ? QDir::toNativeSeparators(QString::fromStdString(utf8::FromPath(own.path)))
                   : tsw;
    const QString shortPath = services_.platform.ShortPath(handed);
    if (shortPath.isEmpty()) {
        unused();
        Notice(QString::fromStdString(text::NoShortPath(shown)));
        return true;
    }
    if (!own.made() && outcome.statementFile.known() &&
        IdentityAt(statement, ops) != outcome.statementFile) {
        Notice(QString::fromStdString(text::ReplacedMeanwhile(shown)));
        return false;
    }
    if (!services_.platform.StartProgram(executable, shortPath)) {
        unused();
        Notice(QString::fromStdString(text::NotStarted(executable.toStdString(), shown)));
    }
    return true;
}

void frmConvertImport::ConvertAndImport() {
    // A second OK while the first is under way would convert twice.
    if (running_ || !ValidateInput()) {
        return;
    }
    running_ = true;
    const bool done = ReadReviewAndImport();
    running_ = false;
    if (done) {
        close();
    }
}

bool frmConvertImport::ReadReviewAndImport() {
    const QString qif = TrimPath(Text1->text());
    const QString tsw = TrimPath(Text2->text());
    Messages& messages = services_.messages;
    CQIFFile reader(
        [&messages] { return std::make_unique<CTSWFile>(Libxml2ParserFactory(), &messages); },
        services_.fileOps);
    CAcctInfo account;
    const ConversionReport read = Convert(qif, reader, account);

    RememberFolders(qif, tsw);

    // The run window has said what went wrong, or the user cancelled a
    // question; the dialog stays for the user to put it right.
    if (read.status != ConversionStatus::Read) {
        return false;
    }
    Ledger ledger(services_.ledgerFolder.empty() ? DefaultLedgerFolder() : services_.ledgerFolder,
                  services_.fileOps != nullptr ? *services_.fileOps : SystemFileOps());
    const LedgerRead given = ledger.Read(LedgerKey::Of(account));
    const std::optional<ReviewResult> reviewed = Review(qif, reader, account, given);
    if (!reviewed) {
        return false;
    }
    if (madeProfile_) {
        SaveCsvProfile(*madeProfile_);  // the user has seen what it reads
    }
    const std::vector<bool>& keep = reviewed->keep;
    if (!keep.empty() && std::find(keep.begin(), keep.end(), true) == keep.end()) {
        return false;  // nothing kept: nothing to write or hand off
    }
    RunOptions options;
    options.overwrite = overwrite_;
    options.reader = &reader;
    options.write = true;
    options.account = account;
    options.keep = keep;
    // The balance the user gave, else the one the bank file gives.
    options.closingBalance =
        reviewed->closingBalance ? reviewed->closingBalance : reader.statement().closingBalance;
    const ConversionReport outcome = RunConversion(options);
    // Only a statement this run wrote is handed over: after a failure the
    // file at the path is an older one (or the QIF file itself), and
    // importing it would bring transactions in twice.
    if (!outcome.converted() || !HandOff(tsw, outcome)) {
        return false;
    }
    // Handed off, or the user was told to import it by hand: either way
    // the account has been given these transactions.
    Remember(ledger, account, reader.statement(), keep, tsw);
    return true;
}

}  // namespace qifimport
