// qif2tsw: converts a QIF file into a TSW statement file from the command
// line, with the same reader and writer as the desktop program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "common/file_io.h"
#include "common/messages.h"
#include "common/utf8.h"
#include "conversion/account_list.h"
#include "conversion/qif_file.h"
#include "statement/tsw_file.h"

namespace {

using namespace qifimport;

constexpr const char* kUsage =
    "Usage: qif2tsw [options] INPUT.qif OUTPUT.tsw\n"
    "Converts a QIF file downloaded from a bank into a TSW statement file.\n"
    "\n"
    "  --account NAME        convert for this entry of the account list\n"
    "  --account-list FILE   the account list to read (default: %s)\n"
    "  --acct-type TYPE      account type (CREDIT for a credit card)\n"
    "  --currency CODE       statement currency\n"
    "  --acct-num NUMBER     account number\n"
    "  --branch NUMBER       branch (bank) number\n"
    "  --bid ID              bank identifier for the accounting product\n"
    "                        (these five set the account's fields directly,\n"
    "                        after an --account lookup, overriding it)\n"
    "  --date-order ORDER    day-first (the default), month-first, or auto:\n"
    "                        month first when the file fails day first and\n"
    "                        converts completely month first (an\n"
    "                        !Option:MDY or !Option:DMY line always counts)\n"
    "  --fitid SCHEME        content (the default): each transaction's id is\n"
    "                        made from its own fields, so it is the same in\n"
    "                        every download and the accounting product skips\n"
    "                        what it has already imported; sequence: 0, 1,\n"
    "                        2, ... as earlier versions wrote them\n"
    "  --force               replace an existing OUTPUT\n"
    "  -q, --quiet           no summary line\n"
    "  -h, --help            show this help\n"
    "      --version         show the version\n"
    "\n"
    "Exit status: 0 written, 1 conversion failed, 2 usage error.\n";

// Messages have nobody to ask here; they go to stderr.
class StderrMessages final : public Messages {
  public:
    int Show(const std::string& text, int, const std::string& title) override {
        std::cerr << title << ": " << text << '\n';
        return answer::kOk;
    }
};

struct Options {
    std::optional<std::string> account;
    std::filesystem::path accountList = DefaultAccountListPath();
    std::optional<std::string> acctType, currency, acctNum, branch, bid;
    DateOrderSetting dateOrder = DateOrderSetting::DayFirst;
    FitidScheme fitids = FitidScheme::Content;
    bool force = false;
    bool quiet = false;
    std::vector<std::string> files;
};

int UsageError(const std::string& message) {
    std::cerr << "qif2tsw: " << message << "\nTry 'qif2tsw --help'.\n";
    return 2;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Turns a message for a window into lines for a terminal.
std::string ForTerminal(std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\r\n\r\n", "\n"},
                                   std::pair<std::string, std::string>{"\r\n", "\n"}}) {
        for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
            text.replace(pos, from.size(), to);
            pos += to.size();
        }
    }
    return text;
}

int Run(const std::vector<std::string>& args) {
    const std::size_t count = args.size();
    Options options;
    const std::pair<const char*, std::optional<std::string>*> fields[] = {
        {"--account", &options.account},   {"--acct-type", &options.acctType},
        {"--currency", &options.currency}, {"--acct-num", &options.acctNum},
        {"--branch", &options.branch},     {"--bid", &options.bid},
    };
    bool onlyFiles = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-h" || arg == "--help") {
            std::printf(kUsage, utf8::FromPath(DefaultAccountListPath()).c_str());
            return 0;
        } else if (arg == "--version") {
            std::printf("qif2tsw %s\n", QIFIMPORT_VERSION);
            return 0;
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--date-order") {
            const std::string_view value =
                ++i < count ? std::string_view(args[i]) : std::string_view();
            if (value == "day-first") {
                options.dateOrder = DateOrderSetting::DayFirst;
            } else if (value == "month-first") {
                options.dateOrder = DateOrderSetting::MonthFirst;
            } else if (value == "auto") {
                options.dateOrder = DateOrderSetting::FromFile;
            } else {
                return UsageError("--date-order takes day-first, month-first or auto");
            }
        } else if (arg == "--fitid") {
            const std::string_view value =
                ++i < count ? std::string_view(args[i]) : std::string_view();
            if (value == "content") {
                options.fitids = FitidScheme::Content;
            } else if (value == "sequence") {
                options.fitids = FitidScheme::Sequence;
            } else {
                return UsageError("--fitid takes content or sequence");
            }
        } else if (arg == "--account-list") {
            if (++i >= count) {
                return UsageError("--account-list needs a file");
            }
            options.accountList = utf8::ToPath(args[i]);
        } else {
            bool known = false;
            for (const auto& [name, target] : fields) {
                if (arg == name) {
                    if (++i >= count) {
                        return UsageError(std::string(name) + " needs a value");
                    }
                    *target = args[i];
                    known = true;
                }
            }
            if (!known) {
                return UsageError("unknown option " + std::string(arg));
            }
        }
    }
    if (options.files.size() != 2) {
        return UsageError("give one INPUT.qif and one OUTPUT.tsw");
    }
    const std::filesystem::path input = utf8::ToPath(options.files[0]);
    const std::filesystem::path output = utf8::ToPath(options.files[1]);

    CAcctInfo account;
    if (options.account) {
        std::string ignored;
        if (!ReadAcctInfo(options.accountList, *options.account, account, &ignored)) {
            if (!ignored.empty()) {
                return UsageError("the account list " + utf8::FromPath(options.accountList) +
                                  " was ignored: " + ignored);
            }
            std::string message = "no account named '" + *options.account + "' in " +
                                  utf8::FromPath(options.accountList);
            const auto names = ReadAccountNames(options.accountList);
            if (!names.names.empty()) {
                message += "; it lists:";
                for (const auto& name : names.names) {
                    message += "\n  " + name;
                }
            }
            return UsageError(message);
        }
    }
    const std::pair<std::optional<std::string>*, std::string*> overrides[] = {
        {&options.acctType, &account.AcctType}, {&options.currency, &account.CurDef},
        {&options.acctNum, &account.AcctNum},   {&options.branch, &account.BranchNum},
        {&options.bid, &account.BID},
    };
    for (const auto& [value, field] : overrides) {
        if (*value) {
            *field = **value;
        }
    }

    // A path whose state cannot be read (no access to its folder, a loop of
    // links, a name too long) is left to the conversion, which says why it
    // cannot write there.
    std::error_code ec;
    if (!options.force && std::filesystem::exists(std::filesystem::symlink_status(output, ec))) {
        return UsageError(options.files[1] + " exists; use --force to replace it");
    }

    StderrMessages messages;
    CQIFFile reader([&messages, &options] {
        auto writer = std::make_unique<CTSWFile>(Libxml2ParserFactory(), &messages);
        writer->SetFitidScheme(options.fitids);
        return writer;
    });
    reader.SetDateOrder(options.dateOrder);
    if (reader.OpenFile(input)) {
        reader.ConvertQIFtoTSW(output, account);
    }
    const ConversionReport& report = reader.Report();
    if (!report.converted()) {
        std::cerr << ForTerminal(FailureMessage(report, options.files[0], options.files[1]))
                  << '\n';
        if (report.monthFirstWouldConvert) {
            std::cerr << "The dates of this file look written month first (month/day/year); "
                         "--date-order auto converts it that way.\n";
        }
        return 1;
    }
    if (!options.quiet) {
        std::cout << "Wrote " << Plural(report.transactionsWritten, "transaction", "transactions");
        if (!report.startDate.empty()) {
            std::cout << " dated " << report.startDate << " to " << report.endDate;
        }
        std::cout << " to " << options.files[1] << "; "
                  << Plural(report.recordsWithoutDateOrAmount, "record", "records")
                  << " skipped for lack of a date or an amount.\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit must fail and be reported, not end
    // the program half way.
    IgnoreFileSizeSignal();
    try {
        return Run(Utf8Arguments(argc, argv));
    } catch (const std::bad_alloc&) {
        std::cerr << "qif2tsw: there is not enough memory\n";
    } catch (const std::exception& e) {
        std::cerr << "qif2tsw: " << e.what() << '\n';
    }
    return 1;
}
