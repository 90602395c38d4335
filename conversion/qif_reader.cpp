#include "conversion/qif_reader.h"

#include <cctype>

#include "common/text.h"

namespace qifimport {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Types whose records are list entries, not transactions.
bool IsListType(std::string_view type) {
    for (const char* list : {"Cat", "Class", "Memorized", "Security", "Prices", "Payee", "Template",
                             "Budget", "Tag"}) {
        if (EqualsNoCase(TrimBlanks(type), list)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QifRecordReader::QifRecordReader(std::string_view bytes, DateOrder order)
    : lines_(bytes), order_(order) {}

QifRead QifRecordReader::Next() {
    QifRead result = QifEnd{};
    while (!ended_) {
        std::string_view line;
        if (!lines_.Next(line)) {
            ended_ = true;
            if (EndRecord(result)) {
                return result;
            }
            break;
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == '!') {
            // A header ends the record before it, then changes the section.
            const bool gave = EndRecord(result);
            Header(line.substr(1));
            if (gave) {
                return result;
            }
            continue;
        }
        if (line.front() == '^') {
            if (EndRecord(result)) {
                return result;
            }
            continue;
        }
        if (section_ != Section::List) {
            record_.push_back({line.front(), std::string(line.substr(1)), lines_.number()});
        }
    }
    return QifEnd{};
}

void QifRecordReader::Header(std::string_view text) {
    const std::string_view header = TrimBlanks(text);
    if (StartsNoCase(header, "Type:")) {
        section_ = IsListType(header.substr(5)) ? Section::List : Section::Transactions;
        return;
    }
    if (EqualsNoCase(header, "Account")) {
        section_ = Section::Accounts;
        return;
    }
    if (EqualsNoCase(header, "Option:MDY")) {
        order_ = DateOrder::MonthFirst;
        sawDateOption_ = true;
    } else if (EqualsNoCase(header, "Option:DMY")) {
        order_ = DateOrder::DayFirst;
        sawDateOption_ = true;
    }
    // Options and anything else end a list; an account list goes on.
    if (section_ == Section::List) {
        section_ = Section::Transactions;
    }
}

bool QifRecordReader::DescribesAnAccount() const {
    for (const auto& l : record_) {
        if ((l.tag == 'T' || l.tag == 'U') && CleanQifAmount(l.value).value_or("").size() > 0) {
            return false;
        }
    }
    return true;
}

void QifRecordReader::NoteDate(const std::string& date) {
    if (earliest_.empty() || date < earliest_) {
        earliest_ = date;
    }
    if (latest_.empty() || date > latest_) {
        latest_ = date;
    }
}

bool QifRecordReader::EndRecord(QifRead& result) {
    if (record_.empty()) {
        return false;
    }
    if (section_ == Section::Accounts && DescribesAnAccount()) {
        record_.clear();
        return false;
    }
    CQIFTx transaction;
    for (auto& l : record_) {
        const auto fail = [&](const char* what) {
            QifError error;
            error.line = l.number;
            error.excerpt = PrintableExcerpt(std::string(1, l.tag) + l.value);
            error.reason = "'" + error.excerpt + "' is not " + what;
            return error;
        };
        switch (l.tag) {
            case 'D': {
                auto date = ParseQifDate(l.value, order_);
                if (!date) {
                    QifError error = fail("a date");
                    error.dateReadsMonthFirst = order_ == DateOrder::DayFirst &&
                                                ParseQifDate(l.value, DateOrder::MonthFirst);
                    result = std::move(error);
                    record_.clear();
                    return true;
                }
                NoteDate(*date);
                transaction.set_sDate(std::move(*date));
                break;
            }
            case 'T':
            case 'U': {
                auto amount = CleanQifAmount(l.value);
                if (!amount) {
                    result = fail("an amount");
                    record_.clear();
                    return true;
                }
                transaction.set_sAmount(std::move(*amount));
                break;
            }
            case 'P':
                transaction.set_sPayee(std::move(l.value));
                break;
            case 'M':
                transaction.set_sMemo(std::move(l.value));
                break;
            case 'N':
                transaction.set_sNum(std::move(l.value));
                break;
            default:
                // Categories, cleared status, addresses, splits and anything
                // unknown are not carried.
                break;
        }
    }
    record_.clear();
    if (transaction.sDate().empty() || transaction.sAmount().empty()) {
        ++dropped_;
        return false;
    }
    result = std::move(transaction);
    return true;
}

}  // namespace qifimport
