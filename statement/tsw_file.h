// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "statement/fitid.h"
#include "statement/statement_layout.h"
#include "statement/statement_writer.h"
#include "xmldoc/cdoxml.h"

namespace qifimport {

class Messages;

/// Writes one TSW statement file: the nine-line OFX 1.02 SGML header and
/// the statement as XML, for a bank account or a credit-card account, laid
/// out as statement/statement_layout.h says. The statement is kept in a
/// CDoXML; its fixed parts are addressed by their absolute paths, and each
/// transaction goes whole under the transaction list found once. The body
/// is written in Windows-1252, which the header promises; text the code
/// page cannot hold is spelled with its closest Windows-1252 letters first.
///
/// The first failure is kept (Failure()): an element that cannot be made
/// ends the statement, which is then never saved.
///
/// The file is written whole or not at all: header and body go into a new
/// file beside it, which replaces it only when everything was written. A
/// failed conversion leaves what was at the path before. Nothing is written
/// anywhere before SaveFile: the statement is built in memory.
class CTSWFile final : public StatementWriter {
  public:
    /// The header: nine lines, each ended by CR LF, 150 bytes in all. The
    /// blank after each colon is what the accounting product reads.
    static constexpr std::string_view kHeader =
        "OFXHEADER: 100\r\n"
        "DATA: OFXSGML\r\n"
        "VERSION: 102\r\n"
        "SECURITY: NONE\r\n"
        "ENCODING: USASCII\r\n"
        "CHARSET: 1252\r\n"
        "COMPRESSION: NONE\r\n"
        "OLDFILEUID: NONE\r\n"
        "NEWFILEUID: NONE\r\n";

    /// `today` gives DTSERVER (yyyymmdd); the local date unless a test says
    /// otherwise. `ops` are the file calls (the system's unless a test makes
    /// one of them fail).
    explicit CTSWFile(ParserFactory factory = Libxml2ParserFactory(), Messages* messages = nullptr,
                      std::function<std::string()> today = {}, FileOps* ops = nullptr);
    ~CTSWFile() override;
    CTSWFile(const CTSWFile&) = delete;
    CTSWFile& operator=(const CTSWFile&) = delete;

    /// Starts the statement for the path; false only for an empty path.
    /// No file is made yet: SaveFile says when the path cannot be written.
    bool CreateFile(const std::filesystem::path& sTSWFilePath) override;
    /// True when the file was loaded and every element appended. Lets
    /// XmlError through when no parser object can be created.
    bool WriteOFXStandardInfo(const CAcctInfo& AcctData) override;
    /// True when the transaction was appended whole; false, with nothing of
    /// it in the statement, when any of its elements could not be made.
    /// Throws std::overflow_error past 2147483647 transactions.
    bool WriteOFXTrans(const CQIFTx& cTxn, const CAcctInfo& AcctData) override;
    /// Takes the transaction's own FITID, unless the ids are numbered.
    bool WriteStatementTrans(const StatementTransaction& txn, const CAcctInfo& AcctData) override;
    void SetLedgerBalance(const std::string& balance) override { ledgerBalance_ = balance; }
    void InsertSTMTStartEndDate(const CAcctInfo& AcctData, const std::string& sStartDate,
                                const std::string& sEndDate) override;
    void InsertLEDGERBAL(const CAcctInfo& AcctData, const std::string& sEndDate) override;
    /// False also when an element of the statement could not be written
    /// (the statement would be incomplete).
    bool SaveFile() override;
    WriteFailure Failure() const override { return failure_; }
    void SetOverwrite(const Overwrite& overwrite) override { overwrite_ = overwrite; }
    FileIdentity WrittenFile() const override { return writtenFile_; }

    /// How FITIDs are made; from each transaction's content unless told
    /// otherwise. Set it before the first transaction.
    void SetFitidScheme(FitidScheme scheme) {
        fitids_ = FitidMaker(scheme);
        numbered_ = scheme == FitidScheme::Sequence;
    }

    /// Hands the statement, header and body, to `output` piece by piece on
    /// SaveFile instead of writing a file (standard output, say); the path
    /// given to CreateFile then only names it. An `output` that returns
    /// false ends the save, which then fails.
    void SetOutput(std::function<bool(std::string_view)> output) { output_ = std::move(output); }

    /// The statement's document is taken back whole by the arena its
    /// memory came from (see CDoXML::SetFreedByArena).
    void SetDocumentFreedByArena(bool freedByArena) { cXMLDoc.SetFreedByArena(freedByArena); }

    /// The date of today as yyyymmdd, local time.
    static std::string LocalDate();

    /// True for a statement file's name: a name of its own, then ".TSW" or
    /// ".tsw" (the two spellings the accounting product writes).
    static bool IsStatementName(const std::filesystem::path& path);

  private:
    // Writes the whole file: the header and the body go into a new file,
    // which then takes the statement's place.
    bool WriteStatementFile();
    // Hands the statement to output_.
    bool WriteToOutput();
    // Keeps the first failure.
    void Fail(WriteFailure::Kind kind, std::string reason);
    void Fail(const XmlResult& error);
    // Appends the entries of a layout under the element at `top`; true when
    // every one was appended.
    bool AppendLayout(const std::vector<LayoutElement>& layout, const std::string& top);
    // Notes an element that could not be written into a loaded statement.
    bool Check(bool written);

    std::filesystem::path sFilePath;
    CDoXML cXMLDoc;
    std::int32_t lTxnCount = 0;
    FitidMaker fitids_;
    bool numbered_ = false;
    std::string ledgerBalance_ = "0.00";
    // Appends the elements transaction_ holds.
    bool AppendTransaction(const CAcctInfo& AcctData);
    void FindList(const CAcctInfo& AcctData);
    TransactionElements transaction_;
    // The transaction list, found once for the kind of account it is for.
    std::optional<CDoXML::ElementRef> list_;
    bool listIsCreditCard_ = false;
    // A date, or the statement's server date when there is none.
    std::string OrServerDate(const std::string& date) const;

    std::function<std::string()> today_;
    std::string serverDate_;
    FileOps& ops_;
    std::function<bool(std::string_view)> output_;
    bool started_ = false;
    WriteFailure failure_;
    Overwrite overwrite_;
    FileIdentity writtenFile_;
    bool loaded_ = false;
    bool incomplete_ = false;
};

}  // namespace qifimport
