// SPDX-License-Identifier: GPL-3.0-or-later
// QIF bytes in, statement file out: the conversion either fails and leaves
// no file, or writes a statement whose body parses again and holds one
// STMTTRN per transaction reported.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "conversion/qif_file.h"
#include "fuzz/fuzz_support.h"
#include "statement/tsw_file.h"

namespace {

using namespace qifimport;

int CountTransactions(xmlNode* node) {
    int count = 0;
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            count += xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("STMTTRN")) == 0;
            count += CountTransactions(node->children);
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto qif = fuzz::WriteInput("in.qif", data, size);
    const auto tsw = fuzz::WorkFolder() / "out.tsw";
    CAcctInfo account{"Card", size % 2 == 0 ? "CREDIT" : "CHECKING", "AUD", "1", "2", "3"};
    CQIFFile reader;
    // Every third input also lets the file choose its date order.
    if (size % 3 == 0) {
        reader.SetDateOrder(DateOrderSetting::FromFile);
    }
    if (!reader.OpenFile(qif)) {
        std::abort();
    }
    const bool ok = reader.ConvertQIFtoTSW(tsw, account);
    if (!ok) {
        if (std::filesystem::exists(tsw)) {
            std::abort();  // a failed conversion left a statement file
        }
        return 0;
    }
    std::ifstream in(tsw, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.compare(0, CTSWFile::kHeader.size(), CTSWFile::kHeader) != 0 ||
        file.find("&#") != std::string::npos) {
        std::abort();
    }
    const std::string body = file.substr(CTSWFile::kHeader.size());
    xmlDocPtr doc =
        xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, "windows-1252",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (doc == nullptr) {
        std::abort();  // reported success for a body that does not parse
    }
    const int transactions = CountTransactions(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    if (transactions != static_cast<int>(reader.Report().transactionsWritten)) {
        std::abort();
    }
    std::filesystem::remove(tsw);
    return 0;
}
