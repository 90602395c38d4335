#pragma once

#include <filesystem>
#include <string>

#include "common/records.h"

namespace qifimport {

/// What the QIF reader calls to have a statement written, in this order:
/// CreateFile; WriteOFXStandardInfo; WriteOFXTrans once per transaction;
/// InsertSTMTStartEndDate; InsertLEDGERBAL; SaveFile. CTSWFile is the one
/// production writer; tests stand in a recorder.
class StatementWriter {
  public:
    virtual ~StatementWriter() = default;

    /// Starts the statement file at the path; false when it cannot be written.
    virtual bool CreateFile(const std::filesystem::path& sTSWFilePath) = 0;
    /// The sign-on response and the empty statement for the account.
    virtual bool WriteOFXStandardInfo(const CAcctInfo& AcctData) = 0;
    /// Appends one transaction; false when it could not be appended.
    virtual bool WriteOFXTrans(const CQIFTx& cTxn, const CAcctInfo& AcctData) = 0;
    /// The statement period (yyyymmdd, or empty when no date was read).
    virtual void InsertSTMTStartEndDate(const CAcctInfo& AcctData, const std::string& sStartDate,
                                        const std::string& sEndDate) = 0;
    /// The ledger balance as of the end date.
    virtual void InsertLEDGERBAL(const CAcctInfo& AcctData, const std::string& sEndDate) = 0;
    /// Writes the statement file; false when it could not be written.
    virtual bool SaveFile() = 0;
};

}  // namespace qifimport
