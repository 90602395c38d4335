// SPDX-License-Identifier: GPL-3.0-or-later
// Appends N STMTTRN elements with seven children each under one parent, two
// ways: through paths that name each element's index (InsertNode on
// ".../STMTTRN[n]"), and whole under the parent found once (AppendElement),
// as the statement writer does. The cost per element must not grow with N
// either way.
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

// Every STMTTRN goes under this path. Start builds the chain down to it one level at a time, each
// InsertNode naming an element that is already there as the parent.
const std::string kList = "/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS/BANKTRANLIST";

// Both ways start from the same skeleton. BANKTRANLIST already holds DTSTART and DTEND before any
// STMTTRN is added, so each new STMTTRN follows those two siblings.
void Start(CDoXML& doc) {
    doc.Initialize(CDoXML::pavBestAvailable);
    if (!doc.OpenFromString("<OFX></OFX>\r\n")) {
        std::fprintf(stderr, "cannot load the start document\n");
        std::exit(1);
    }
    doc.InsertNode("/OFX", "BANKMSGSRSV1");
    doc.InsertNode("/OFX/BANKMSGSRSV1", "STMTTRNRS");
    doc.InsertNode("/OFX/BANKMSGSRSV1/STMTTRNRS", "STMTRS");
    doc.InsertNode("/OFX/BANKMSGSRSV1/STMTTRNRS/STMTRS", "BANKTRANLIST");
    doc.InsertNode(kList, "DTSTART");
    doc.InsertNode(kList, "DTEND");
}

// Each call adds one empty STMTTRN, then finds it again by the number i for each of its seven
// children. That is eight path lookups per element.
bool ByPath(CDoXML& doc, long i) {
    const std::string number = std::to_string(i);
    const std::string item = kList + "/STMTTRN[" + number + "]";
    bool ok = doc.InsertNode(kList, "STMTTRN");
    // The call comes before `&& ok`, so every insert still runs after an earlier one failed. The
    // result is false if any of the eight failed.
    ok = doc.InsertNode(item, "TRNTYPE", "DEBIT") && ok;
    ok = doc.InsertNode(item, "DTPOSTED", "20080315") && ok;
    ok = doc.InsertNode(item, "TRNAMT", "-12.50") && ok;
    ok = doc.InsertNode(item, "FITID", number) && ok;
    ok = doc.InsertNode(item, "CHECKNUM", "1001") && ok;
    ok = doc.InsertNode(item, "NAME", "Corner Shop") && ok;
    return doc.InsertNode(item, "MEMO", "Groceries") && ok;
}

// The seven children go over in one array with the parent already found. No path is looked up per
// element.
bool Whole(CDoXML& doc, const CDoXML::ElementRef& list, long i) {
    const std::string number = std::to_string(i);
    const CDoXML::ChildElement children[] = {
        {"TRNTYPE", "DEBIT"}, {"DTPOSTED", "20080315"}, {"TRNAMT", "-12.50"},  {"FITID", number},
        {"CHECKNUM", "1001"}, {"NAME", "Corner Shop"},  {"MEMO", "Groceries"},
    };
    return doc.AppendElement(list, "STMTTRN", children);
}

// Only the appending loop is timed. Building the skeleton, finding the list and checking the count
// all fall outside the two clock readings.
double SecondsToBuild(long count, bool whole) {
    CDoXML doc;
    Start(doc);
    // The list is looked up once, before the clock starts. Only the whole way uses it.
    const auto list = doc.FindElement(kList);
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        if (!(whole ? Whole(doc, *list, i) : ByPath(doc, i))) {
            std::fprintf(stderr, "append %ld failed\n", i);
            std::exit(1);
        }
    }
    const auto stop = std::chrono::steady_clock::now();
    // A way that reports success but adds the wrong number of elements stops the run rather than
    // printing a figure.
    if (doc.NodeCount(kList + "/STMTTRN") != count) {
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
    std::printf("%10s %8s %12s %16s\n", "elements", "way", "seconds", "microseconds/el");
    for (const long n : counts) {
        for (const bool whole : {false, true}) {
            // The best of three rounds is kept, not a median. Starting at 1e30 lets the first
            // round always replace it.
            double best = 1e30;
            for (int round = 0; round < 3; ++round) {
                best = std::min(best, SecondsToBuild(n, whole));
            }
            // Dividing by n gives the cost per element. For example, 0.5 seconds for 100000
            // elements prints 5.000.
            std::printf("%10ld %8s %12.3f %16.3f\n", n, whole ? "whole" : "paths", best,
                        best * 1e6 / static_cast<double>(n));
        }
    }
    return 0;
}
