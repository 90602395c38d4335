// SPDX-License-Identifier: GPL-3.0-or-later
// How long the review takes to open on a large statement: the marks of what
// the account was given before (a ledger as large as the statement, every
// transaction near one of it), then the review window built and shown until
// its first paint, off screen.
//
//     review_bench [--rounds R] [N ...]  (default: 100000)
//
// Five rounds (or --rounds) per N; the medians are shown. The review must
// open in well under a second at 100,000 transactions.
#include <QApplication>
#include <QMap>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frm_review.h"
#include "app/services.h"

namespace {

using namespace qifimport;
using Clock = std::chrono::steady_clock;

class MemorySettings final : public SettingsStore {
  public:
    QString Read(const QString& section, const QString& key) override {
        return values_.value(section + "/" + key);
    }
    void Write(const QString& section, const QString& key, const QString& value) override {
        values_[section + "/" + key] = value;
    }

  private:
    QMap<QString, QString> values_;
};

// A statement of n transactions over a year, and a ledger of n entries with
// the same dates and payees a cent apart, so that every date and amount is
// looked up and few match.
struct Workload {
    Statement statement;
    std::vector<LedgerEntry> given;
};

Workload Make(int n) {
    Workload w;
    w.statement.transactions.reserve(static_cast<std::size_t>(n));
    w.given.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string month = std::to_string(101 + i % 12).substr(1);
        const std::string day = std::to_string(101 + i % 28).substr(1);
        const std::string date = "2026" + month + day;
        const std::string amount = "-" + std::to_string(i % 5000) + ".25";
        StatementTransaction t;
        t.fitid = "NEW" + std::to_string(i);
        t.tx.set_sDate(date);
        t.tx.set_sPayee("Payee number " + std::to_string(i % 700));
        t.tx.set_sMemo("A memo for this transaction");
        t.tx.set_sAmount(amount);
        t.amount = *Amount::Parse(amount);
        w.statement.transactions.push_back(std::move(t));
        w.given.push_back({"OLD" + std::to_string(i), date, std::to_string(-(i % 5000) * 100 - 26),
                           "Payee number " + std::to_string(i % 700), "jan.qif",
                           "2026-11-01 09:00"});
    }
    w.statement.startDate = "20260101";
    w.statement.endDate = "20261228";
    return w;
}

struct Round {
    double match = 0;
    double open = 0;
};

Round Measure(const Workload& w, MemorySettings& settings) {
    Round r;
    const auto start = Clock::now();
    ReviewInput input;
    input.account.AcctName = "Cheque";
    input.account.AcctType = "CHECKING";
    input.statement = &w.statement;
    input.marks = ReviewMarksOf(MatchStatement(w.given, w.statement));
    const auto matched = Clock::now();
    {
        frmReview window(nullptr, input, settings);
        window.show();
        window.Transactions->viewport()->repaint();
        QApplication::processEvents();
        r.open = std::chrono::duration<double>(Clock::now() - matched).count();
    }
    r.match = std::chrono::duration<double>(matched - start).count();
    return r;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    int rounds = 5;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            sizes.push_back(std::atoi(arg.c_str()));
        }
    }
    if (sizes.empty()) {
        sizes = {100000};
    }
    MemorySettings settings;
    std::printf("%10s %12s %12s %12s\n", "N", "marks s", "window s", "total s");
    for (const int n : sizes) {
        const Workload w = Make(n);
        std::vector<double> match, open, total;
        for (int round = 0; round < rounds; ++round) {
            const Round r = Measure(w, settings);
            match.push_back(r.match);
            open.push_back(r.open);
            total.push_back(r.match + r.open);
        }
        std::printf("%10d %12.3f %12.3f %12.3f\n", n, Median(match), Median(open), Median(total));
    }
    return 0;
}
