// Appends N STMTTRN elements one by one under one parent and fills each with
// seven children through a path that names its index, as the statement writer
// does. The cost per element must not grow with N.
//
//     xmldoc_bench [N ...]      (default: 50000 100000 200000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "xmldoc/cdoxml.h"

namespace {

using qifimport::CDoXML;

double SecondsToBuild(long count) {
    CDoXML doc;
    doc.Initialize(CDoXML::pavBestAvailable);
    if (!doc.OpenFromString("<OFX></OFX>\r\n")) {
        std::fprintf(stderr, "cannot load the start document\n");
        std::exit(1);
    }
    const std::string list = "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS/BANKTRANLIST";
    doc.InsertNode("/OFX", "BANKMSGSRSV1");
    doc.InsertNode("/OFX/BANKMSGSRSV1", "STMTTRNRS");
    doc.InsertNode("/OFX/BANKMSGSRSV1/STMTTRNRS", "STMTRS");
    doc.InsertNode("/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS", "BANKTRANLIST");
    doc.InsertNode(list, "DTSTART");
    doc.InsertNode(list, "DTEND");

    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        const std::string item = list + "/STMTTRN[" + number + "]";
        bool ok = doc.InsertNode(list, "STMTTRN");
        ok = doc.InsertNode(item, "TRNTYPE", "DEBIT") && ok;
        ok = doc.InsertNode(item, "DTPOSTED", "20080315") && ok;
        ok = doc.InsertNode(item, "TRNAMT", "-12.50") && ok;
        ok = doc.InsertNode(item, "FITID", number) && ok;
        ok = doc.InsertNode(item, "CHECKNUM", "1001") && ok;
        ok = doc.InsertNode(item, "NAME", "Corner Shop") && ok;
        ok = doc.InsertNode(item, "MEMO", "Groceries") && ok;
        if (!ok) {
            std::fprintf(stderr, "append %ld failed\n", i);
            std::exit(1);
        }
    }
    const auto stop = std::chrono::steady_clock::now();
    if (doc.NodeCount(list + "/STMTTRN") != count) {
        std::fprintf(stderr, "wrong number of elements\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(stop - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::strtol(argv[i], nullptr, 10));
    }
    if (counts.empty()) {
        counts = {50000, 100000, 200000};
    }
    std::printf("%10s %12s %16s\n", "elements", "seconds", "microseconds/el");
    for (const long n : counts) {
        double best = 1e30;
        for (int round = 0; round < 3; ++round) {
            best = std::min(best, SecondsToBuild(n));
        }
        std::printf("%10ld %12.3f %16.3f\n", n, best, best * 1e6 / static_cast<double>(n));
    }
    return 0;
}
