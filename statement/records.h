// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace qifimport {

/// One QIF transaction on its way from the reader to the statement writer.
/// Every property is text and starts out empty; values are kept exactly as
/// set.
class CQIFTx {
  public:
    void set_sCategory(std::string vData) { sCategory_ = std::move(vData); }
    const std::string& sCategory() const { return sCategory_; }
    void set_sMemo(std::string vData) { sMemo_ = std::move(vData); }
    const std::string& sMemo() const { return sMemo_; }
    void set_sPayee(std::string vData) { sPayee_ = std::move(vData); }
    const std::string& sPayee() const { return sPayee_; }
    void set_sCleared(std::string vData) { sCleared_ = std::move(vData); }
    const std::string& sCleared() const { return sCleared_; }
    void set_sNum(std::string vData) { sNum_ = std::move(vData); }
    const std::string& sNum() const { return sNum_; }
    /// The amount as the file gives it, sign and decimal separator included.
    void set_sAmount(std::string vData) { sAmount_ = std::move(vData); }
    const std::string& sAmount() const { return sAmount_; }
    /// The posting date as yyyymmdd.
    void set_sDate(std::string vData) { sDate_ = std::move(vData); }
    const std::string& sDate() const { return sDate_; }

  private:
    std::string sDate_;
    std::string sAmount_;
    std::string sNum_;
    std::string sCleared_;
    std::string sPayee_;
    std::string sMemo_;
    std::string sCategory_;
};

/// The account a statement is written for, as one line of the account list
/// gives it.
struct CAcctInfo {
    /// The name the user picked; the key of the account list, not written.
    std::string AcctName;
    /// Exactly "CREDIT" makes a credit-card statement; anything else a bank
    /// statement, which also carries this value as its account type.
    std::string AcctType;
    std::string CurDef;
    std::string AcctNum;
    std::string BranchNum;
    /// The bank identifier the accounting product keys its accounts by.
    std::string BID;
};

}  // namespace qifimport
