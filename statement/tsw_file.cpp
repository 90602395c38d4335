// SPDX-License-Identifier: GPL-3.0-or-later
#include "statement/tsw_file.h"

#include "common/utf8.h"

#include <ctime>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "common/file_io.h"
#include "common/text.h"

namespace qifimport {

namespace {

// The one reason kept with every OutOfMemory failure, whichever element could not be made.
constexpr const char* kNoMemory = kNotEnoughMemory;

}  // namespace

// When no ops are given, the system's file calls are used. ops_ is a reference, so a FileOps a
// test passes must outlive this writer.
CTSWFile::CTSWFile(ParserFactory factory, Messages* messages, std::function<std::string()> today,
                   FileOps* ops)
    : cXMLDoc(std::move(factory), messages),
      today_(std::move(today)),
      ops_(ops != nullptr ? *ops : SystemFileOps()) {
    // Set before anything is saved, so that the body is written in the code page the header's
    // CHARSET line names.
    cXMLDoc.SetSaveEncoding("windows-1252");
    // Calling an empty std::function would throw std::bad_function_call at the first
    // WriteOFXStandardInfo, so the local date takes its place.
    if (!today_) {
        today_ = LocalDate;
    }
}

bool CTSWFile::IsStatementName(const std::filesystem::path& path) {
    const std::string name = utf8::FromPath(path.filename());
    // A name of four characters or fewer, such as ".tsw" alone, has nothing before the extension
    // and is refused.
    if (name.size() <= 4) {
        return false;
    }
    // Only the last four bytes are compared, and only the all-upper and all-lower spellings match,
    // so "x.Tsw" is not a statement name.
    const std::string_view extension = std::string_view(name).substr(name.size() - 4);
    return extension == ".TSW" || extension == ".tsw";
}

std::string CTSWFile::LocalDate() {
    const std::time_t now = std::time(nullptr);
    // Only the user-interface thread writes statements, so the shared
    // result of localtime is safe here.
    const std::tm* local = std::localtime(&now);
    // Stays "" when localtime gives null, so DTSERVER and every date that falls back to it is
    // empty then.
    char text[16] = "";
    if (local != nullptr) {
        // "%Y%m%d" gives eight digits plus the terminator, well within the 16 bytes.
        std::strftime(text, sizeof text, "%Y%m%d", local);
    }
    return text;
}

CTSWFile::~CTSWFile() = default;

void CTSWFile::Fail(WriteFailure::Kind kind, std::string reason) {
    // Later failures are dropped, so Failure() tells what went wrong first since CreateFile
    // cleared it.
    if (failure_.kind == WriteFailure::Kind::None) {
        failure_ = {kind, std::move(reason)};
    }
}

// Out of memory keeps its own kind; any other status counts as Unwritable, with the document's
// description of the error.
void CTSWFile::Fail(const XmlResult& error) {
    if (error.status == XmlStatus::OutOfMemory) {
        Fail(WriteFailure::Kind::OutOfMemory, kNoMemory);
    } else {
        Fail(WriteFailure::Kind::Unwritable,
             "the statement could not be built: " + error.Description());
    }
}

bool CTSWFile::CreateFile(const std::filesystem::path& sTSWFilePath) {
    // Clears the kept failure, so Failure() reports only what goes wrong from this call on.
    failure_ = {};
    started_ = false;
    if (sTSWFilePath.empty()) {
        Fail(WriteFailure::Kind::Unwritable, "no file name was given");
        return false;
    }
    // The statement is built in memory and written once, whole, by
    // SaveFile: nothing of it is on the disk before.
    sFilePath = sTSWFilePath;
    started_ = true;
    return true;
}

// Before a skeleton was loaded, every insert fails and the load failure is already kept, so
// nothing more is noted. After it, incomplete_ makes SaveFile refuse the statement even if every
// later step succeeds.
bool CTSWFile::Check(bool written) {
    if (loaded_ && !written) {
        incomplete_ = true;
        Fail(cXMLDoc.LastError());
    }
    return written;
}

bool CTSWFile::AppendLayout(const std::vector<LayoutElement>& layout, const std::string& top) {
    // Paths are worked out up front so that each entry can name its parent by index. Entries are
    // inserted in list order, so a parent's element is already in the document when its children
    // go under its path.
    const std::vector<std::string> paths = LayoutPaths(layout, top);
    bool whole = true;
    for (const auto& element : layout) {
        const std::string& parent =
            element.parent == kUnderTop ? top : paths[static_cast<std::size_t>(element.parent)];
        const bool appended = element.text ? cXMLDoc.InsertNode(parent, element.name, *element.text)
                                           : cXMLDoc.InsertNode(parent, element.name);
        // Check comes first in the && so that each failure is noted and the loop still inserts the
        // remaining entries; whole stays false once any insert failed.
        whole = Check(appended) && whole;
    }
    return whole;
}

bool CTSWFile::WriteOFXStandardInfo(const CAcctInfo& AcctData) {
    cXMLDoc.Initialize(CDoXML::pavBestAvailable);
    // Loads only after CreateFile. On a failed load the layout is still appended, but Check notes
    // none of those failures because loaded_ is false.
    const bool loaded = started_ && cXMLDoc.OpenFromString("<OFX></OFX>\r\n", true);
    if (!started_) {
        Fail(WriteFailure::Kind::Unwritable, "the statement was never started");
    } else if (!loaded) {
        Fail(cXMLDoc.LastError());
    }
    // Cleared so that a second WriteOFXStandardInfo without a fresh CreateFile fails as never
    // started.
    started_ = false;
    loaded_ = loaded;
    // Taken once per statement; OrServerDate reuses it for a missing period or ledger date.
    serverDate_ = today_();
    const bool whole = AppendLayout(StandardInfoLayout(AcctData, serverDate_).elements, "/OFX");
    // Found once here, so each transaction is appended without a path search; nullopt when nothing
    // was loaded.
    list_ = loaded ? cXMLDoc.FindElement(PathsFor(AcctData).transactionList) : std::nullopt;
    listIsCreditCard_ = IsCreditCard(AcctData);
    return loaded && whole;
}

void CTSWFile::FindList(const CAcctInfo& AcctData) {
    const bool credit = IsCreditCard(AcctData);
    // Looked up again when there is no list yet, or when the account kind differs from the one it
    // was found for. For example, after a bank layout a card account's list lives under CCSTMTRS,
    // at another path.
    if (!list_ || listIsCreditCard_ != credit) {
        list_ = cXMLDoc.FindElement(PathsFor(AcctData).transactionList);
        listIsCreditCard_ = credit;
    }
}

bool CTSWFile::AppendTransaction(const CAcctInfo& AcctData) {
    FindList(AcctData);
    // A missing list counts as a failed append, and Check notes it like any other.
    const bool appended =
        Check(list_ && cXMLDoc.AppendElement(*list_, "STMTTRN", transaction_.children()));
    // Checked before the increment so that the int32 never overflows. The count grows with each
    // call, whether or not the element was appended.
    if (lTxnCount == std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("Too many transactions for one statement.");
    }
    ++lTxnCount;
    return appended;
}

bool CTSWFile::WriteOFXTrans(const CQIFTx& cTxn, const CAcctInfo& AcctData) {
    // Builds into the one reused transaction_. Its texts may point into cTxn, which is still alive
    // for the append that follows.
    transaction_.Make(cTxn, IsCreditCard(AcctData), fitids_);
    return AppendTransaction(AcctData);
}

bool CTSWFile::WriteStatementTrans(const StatementTransaction& txn, const CAcctInfo& AcctData) {
    // With sequence ids, the maker must number every transaction in turn, so the id read with the
    // file is not used.
    if (numbered_) {
        return WriteOFXTrans(txn.tx, AcctData);
    }
    transaction_.Make(txn.tx, IsCreditCard(AcctData), txn.fitid);
    return AppendTransaction(AcctData);
}

void CTSWFile::InsertSTMTStartEndDate(const CAcctInfo& AcctData, const std::string& sStartDate,
                                      const std::string& sEndDate) {
    const StatementPaths& paths = PathsFor(AcctData);
    // Both dates pass through StatementText like every other text of the statement.
    Check(cXMLDoc.WriteNode(paths.startDate, StatementText(OrServerDate(sStartDate))));
    Check(cXMLDoc.WriteNode(paths.endDate, StatementText(OrServerDate(sEndDate))));
}

void CTSWFile::InsertLEDGERBAL(const CAcctInfo& AcctData, const std::string& sEndDate) {
    // ledgerBalance_ is "0.00" unless SetLedgerBalance came first. A failed element here is noted
    // by Check, and SaveFile then refuses, so the result is not needed.
    AppendLayout(LedgerBalanceLayout(OrServerDate(sEndDate), ledgerBalance_),
                 PathsFor(AcctData).statement);
}

std::string CTSWFile::OrServerDate(const std::string& date) const {
    // OFX readers refuse an empty date: a statement of no transactions
    // covers the day it was made, as its DTSERVER says.
    return date.empty() ? serverDate_ : date;
}

bool CTSWFile::SaveFile() {
    // A statement that was never loaded is refused even when CreateFile succeeded.
    if (sFilePath.empty() || !loaded_) {
        Fail(WriteFailure::Kind::Unwritable, "the statement was never started");
        return false;
    }
    if (incomplete_) {
        return false;  // Check() noted why
    }
    // With an output set, nothing is written at sFilePath.
    return output_ ? WriteToOutput() : WriteStatementFile();
}

bool CTSWFile::WriteToOutput() {
    // written follows the sink. A false from output_ stops SaveTo, and written tells that apart
    // from a serialisation failure, which leaves written true.
    bool written = output_(kHeader);
    const bool saved = written && cXMLDoc.SaveTo([this, &written](std::string_view bytes) {
        written = output_(bytes);
        return written;
    });
    // The sink is checked first, because SaveTo also fails once the sink has refused.
    if (!written) {
        Fail(WriteFailure::Kind::Unwritable, "it could not be written");
        return false;
    }
    if (!saved) {
        Fail(cXMLDoc.LastError());
        return false;
    }
    return true;
}

bool CTSWFile::WriteStatementFile() {
    // Header and body go into the new file in one pass.
    NewFile file(sFilePath, kPrivateFileMode, ops_);
    file.Write(kHeader);
    const bool saved =
        cXMLDoc.SaveTo([&file](std::string_view bytes) { return file.Write(bytes); });
    // Ends here only when the document could not be serialised while the file itself had no error.
    // A write error on the file goes on to Replace.
    if (!saved && !file.error().failed()) {
        // Nothing failed on the disk: the document could not be serialised.
        Fail(cXMLDoc.LastError());
        return false;
    }
    // overwrite_ limits what may be replaced. An error in the conflict category means another file
    // took the path meanwhile, reported as its own kind.
    const FileError error = file.Replace(sFilePath, overwrite_);
    if (error.failed()) {
        Fail(error.code.category() == FileConflictCategory() ? WriteFailure::Kind::Conflict
                                                             : WriteFailure::Kind::Unwritable,
             error.Reason());
        return false;
    }
    // Set only after a successful replace, so WrittenFile() stays unknown after a failed save.
    writtenFile_ = file.identity();
    return true;
}

}  // namespace qifimport
