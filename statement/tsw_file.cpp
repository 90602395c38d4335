#include "statement/tsw_file.h"

#include <ctime>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/file_io.h"
#include "common/text_lines.h"
#include "common/utf8.h"
#include "common/windows1252.h"

namespace qifimport {

namespace {

bool IsCreditCard(const CAcctInfo& account) {
    return account.AcctType == "CREDIT";
}

// Where the statement's elements lie below /OFX for the account's kind.
std::string MessageSetPath(const CAcctInfo& account) {
    return IsCreditCard(account) ? "/OFX/CREDITCARDMSGSRSV1/CCSTMTTRNRS/CCSTMTRS"
                                 : "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS";
}

// Text as the statement holds it: control characters as blanks, and only
// characters that Windows-1252 has.
std::string StatementText(std::string_view text) {
    return cp1252::ToRepertoire(utf8::XmlSafe(text));
}

// The first `limit` characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t limit) {
    std::size_t pos = 0;
    for (std::size_t count = 0; count < limit && pos < text.size(); ++count) {
        pos += utf8::DecodeAt(text, pos).length;
    }
    return text.substr(0, pos);
}

// The last `limit` characters of UTF-8 text.
std::string LastCharacters(const std::string& text, std::size_t limit) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size(); pos += utf8::DecodeAt(text, pos).length) {
        starts.push_back(pos);
    }
    if (starts.size() <= limit) {
        return text;
    }
    return text.substr(starts[starts.size() - limit]);
}

}  // namespace

CTSWFile::CTSWFile(ParserFactory factory, Messages* messages, std::function<std::string()> today,
                   FileOps* ops)
    : cXMLDoc(std::move(factory), messages),
      today_(std::move(today)),
      ops_(ops != nullptr ? *ops : SystemFileOps()) {
    cXMLDoc.SetSaveEncoding("windows-1252");
    if (!today_) {
        today_ = LocalDate;
    }
}

std::string CTSWFile::LocalDate() {
    const std::time_t now = std::time(nullptr);
    // Only the user-interface thread writes statements, so the shared
    // result of localtime is safe here.
    const std::tm* local = std::localtime(&now);
    char text[16] = "";
    if (local != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%d", local);
    }
    return text;
}

CTSWFile::~CTSWFile() {
    RemoveInitialDocument();
}

void CTSWFile::RemoveInitialDocument() {
    if (!initialDocument_.empty()) {
        ops_.Remove(initialDocument_);
        initialDocument_.clear();
    }
}

void CTSWFile::Fail(WriteFailure::Kind kind, std::string reason) {
    if (failure_.kind == WriteFailure::Kind::None) {
        failure_ = {kind, std::move(reason)};
    }
}

bool CTSWFile::CreateFile(const std::filesystem::path& sTSWFilePath) {
    failure_ = {};
    if (sTSWFilePath.empty()) {
        Fail(WriteFailure::Kind::Unwritable, "no file name was given");
        return false;
    }
    // The initial document goes into a new file beside the statement, never
    // over it: a statement that is there stays whole until the new one is.
    RemoveInitialDocument();
    std::filesystem::path created;
    const FileError error =
        WriteNewFile(sTSWFilePath, {"<OFX></OFX>\r\n"}, created, kPrivateFileMode, ops_);
    if (error.failed()) {
        Fail(WriteFailure::Kind::Unwritable, error.Reason());
        return false;
    }
    initialDocument_ = std::move(created);
    sFilePath = sTSWFilePath;
    return true;
}

bool CTSWFile::Check(bool written) {
    if (loaded_ && !written) {
        incomplete_ = true;
    }
    return written;
}

bool CTSWFile::Append(const std::string& parent, const char* name) {
    return Check(cXMLDoc.InsertNode(parent, name));
}

bool CTSWFile::Append(const std::string& parent, const char* name, std::string_view text) {
    return Check(cXMLDoc.InsertNode(parent, name, StatementText(text)));
}

bool CTSWFile::WriteOFXStandardInfo(const CAcctInfo& AcctData) {
    cXMLDoc.Initialize(CDoXML::pavBestAvailable);
    const bool loaded = !initialDocument_.empty() && cXMLDoc.OpenFromFile(initialDocument_, true);
    loaded_ = loaded;
    RemoveInitialDocument();

    const std::string signon = "/OFX/SIGNONMSGSRSV1";
    const std::string sonrs = signon + "/SONRS";
    Append("/OFX", "SIGNONMSGSRSV1");
    Append(signon, "SONRS");
    Append(sonrs, "STATUS");
    Append(sonrs + "/STATUS", "CODE", "0");
    Append(sonrs + "/STATUS", "SEVERITY", "INFO");
    Append(sonrs + "/STATUS", "MESSAGE", "OK");
    Append(sonrs, "DTSERVER", today_());
    Append(sonrs, "LANGUAGE", "ENG");
    Append(sonrs, "TLYS.BID", AcctData.BID);

    const bool credit = IsCreditCard(AcctData);
    const std::string msgs = credit ? "/OFX/CREDITCARDMSGSRSV1" : "/OFX/BANKMSGSRSV1";
    const std::string trnrs = msgs + (credit ? "/CCSTMTTRNRS" : "/STMTTRNRS");
    const std::string stmtrs = MessageSetPath(AcctData);
    Append("/OFX", credit ? "CREDITCARDMSGSRSV1" : "BANKMSGSRSV1");
    Append(msgs, credit ? "CCSTMTTRNRS" : "STMTTRNRS");
    Append(trnrs, "TRNUID", "1");
    Append(trnrs, "STATUS");
    Append(trnrs + "/STATUS", "CODE", "0");
    Append(trnrs + "/STATUS", "SEVERITY", "INFO");
    Append(trnrs + "/STATUS", "MESSAGE", "OK");
    Append(trnrs, credit ? "CCSTMTRS" : "STMTRS");
    Append(stmtrs, "CURDEF", AcctData.CurDef);
    if (credit) {
        Append(stmtrs, "CCACCTFROM");
        Append(stmtrs + "/CCACCTFROM", "ACCTID", AcctData.AcctNum);
    } else {
        Append(stmtrs, "BANKACCTFROM");
        Append(stmtrs + "/BANKACCTFROM", "BANKID", AcctData.BranchNum);
        Append(stmtrs + "/BANKACCTFROM", "ACCTID", AcctData.AcctNum);
        Append(stmtrs + "/BANKACCTFROM", "ACCTTYPE", AcctData.AcctType);
    }
    Append(stmtrs, "BANKTRANLIST");
    Append(stmtrs + "/BANKTRANLIST", "DTSTART");
    Append(stmtrs + "/BANKTRANLIST", "DTEND");
    return loaded;
}

bool CTSWFile::WriteOFXTrans(const CQIFTx& cTxn, const CAcctInfo& AcctData) {
    // A payee of blanks names nobody: the memo, or the fallback, says more.
    std::string name = cTxn.sPayee();
    if (TrimBlanks(name).empty()) {
        name = cTxn.sMemo();
    }
    if (TrimBlanks(name).empty()) {
        name = "Not Provided";
    }
    name = FirstCharacters(StatementText(name), kNameLimit);
    const std::string num = StatementText(cTxn.sNum());
    const std::string checkNum = LastCharacters(num, kCheckNumLimit);
    const std::string date = StatementText(cTxn.sDate());
    const std::string amount = StatementText(cTxn.sAmount());
    const std::string memo = StatementText(cTxn.sMemo());

    const std::string list = MessageSetPath(AcctData) + "/BANKTRANLIST";
    const bool appended = Check(cXMLDoc.InsertNode(list, "STMTTRN"));

    const bool negative = !cTxn.sAmount().empty() && cTxn.sAmount().front() == '-';
    const bool credit = IsCreditCard(AcctData);
    const char* type = negative != credit ? "DEBIT" : "CREDIT";

    const std::string item = list + "/STMTTRN[" + std::to_string(lTxnCount) + "]";
    Check(cXMLDoc.InsertNode(item, "TRNTYPE", type));
    Check(cXMLDoc.InsertNode(item, "DTPOSTED", date));
    Check(cXMLDoc.InsertNode(item, "TRNAMT", amount));
    Check(cXMLDoc.InsertNode(item, "FITID",
                             fitids_.Next(date, amount, num, StatementText(cTxn.sPayee()), memo)));
    if (!checkNum.empty()) {
        Check(cXMLDoc.InsertNode(item, "CHECKNUM", checkNum));
    }
    Check(cXMLDoc.InsertNode(item, "NAME", name));
    Check(cXMLDoc.InsertNode(item, "MEMO", memo));

    if (lTxnCount == std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("Too many transactions for one statement.");
    }
    ++lTxnCount;
    return appended;
}

void CTSWFile::InsertSTMTStartEndDate(const CAcctInfo& AcctData, const std::string& sStartDate,
                                      const std::string& sEndDate) {
    const std::string list = MessageSetPath(AcctData) + "/BANKTRANLIST";
    Check(cXMLDoc.WriteNode(list + "/DTSTART", StatementText(sStartDate)));
    Check(cXMLDoc.WriteNode(list + "/DTEND", StatementText(sEndDate)));
}

void CTSWFile::InsertLEDGERBAL(const CAcctInfo& AcctData, const std::string& sEndDate) {
    const std::string stmtrs = MessageSetPath(AcctData);
    Append(stmtrs, "LEDGERBAL");
    Append(stmtrs + "/LEDGERBAL", "BALAMT", "0.00");
    Append(stmtrs + "/LEDGERBAL", "DTASOF", sEndDate);
}

bool CTSWFile::SaveFile() {
    RemoveInitialDocument();
    if (sFilePath.empty() || !loaded_) {
        Fail(WriteFailure::Kind::Unwritable, "the statement was never started");
        return false;
    }
    if (incomplete_) {
        // Only a shortage of memory keeps an element out of a loaded statement.
        Fail(WriteFailure::Kind::OutOfMemory, "there is not enough memory");
        return false;
    }
    return WriteOFXHeader();
}

bool CTSWFile::WriteOFXHeader() {
    // Header and body go into the new file in one pass.
    NewFile file(sFilePath, kPrivateFileMode, ops_);
    file.Write(kHeader);
    const bool saved =
        cXMLDoc.SaveTo([&file](std::string_view bytes) { return file.Write(bytes); });
    if (!saved && !file.error().failed()) {
        // Nothing failed on the disk: the document could not be serialised.
        Fail(WriteFailure::Kind::OutOfMemory, "there is not enough memory");
        return false;
    }
    const FileError error = file.Replace(sFilePath, overwrite_);
    if (error.failed()) {
        Fail(error.code.category() == FileConflictCategory() ? WriteFailure::Kind::Conflict
                                                             : WriteFailure::Kind::Unwritable,
             error.Reason());
        return false;
    }
    writtenFile_ = file.identity();
    return true;
}

}  // namespace qifimport
