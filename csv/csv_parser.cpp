// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_parser.h"

#include <algorithm>
#include <array>
#include <map>

namespace qifimport {
namespace {

// How many lines SniffDelimiter looks at.
constexpr std::size_t kSniffLines = 30;

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The length of the line end at `pos` (CR LF counts as one), 0 for none.
std::size_t LineEndAt(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || !IsLineEnd(text[pos])) {
        return 0;
    }
    return text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
}

// Cuts rows out of the text one field at a time.
class RowCutter {
  public:
    RowCutter(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

    std::vector<CsvRow> Rows() {
        std::vector<CsvRow> rows;
        while (pos_ < text_.size()) {
            const std::size_t end = LineEndAt(text_, pos_);
            if (end != 0) {
                // An empty line is no row.
                pos_ += end;
                ++line_;
                continue;
            }
            rows.push_back(Row());
        }
        return rows;
    }

  private:
    CsvRow Row() {
        CsvRow row;
        row.line = line_;
        for (;;) {
            row.fields.push_back(Field());
            if (pos_ < text_.size() && text_[pos_] == delimiter_) {
                ++pos_;
                continue;
            }
            const std::size_t end = LineEndAt(text_, pos_);
            pos_ += end;
            line_ += end != 0 ? 1U : 0U;
            return row;
        }
    }

    bool EndsField(std::size_t pos) const {
        return pos >= text_.size() || text_[pos] == delimiter_ || IsLineEnd(text_[pos]);
    }

    std::string Field() {
        if (pos_ < text_.size() && text_[pos_] == '"') {
            return Quoted();
        }
        const std::size_t start = pos_;
        while (!EndsField(pos_)) {
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    // A quoted field runs to the quote that ends it; a quote that neither
    // doubles nor ends it is kept as it is. Once a field has such a bare
    // quote, a doubled one before a delimiter is a bare quote and the end
    // ("UAB "Naktida""), not a quote inside.
    std::string Quoted() {
        std::string field;
        bool bare = false;
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                if (EndsField(pos_ + 1)) {
                    ++pos_;
                    return field;
                }
                field += '"';
                if (text_[pos_ + 1] == '"' && !(bare && EndsField(pos_ + 2))) {
                    pos_ += 2;
                } else {
                    bare = true;
                    ++pos_;
                }
                continue;
            }
            const std::size_t end = LineEndAt(text_, pos_);
            if (end != 0) {
                field.append(text_.substr(pos_, end));
                pos_ += end;
                ++line_;
                continue;
            }
            field += c;
            ++pos_;
        }
        return field;
    }

    std::string_view text_;
    char delimiter_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// The number of fields a line has when cut at `delimiter` outside quotes.
std::size_t FieldsOfLine(std::string_view line, char delimiter) {
    std::size_t fields = 1;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            ++fields;
        }
    }
    return fields;
}

struct Cut {
    std::size_t cut = 0;     // lines cut at all
    std::size_t lines = 0;   // lines cut into the most common count
    std::size_t fields = 0;  // that count

    bool operator>(const Cut& o) const {
        return cut != o.cut ? cut > o.cut : lines != o.lines ? lines > o.lines : fields > o.fields;
    }
};

Cut CutBy(const std::vector<std::string_view>& lines, char delimiter) {
    std::map<std::size_t, std::size_t> counts;
    for (const std::string_view line : lines) {
        const std::size_t n = FieldsOfLine(line, delimiter);
        if (n > 1) {
            ++counts[n];
        }
    }
    Cut best;
    for (const auto& [fields, many] : counts) {
        best.cut += many;
        if (many > best.lines || (many == best.lines && fields > best.fields)) {
            best.lines = many;
            best.fields = fields;
        }
    }
    return best;
}

}  // namespace

std::vector<CsvRow> ParseCsv(std::string_view text, char delimiter) {
    return RowCutter(text, delimiter).Rows();
}

std::vector<std::string_view> TextLinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = LineEndAt(text, pos);
        if (end == 0) {
            ++pos;
            continue;
        }
        lines.push_back(text.substr(start, pos - start));
        pos += end;
        start = pos;
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

char SniffDelimiter(std::string_view text) {
    std::vector<std::string_view> lines;
    for (const std::string_view line : TextLinesOf(text)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
        if (lines.size() == kSniffLines) {
            break;
        }
    }
    char best = ',';
    Cut bestCut;
    for (const char delimiter : std::array{';', ',', '\t', '|'}) {
        const Cut cut = CutBy(lines, delimiter);
        if (cut > bestCut) {
            best = delimiter;
            bestCut = cut;
        }
    }
    return best;
}

}  // namespace qifimport
