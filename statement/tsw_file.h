#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "statement/statement_writer.h"
#include "xmldoc/cdoxml.h"

namespace qifimport {

class Messages;

/// Writes one TSW statement file: the nine-line OFX 1.02 SGML header and
/// the statement as XML, for a bank account or a credit-card account. The
/// statement is kept in a CDoXML and every element is addressed by its
/// absolute path. The body is written in Windows-1252, which the header
/// promises; text the code page cannot hold is spelled with its closest
/// Windows-1252 letters first.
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
    static constexpr std::size_t kNameLimit = 32;
    static constexpr std::size_t kCheckNumLimit = 12;

    /// `today` gives DTSERVER (yyyymmdd); the local date unless a test says otherwise.
    explicit CTSWFile(ParserFactory factory = Libxml2ParserFactory(), Messages* messages = nullptr,
                      std::function<std::string()> today = {});

    bool CreateFile(const std::filesystem::path& sTSWFilePath) override;
    /// Lets XmlError through when no parser object can be created.
    bool WriteOFXStandardInfo(const CAcctInfo& AcctData) override;
    /// Throws std::overflow_error past 2147483647 transactions.
    bool WriteOFXTrans(const CQIFTx& cTxn, const CAcctInfo& AcctData) override;
    void InsertSTMTStartEndDate(const CAcctInfo& AcctData, const std::string& sStartDate,
                                const std::string& sEndDate) override;
    void InsertLEDGERBAL(const CAcctInfo& AcctData, const std::string& sEndDate) override;
    /// False also when an element of the statement could not be written
    /// (the statement would be incomplete).
    bool SaveFile() override;

    /// The date of today as yyyymmdd, local time.
    static std::string LocalDate();

  private:
    bool WriteOFXHeader();
    bool Append(const std::string& parent, const char* name);
    bool Append(const std::string& parent, const char* name, std::string_view text);
    // Notes an element that could not be written into a loaded statement.
    bool Check(bool written);

    std::filesystem::path sFilePath;
    CDoXML cXMLDoc;
    std::int32_t lTxnCount = 0;
    std::function<std::string()> today_;
    bool loaded_ = false;
    bool incomplete_ = false;
};

}  // namespace qifimport
