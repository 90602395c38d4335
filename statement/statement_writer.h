// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "statement/records.h"
#include "statement/statement.h"

namespace qifimport {

/// Why a statement writer failed, for the words the user gets.
struct WriteFailure {
    enum class Kind {
        None,
        Unwritable,   ///< the file could not be created or written
        OutOfMemory,  ///< an element of the statement could not be made
        Conflict,     ///< another program wrote a file at the path meanwhile
    };
    Kind kind = Kind::None;
    /// The system's reason, such as "No space left on device".
    std::string reason;
};

/// What the QIF reader calls to have a statement written, in this order:
/// CreateFile; WriteOFXStandardInfo; WriteOFXTrans once per transaction;
/// InsertSTMTStartEndDate; InsertLEDGERBAL; SaveFile. CTSWFile is the one
/// production writer; tests stand in a recorder.
class StatementWriter {
  public:
    virtual ~StatementWriter() = default;

    /// Starts a statement for the path; false when it cannot be. A file
    /// already at the path stays as it is until SaveFile.
    virtual bool CreateFile(const std::filesystem::path& sTSWFilePath) = 0;
    /// The sign-on response and the empty statement for the account; false
    /// when the statement could not be started or an element of it made.
    virtual bool WriteOFXStandardInfo(const CAcctInfo& AcctData) = 0;
    /// Appends one transaction whole; false, with nothing of it appended,
    /// when any of its elements could not be made. Nothing that follows can
    /// mend the statement then: the caller stops and reports Failure().
    virtual bool WriteOFXTrans(const CQIFTx& cTxn, const CAcctInfo& AcctData) = 0;
    /// The same for a transaction of a statement model, whose FITID was made
    /// when the file was read; writers that make no ids of their own take
    /// its QIF fields.
    virtual bool WriteStatementTrans(const StatementTransaction& txn, const CAcctInfo& AcctData) {
        return WriteOFXTrans(txn.tx, AcctData);
    }
    /// The statement period (yyyymmdd, or empty when no date was read).
    virtual void InsertSTMTStartEndDate(const CAcctInfo& AcctData, const std::string& sStartDate,
                                        const std::string& sEndDate) = 0;
    /// The ledger balance as of the end date: the one SetLedgerBalance gave,
    /// else 0.00.
    virtual void InsertLEDGERBAL(const CAcctInfo& AcctData, const std::string& sEndDate) = 0;
    /// The closing balance the bank shows, as "-1234.56"; set before
    /// InsertLEDGERBAL.
    virtual void SetLedgerBalance(const std::string&) {}
    /// Writes the statement file whole; false when it could not be written,
    /// and then what was at the path before is untouched.
    virtual bool SaveFile() = 0;
    /// Why a step returned false: the first failure since CreateFile.
    virtual WriteFailure Failure() const = 0;
    /// What SaveFile may replace at the path: anything unless told otherwise.
    virtual void SetOverwrite(const Overwrite&) {}
    /// The file SaveFile put at the path; unknown before.
    virtual FileIdentity WrittenFile() const { return {}; }
};

}  // namespace qifimport
