// SPDX-License-Identifier: GPL-3.0-or-later
// Converts generated QIF files of N transactions and, side by side in the
// same run, builds the same statement the plainest way libxml2 allows:
//
//   conversion  CQIFFile and the production writer, in a child of this
//               process: QIF reading, NFC step, statement, file
//   qif2tsw     the command-line converter, started as a program
//   floor       bench/floor.c, the shared yardstick: the statement of the
//               floor's own transactions through libxml2's tree API, no
//               reading; beside it qif2tsw on the QIF file and on the CSV
//               file of those transactions (ratios to the floor)
//   libxml2     the statement built with libxml2's tree API from the same
//               values, without the QIF file: the values go through the
//               statement's own rules (statement/statement_layout.h: the
//               order of the elements, the name and check-number limits,
//               the FITIDs, computed as the writer computes them), then
//               one element at a time into the tree, saved behind the header
//
// Each run is a process of its own, so that its peak memory can be read
// alone; five rounds (or --rounds), interleaved, and the medians are shown. All three must
// write the same bytes. The files go to a memory file system when there is
// one (/dev/shm), so that the disk's flushes do not decide the figures: the
// writer makes its file reach the disk, a plain program would not.
//
//     conversion_bench [--qif2tsw PATH] [--rounds R] [N ...]  (default: 100000 200000)
//
// Under valgrind --tool=callgrind, --rounds 1 gives each run's instruction
// count in a file of its own (callgrind.out.PID).
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/qif_file.h"
#include "statement/statement_layout.h"
#include "statement/tsw_file.h"

namespace {

using namespace qifimport;
namespace fs = std::filesystem;

CAcctInfo Account() {
    return {"Cheque", "CHECKING", "AUD", "12345678", "062000", "B1"};
}

// Appends the decimal digits of `value`, at least `width` of them.
void AppendNumber(std::string& out, long value, int width = 1) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(static_cast<std::size_t>(std::max(0L, width - (end - digits))), '0');
    out.append(digits, end);
}

// The values of transaction i, shared by the QIF file and the baseline. The
// date is yyyymmdd, as the reader gives it. Made without printf, so that
// the baseline spends little on its input.
CQIFTx Transaction(long i) {
    CQIFTx t;
    std::string text;
    AppendNumber(text, 2000 + (i / 336) % 20, 4);
    AppendNumber(text, 1 + (i / 28) % 12, 2);
    AppendNumber(text, 1 + i % 28, 2);
    t.set_sDate(std::move(text));
    text = i % 3 == 0 ? "" : "-";
    AppendNumber(text, (i * 37) % 5000);
    text += '.';
    AppendNumber(text, i % 100, 2);
    t.set_sAmount(std::move(text));
    text.clear();
    if (i % 5 == 0) {
        AppendNumber(text, 100000 + i);
    }
    t.set_sNum(std::move(text));
    text = "Payee number ";
    AppendNumber(text, i % 977);
    t.set_sPayee(std::move(text += " of the bank statement"));
    text.clear();
    if (i % 2 == 0) {
        text = "Memo text for transaction ";
        AppendNumber(text, i);
    }
    t.set_sMemo(std::move(text));
    return t;
}

void WriteQif(const fs::path& path, long count) {
    std::ofstream out(path, std::ios::binary);
    out << "!Type:Bank\r\n";
    for (long i = 0; i < count; ++i) {
        const CQIFTx t = Transaction(i);
        const std::string& d = t.sDate();
        out << 'D' << d.substr(6, 2) << '/' << d.substr(4, 2) << '/' << d.substr(0, 4) << "\r\nT"
            << t.sAmount() << "\r\n";
        if (!t.sNum().empty()) {
            out << 'N' << t.sNum() << "\r\n";
        }
        out << 'P' << t.sPayee() << "\r\n";
        if (!t.sMemo().empty()) {
            out << 'M' << t.sMemo() << "\r\n";
        }
        out << "LGroceries\r\n^\r\n";
    }
}

// The QIF file of the shared floor's transactions (as genqif.py writes it).
void WriteFloorQif(const fs::path& path, long count) {
    std::ofstream out(path, std::ios::binary);
    out << "!Type:Bank\r\n";
    for (long i = 0; i < count; ++i) {
        out << 'D' << 1 + i % 28 << '/' << 1 + i % 12 << "/20" << 10 + i % 10 << "\r\nT"
            << (i % 3 != 0 ? "-" : "") << i << '.' << (i % 100 < 10 ? "0" : "") << i % 100
            << "\r\nPPayee number " << i << "\r\nN" << i
            << "\r\nMCard purchase\r\nLGroceries\r\n^\r\n";
    }
}

// The same transactions as a bank's CSV export, and the profile that reads it.
void WriteFloorCsv(const fs::path& path, const fs::path& profile, long count) {
    std::ofstream out(path, std::ios::binary);
    out << "Date;Payee;Memo;Number;Amount\r\n";
    for (long i = 0; i < count; ++i) {
        const auto two = [](long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
        out << two(1 + i % 28) << '.' << two(1 + i % 12) << ".20" << 10 + i % 10 << ";Payee number "
            << i << ";Card purchase;" << i << ';' << (i % 3 != 0 ? "-" : "") << i << ','
            << two(i % 100) << "\r\n";
    }
    std::ofstream(profile, std::ios::binary)
        << "[csv-profile]\nname = \"Bench\"\nencoding = utf-8\ndelimiter = semicolon\n"
           "header = yes\ndate-column = 0\ndate-order = dmy\namount = signed\n"
           "amount-column = 4\ndecimal-mark = comma\npayee-column = 1\nmemo-columns = 2\n";
}

// --- the plain libxml2 build ------------------------------------------------

const xmlChar* X(std::string_view s) {
    return reinterpret_cast<const xmlChar*>(s.data());
}

// One element with its text (none when empty), appended to `parent`.
xmlNodePtr Add(xmlNodePtr parent, std::string_view name, std::string_view text) {
    xmlNodePtr node = xmlNewDocNodeEatName(
        parent->doc, nullptr, xmlStrndup(X(name), static_cast<int>(name.size())), nullptr);
    if (!text.empty()) {
        xmlAddChild(node, xmlNewDocTextLen(parent->doc, X(text), static_cast<int>(text.size())));
    }
    return xmlAddChild(parent, node);
}

// The entries of a layout under `top`, in order; the nodes made, by entry.
std::vector<xmlNodePtr> Build(const std::vector<LayoutElement>& layout, xmlNodePtr top) {
    std::vector<xmlNodePtr> nodes;
    for (const auto& e : layout) {
        xmlNodePtr parent = e.parent == kUnderTop ? top : nodes[static_cast<std::size_t>(e.parent)];
        nodes.push_back(Add(parent, e.name, e.text.value_or("")));
    }
    return nodes;
}

bool Save(xmlDocPtr doc, const fs::path& tsw) {
    FILE* out = std::fopen(tsw.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    std::fwrite(CTSWFile::kHeader.data(), 1, CTSWFile::kHeader.size(), out);
    std::fflush(out);
    xmlSaveCtxtPtr save =
        xmlSaveToFd(fileno(out), "windows-1252", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
    const bool saved = save != nullptr && xmlSaveDoc(save, doc) >= 0 && xmlSaveClose(save) >= 0;
    return std::fclose(out) == 0 && saved;
}

bool RunBaseline(const fs::path& tsw, long count) {
    const CAcctInfo account = Account();
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr ofx = xmlNewDocNode(doc, nullptr, X("OFX"), nullptr);
    xmlDocSetRootElement(doc, ofx);
    const std::string today = CTSWFile::LocalDate();
    const StatementLayout layout = StandardInfoLayout(account, today);
    const std::vector<xmlNodePtr> nodes = Build(layout.elements, ofx);
    xmlNodePtr list = nodes[static_cast<std::size_t>(layout.transactionList)];
    FitidMaker fitids;
    TransactionElements elements;
    std::string first, last;
    for (long i = 0; i < count; ++i) {
        const CQIFTx t = Transaction(i);
        first = first.empty() || t.sDate() < first ? t.sDate() : first;
        last = std::max(last, t.sDate());
        elements.Make(t, IsCreditCard(account), fitids);
        xmlNodePtr item = Add(list, "STMTTRN", {});
        for (const auto& child : elements.children()) {
            Add(item, child.name, child.text);
        }
    }
    if (first.empty()) {
        first = last = today;  // a statement of no transactions covers its day
    }
    xmlNodeSetContent(nodes[static_cast<std::size_t>(layout.startDate)], X(first));
    xmlNodeSetContent(nodes[static_cast<std::size_t>(layout.endDate)], X(last));
    Build(LedgerBalanceLayout(last), nodes[static_cast<std::size_t>(layout.statement)]);
    const bool saved = Save(doc, tsw);
    xmlFreeDoc(doc);
    return saved;
}

// --- running and measuring -----------------------------------------------------

struct Measure {
    double wallSeconds = 0;
    // Processor time (user and system): steadier than the wall clock on a
    // machine that is busy with other work.
    double cpuSeconds = 0;
    double peakMiB = 0;
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs `job` in a child process (which exits with its result), and reads
// the child's times and peak resident memory when it ends.
template <class Job>
Measure InChild(Job job) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        _exit(job() ? 0 : 2);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    m.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    m.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return m;
}

bool RunConversion(const fs::path& qif, const fs::path& tsw) {
    CQIFFile reader;
    return reader.OpenFile(qif) && reader.ConvertQIFtoTSW(tsw, Account());
}

bool RunQif2tsw(const std::string& program, const fs::path& qif, const fs::path& tsw,
                std::vector<std::string> more = {}) {
    // Each run notes its statement in a ledger of its own, as a first
    // import does.
    const fs::path data = tsw.parent_path() / ("data-" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const CAcctInfo a = Account();
    std::vector<std::string> args = {
        program,      "-q",      "--force",  "--acct-type", a.AcctType, "--currency", a.CurDef,
        "--acct-num", a.AcctNum, "--branch", a.BranchNum,   "--bid",    a.BID};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {qif.string(), tsw.string()});
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    return false;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Job {
    const char* name;
    fs::path output;
    std::vector<double> wall, cpu, peak;

    Measure Medians() const { return {Median(wall), Median(cpu), Median(peak)}; }
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double LoadAverage() {
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

fs::path WorkFolder() {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path dir = base / ("conversion_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

// Five interleaved rounds of the three jobs for one size; the jobs' medians.
std::array<Job, 3> MeasureSize(const fs::path& dir, const std::string& qif2tsw, int rounds,
                               long n) {
    const fs::path qif = dir / "in.qif";
    WriteQif(qif, n);
    std::array<Job, 3> jobs = {Job{"conversion", dir / "conversion.tsw", {}, {}, {}},
                               Job{"qif2tsw", dir / "qif2tsw.tsw", {}, {}, {}},
                               Job{"libxml2", dir / "libxml2.tsw", {}, {}, {}}};
    for (int round = 0; round < rounds; ++round) {
        const std::array<Measure, 3> m = {
            InChild([&] { return RunConversion(qif, jobs[0].output); }),
            InChild([&] { return RunQif2tsw(qif2tsw, qif, jobs[1].output); }),
            InChild([&] { return RunBaseline(jobs[2].output, n); })};
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            jobs[j].wall.push_back(m[j].wallSeconds);
            jobs[j].cpu.push_back(m[j].cpuSeconds);
            jobs[j].peak.push_back(m[j].peakMiB);
        }
    }
    const std::string expected = ReadAll(jobs[2].output);
    for (const auto& job : jobs) {
        if (ReadAll(job.output) != expected) {
            std::fprintf(stderr, "%s wrote other bytes than libxml2 for %ld transactions\n",
                         job.name, n);
            std::exit(1);
        }
    }
    return jobs;
}

bool RunFloor(const fs::path& tsw, long n) {
    const std::string count = std::to_string(n);
    execl(FLOOR_PATH, FLOOR_PATH, count.c_str(), tsw.c_str(), static_cast<char*>(nullptr));
    return false;
}

// The shared floor (bench/floor.c) against qif2tsw on the QIF and the CSV
// file of the floor's transactions: interleaved rounds, medians.
std::array<Job, 3> MeasureFloor(const fs::path& dir, const std::string& qif2tsw, int rounds,
                                long n) {
    const fs::path qif = dir / "floor.qif", csv = dir / "floor.csv", ini = dir / "floor.ini";
    WriteFloorQif(qif, n);
    WriteFloorCsv(csv, ini, n);
    std::array<Job, 3> jobs = {Job{"floor", dir / "floor.tsw", {}, {}, {}},
                               Job{"qif2tsw qif", dir / "floor-qif.tsw", {}, {}, {}},
                               Job{"qif2tsw csv", dir / "floor-csv.tsw", {}, {}, {}}};
    for (int round = 0; round < rounds; ++round) {
        const std::array<Measure, 3> m = {
            InChild([&] { return RunFloor(jobs[0].output, n); }),
            InChild([&] { return RunQif2tsw(qif2tsw, qif, jobs[1].output); }), InChild([&] {
                return RunQif2tsw(qif2tsw, csv, jobs[2].output, {"--csv-profile", ini.string()});
            })};
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            jobs[j].wall.push_back(m[j].wallSeconds);
            jobs[j].cpu.push_back(m[j].cpuSeconds);
            jobs[j].peak.push_back(m[j].peakMiB);
        }
    }
    return jobs;
}

void PrintJobs(long n, const std::array<Job, 3>& jobs, const Measure& base) {
    for (const auto& job : jobs) {
        const Measure m = job.Medians();
        std::printf("%9ld %-11s %8.3f %8.3f %9.1f %7.2f %7.2f %7.2f\n", n, job.name, m.wallSeconds,
                    m.cpuSeconds, m.peakMiB, m.wallSeconds / base.wallSeconds,
                    m.cpuSeconds / base.cpuSeconds, m.peakMiB / base.peakMiB);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string qif2tsw = QIF2TSW_PATH;
    int rounds = 5;
    std::vector<long> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--qif2tsw" && i + 1 < argc) {
            qif2tsw = argv[++i];
        } else if (std::string(argv[i]) == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (char* end = nullptr;
                   (counts.push_back(std::strtol(argv[i], &end, 10)), *end != '\0') ||
                   counts.back() < 0) {
            std::fprintf(stderr,
                         "usage: conversion_bench [--rounds N] [--qif2tsw PATH] [COUNT ...]\n");
            return 2;
        }
    }
    if (counts.empty()) {
        counts = {100000, 200000};
    }
    const fs::path dir = WorkFolder();
    std::printf("medians of %d rounds in %s; load average %.2f at the start\n", rounds, dir.c_str(),
                LoadAverage());
    std::printf("%9s %-11s %8s %8s %9s %7s %7s %7s\n", "txns", "job", "wall s", "cpu s", "peak MiB",
                "wall x", "cpu x", "peak x");
    std::vector<double> qif2tswCpu;
    for (const long n : counts) {
        const auto jobs = MeasureSize(dir, qif2tsw, rounds, n);
        PrintJobs(n, jobs, jobs[2].Medians());
        // Against the shared floor: the ratios are to its figures.
        const auto floor = MeasureFloor(dir, qif2tsw, rounds, n);
        PrintJobs(n, floor, floor[0].Medians());
        qif2tswCpu.push_back(floor[1].Medians().cpuSeconds);
    }
    for (std::size_t i = 1; i < counts.size(); ++i) {
        std::printf("qif2tsw: processor time for %ld is %.2f times that for %ld\n", counts[i],
                    qif2tswCpu[i] / qif2tswCpu[i - 1], counts[i - 1]);
    }
    std::printf("all three wrote the same bytes; load average %.2f at the end\n", LoadAverage());
    fs::remove_all(dir);
    return 0;
}
