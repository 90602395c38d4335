// Converts generated QIF files of N transactions and, side by side, runs a
// baseline that builds the same statement tree straight through libxml2's
// tree API and saves it behind the same header. Each run happens in a child
// process so that its peak memory can be read on its own.
//
//     conversion_bench [N ...]      (default: 100000 200000)
//
// The ratio compares processor time, which a busy machine disturbs less
// than the wall clock.
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion/qif_file.h"
#include "statement/tsw_file.h"

namespace {

using namespace qifimport;
namespace fs = std::filesystem;

struct Generated {
    std::string date, amount, num, payee, memo;
};

// The values of transaction i, shared by the QIF file and the baseline.
Generated Transaction(long i) {
    Generated g;
    const long day = 1 + i % 28;
    const long month = 1 + (i / 28) % 12;
    char date[16];
    std::snprintf(date, sizeof date, "%04ld%02ld%02ld", 2000 + (i / 336) % 20, month, day);
    g.date = date;
    char amount[32];
    std::snprintf(amount, sizeof amount, "%s%ld.%02ld", i % 3 == 0 ? "" : "-", (i * 37) % 5000,
                  i % 100);
    g.amount = amount;
    g.num = i % 5 == 0 ? std::to_string(100000 + i) : "";
    g.payee = "Payee number " + std::to_string(i % 977) + " of the bank statement";
    g.memo = i % 2 == 0 ? "Memo text for transaction " + std::to_string(i) : "";
    return g;
}

void WriteQif(const fs::path& path, long count) {
    std::ofstream out(path, std::ios::binary);
    out << "!Type:Bank\r\n";
    for (long i = 0; i < count; ++i) {
        const Generated g = Transaction(i);
        out << 'D' << g.date.substr(6, 2) << '/' << g.date.substr(4, 2) << '/'
            << g.date.substr(0, 4) << "\r\nT" << g.amount << "\r\n";
        if (!g.num.empty()) {
            out << 'N' << g.num << "\r\n";
        }
        out << 'P' << g.payee << "\r\n";
        if (!g.memo.empty()) {
            out << 'M' << g.memo << "\r\n";
        }
        out << "LGroceries\r\n^\r\n";
    }
}

CAcctInfo Account() {
    return {"Cheque", "CHECKING", "AUD", "12345678", "062000", "B1"};
}

bool RunConversion(const fs::path& qif, const fs::path& tsw, long) {
    CQIFFile reader;
    return reader.OpenFile(qif) && reader.ConvertQIFtoTSW(tsw, Account());
}

xmlNodePtr Child(xmlNodePtr parent, const char* name, const std::string* text = nullptr) {
    return xmlNewTextChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name),
                           text ? reinterpret_cast<const xmlChar*>(text->c_str()) : nullptr);
}

bool RunBaseline(const fs::path&, const fs::path& tsw, long count) {
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    xmlNodePtr ofx = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("OFX"));
    xmlDocSetRootElement(doc, ofx);
    const CAcctInfo a = Account();
    const std::string zero = "0", info = "INFO", ok = "OK", eng = "ENG", one = "1";
    const std::string today = CTSWFile::LocalDate();
    xmlNodePtr sonrs = Child(Child(ofx, "SIGNONMSGSRSV1"), "SONRS");
    xmlNodePtr status = Child(sonrs, "STATUS");
    Child(status, "CODE", &zero);
    Child(status, "SEVERITY", &info);
    Child(status, "MESSAGE", &ok);
    Child(sonrs, "DTSERVER", &today);
    Child(sonrs, "LANGUAGE", &eng);
    Child(sonrs, "TLYS.BID", &a.BID);
    xmlNodePtr trnrs = Child(Child(ofx, "BANKMSGSRSV1"), "STMTTRNRS");
    Child(trnrs, "TRNUID", &one);
    status = Child(trnrs, "STATUS");
    Child(status, "CODE", &zero);
    Child(status, "SEVERITY", &info);
    Child(status, "MESSAGE", &ok);
    xmlNodePtr stmtrs = Child(trnrs, "STMTRS");
    Child(stmtrs, "CURDEF", &a.CurDef);
    xmlNodePtr from = Child(stmtrs, "BANKACCTFROM");
    Child(from, "BANKID", &a.BranchNum);
    Child(from, "ACCTID", &a.AcctNum);
    Child(from, "ACCTTYPE", &a.AcctType);
    xmlNodePtr list = Child(stmtrs, "BANKTRANLIST");
    xmlNodePtr start = Child(list, "DTSTART");
    xmlNodePtr end = Child(list, "DTEND");
    std::string first, last;
    for (long i = 0; i < count; ++i) {
        const Generated g = Transaction(i);
        first = first.empty() || g.date < first ? g.date : first;
        last = std::max(last, g.date);
        xmlNodePtr t = Child(list, "STMTTRN");
        const std::string type = g.amount[0] == '-' ? "DEBIT" : "CREDIT";
        const std::string fitid = std::to_string(i);
        Child(t, "TRNTYPE", &type);
        Child(t, "DTPOSTED", &g.date);
        Child(t, "TRNAMT", &g.amount);
        Child(t, "FITID", &fitid);
        if (!g.num.empty()) {
            Child(t, "CHECKNUM", &g.num);
        }
        Child(t, "NAME", &g.payee);
        Child(t, "MEMO", &g.memo);
    }
    xmlNodeSetContent(start, reinterpret_cast<const xmlChar*>(first.c_str()));
    xmlNodeSetContent(end, reinterpret_cast<const xmlChar*>(last.c_str()));
    xmlNodePtr ledger = Child(stmtrs, "LEDGERBAL");
    const std::string balance = "0.00";
    Child(ledger, "BALAMT", &balance);
    Child(ledger, "DTASOF", &last);

    FILE* out = std::fopen(tsw.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    std::fwrite(CTSWFile::kHeader.data(), 1, CTSWFile::kHeader.size(), out);
    xmlSaveCtxtPtr save =
        xmlSaveToFd(fileno(out), "windows-1252", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
    const bool saved = save != nullptr && xmlSaveDoc(save, doc) >= 0 && xmlSaveClose(save) >= 0;
    std::fclose(out);
    xmlFreeDoc(doc);
    return saved;
}

struct Measure {
    double seconds = 0;
    // Processor time (user and system) of the child: steadier than the wall
    // clock on a machine that is busy with other work.
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Runs `job` in a child process; its time comes back through a pipe, its
// peak resident memory from wait4.
template <class Job>
Measure InChild(Job job) {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = job();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (write(fds[1], &s, sizeof s) != static_cast<ssize_t>(sizeof s)) {
            _exit(3);
        }
        _exit(ok ? 0 : 2);
    }
    close(fds[1]);
    Measure m;
    if (read(fds[0], &m.seconds, sizeof m.seconds) != static_cast<ssize_t>(sizeof m.seconds)) {
        m.seconds = -1;
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    m.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    m.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(std::strtol(argv[i], nullptr, 10));
    }
    if (counts.empty()) {
        counts = {100000, 200000};
    }
    const fs::path dir =
        fs::temp_directory_path() / ("conversion_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("%9s %10s %10s %11s %11s %7s %12s %12s %7s\n", "txns", "convert s", "cpu s",
                "baseline s", "cpu s", "ratio", "convert MiB", "baseline MiB", "ratio");
    double previous = 0;
    long previousCount = 0;
    for (const long n : counts) {
        const fs::path qif = dir / "in.qif";
        const fs::path tsw = dir / "out.tsw";
        WriteQif(qif, n);
        Measure ours{1e30, 1e30, 0}, base{1e30, 1e30, 0};
        const auto best = [](const Measure& a, const Measure& b) {
            return Measure{std::min(a.seconds, b.seconds), std::min(a.cpuSeconds, b.cpuSeconds),
                           std::max(a.peakMiB, b.peakMiB)};
        };
        for (int round = 0; round < 3; ++round) {
            ours = best(ours, InChild([&] { return RunConversion(qif, tsw, n); }));
            base = best(base, InChild([&] { return RunBaseline(qif, tsw, n); }));
        }
        std::printf("%9ld %10.3f %10.3f %11.3f %11.3f %7.2f %12.1f %12.1f %7.2f\n", n, ours.seconds,
                    ours.cpuSeconds, base.seconds, base.cpuSeconds,
                    ours.cpuSeconds / base.cpuSeconds, ours.peakMiB, base.peakMiB,
                    ours.peakMiB / base.peakMiB);
        if (previousCount > 0) {
            std::printf("  processor time for %ld is %.2f times that for %ld\n", n,
                        ours.cpuSeconds / previous, previousCount);
        }
        previous = ours.cpuSeconds;
        previousCount = n;
    }
    fs::remove_all(dir);
    return 0;
}
