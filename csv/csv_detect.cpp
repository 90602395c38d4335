// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv/csv_detect.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/text.h"
#include "csv/csv_kinds.h"

namespace qifimport {
namespace {

// The header lies among the first rows; preambles run to about 15 lines.
constexpr std::size_t kHeaderSearch = 16;
constexpr std::size_t kRawLines = 20;
// The data rows whose cells make a headerless file's fingerprint.
constexpr std::size_t kKindRows = 10;
// HeaderFingerprint strips this prefix from the first field, so the same header gives the same
// fingerprint with or without it.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Counts the cells holding something other than blanks; DetectLayout compares the count with the
// reach a header or data row must have.
std::size_t Filled(const CsvRow& row) {
    return static_cast<std::size_t>(
        std::count_if(row.fields.begin(), row.fields.end(),
                      [](const std::string& f) { return !TrimBlanks(f).empty(); }));
}

// The most common number of fields; of two as common, the smaller (rows
// whose long texts spill into more fields are longer).
std::size_t CommonWidth(const std::vector<CsvRow>& rows, std::size_t from) {
    // std::map walks the widths in ascending order, and only a strictly larger count replaces the
    // pick, so a tie goes to the smaller width: 4 rows of 5 fields and 4 rows of 7 give 5. With no
    // rows from `from` on, the width is 0.
    std::map<std::size_t, std::size_t> counts;
    for (std::size_t i = from; i < rows.size(); ++i) {
        ++counts[rows[i].fields.size()];
    }
    std::size_t width = 0;
    std::size_t most = 0;
    for (const auto& [w, n] : counts) {
        if (n > most) {
            width = w;
            most = n;
        }
    }
    return width;
}

// True when any cell is of kind 'd', 'a' or 'n' as CellKind gives them; DetectLayout takes a wide
// enough row with none of these as the header.
bool HoldsData(const CsvRow& row) {
    return std::any_of(row.fields.begin(), row.fields.end(), [](const std::string& f) {
        const char kind = CellKind(f);
        return kind == 'd' || kind == 'a' || kind == 'n';
    });
}

// Rows at the end with at most half the fields of the data and a first
// cell: totals, notes. (A row that starts empty continues the one before.)
bool IsFooter(const CsvRow& row, std::size_t width) {
    // Example: with 8 data columns, a row of 4 fields starting "Total" is a footer; a row of 5
    // fields, or of 4 with an empty first cell, is not.
    return row.fields.size() * 2 <= width && !TrimBlanks(row.fields.front()).empty();
}

// Counts footer rows back from the end and stops at the first row that is not one. The bound keeps
// the rows up to `first`: with 10 rows and `first` 1, n stops at 8 at most, which leaves the
// header and one data row.
std::size_t FooterRows(const std::vector<CsvRow>& rows, std::size_t first, std::size_t width) {
    std::size_t n = 0;
    while (rows.size() - n > first + 1 && IsFooter(rows[rows.size() - 1 - n], width)) {
        ++n;
    }
    return n;
}

// With a header, the fingerprint is the header's folded text and its field count, and `kinds`
// stays empty, so Fits then compares headers only. Without one, each column adds one kind letter
// from ColumnKind over at most kKindRows data rows; a row too short for a column adds no cell to
// it.
CsvFingerprint FingerprintOf(const CsvLayout& layout) {
    CsvFingerprint f;
    if (layout.headerRow) {
        const CsvRow& header = layout.rows[*layout.headerRow];
        f.header = HeaderFingerprint(header.fields, layout.delimiter);
        f.columns = header.fields.size();
        return f;
    }
    f.columns = layout.dataColumns;
    const std::size_t end = std::min(layout.rows.size(), layout.firstDataRow + kKindRows);
    for (std::size_t column = 0; column < f.columns; ++column) {
        std::vector<std::string_view> cells;
        for (std::size_t i = layout.firstDataRow; i < end; ++i) {
            if (column < layout.rows[i].fields.size()) {
                cells.push_back(layout.rows[i].fields[column]);
            }
        }
        f.kinds += ColumnKind(cells);
    }
    return f;
}

// Lines are counted from the start of the whole text, whatever skipTop is, and only the first
// kRawLines are kept; the rows parsed are not limited by it.
std::vector<std::string> RawLines(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string_view line : TextLinesOf(text)) {
        if (lines.size() == kRawLines) {
            break;
        }
        lines.emplace_back(line);
    }
    return lines;
}

// The layout of the text after `skipTop` lines.
CsvLayout Layout(std::string_view text, CsvEncoding encoding, char delimiter, std::size_t skipTop,
                 bool hasHeader) {
    CsvLayout layout;
    layout.encoding = encoding;
    layout.delimiter = delimiter;
    layout.skipTop = skipTop;
    layout.rawLines = RawLines(text);
    // The lines are views into `text`, so the pointer difference is the byte offset at which line
    // skipTop starts; a skipTop past the last line leaves an empty text and no rows.
    const std::vector<std::string_view> lines = TextLinesOf(text);
    std::size_t start = text.size();
    if (skipTop < lines.size()) {
        start = static_cast<std::size_t>(lines[skipTop].data() - text.data());
    }
    layout.rows = ParseCsv(text.substr(start), delimiter);
    for (CsvRow& row : layout.rows) {
        // ParseCsv numbers lines from the text it was given; adding skipTop makes them lines of
        // the whole file, which DetectLayout needs when it turns a row's line back into a skipTop.
        row.line += skipTop;
    }
    if (hasHeader && !layout.rows.empty()) {
        layout.headerRow = 0;
    }
    // min keeps firstDataRow at rows.size() when no row was read.
    layout.firstDataRow = std::min<std::size_t>(hasHeader ? 1 : 0, layout.rows.size());
    layout.dataColumns = layout.headerRow ? layout.rows.front().fields.size()
                                          : CommonWidth(layout.rows, layout.firstDataRow);
    // Footers are looked for only after the column count is known, since IsFooter measures each
    // row against it.
    layout.skipBottom = FooterRows(layout.rows, layout.firstDataRow, layout.dataColumns);
    layout.fingerprint = FingerprintOf(layout);
    return layout;
}

// Whether a saved fingerprint is the layout's: the same header and
// columns; without a header, columns of kinds that fit.
bool Fits(const CsvFingerprint& saved, const CsvFingerprint& found) {
    // The delimiter is no part of the fingerprint; MatchProfile compares it on its own. KindsFit
    // decides, column by column, whether the saved kind letter accepts the one found.
    if (saved.header != found.header || saved.columns != found.columns ||
        saved.kinds.size() != found.kinds.size()) {
        return false;
    }
    for (std::size_t i = 0; i < saved.kinds.size(); ++i) {
        if (!KindsFit(saved.kinds[i], found.kinds[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Each field is passed through ComparableText and the fields are joined by the file's delimiter,
// so MatchProfile can split the string back into words with that delimiter.
std::string HeaderFingerprint(const std::vector<std::string>& fields, char delimiter) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string_view field = fields[i];
        if (i == 0 && field.starts_with(kBom)) {
            field.remove_prefix(kBom.size());
        }
        if (i != 0) {
            text += delimiter;
        }
        text += ComparableText(field);
    }
    return text;
}

CsvLayout LayoutWith(std::string_view bytes, CsvEncoding encoding, char delimiter,
                     std::size_t skipTop, bool hasHeader) {
    return Layout(DecodeToUtf8(bytes, encoding), encoding, delimiter, skipTop, hasHeader);
}

CsvLayout DetectLayout(std::string_view bytes) {
    // The delimiter is sniffed on the decoded text. These first rows serve only to find the header
    // and skipTop; Layout parses the text again from there.
    const CsvEncoding encoding = GuessEncoding(bytes);
    const std::string text = DecodeToUtf8(bytes, encoding);
    const char delimiter = SniffDelimiter(text);
    const std::vector<CsvRow> rows = ParseCsv(text, delimiter);
    const std::size_t width = CommonWidth(rows, 0);
    // A row must fill about three quarters of the common width to count: 8 columns give a reach of
    // 6, and 5 give 4.
    const std::size_t reach =
        std::max<std::size_t>(std::min<std::size_t>(width, 2), width - width / 4);
    for (std::size_t i = 0; i < rows.size() && i < kHeaderSearch; ++i) {
        if (Filled(rows[i]) < reach) {
            continue;
        }
        if (!HoldsData(rows[i])) {
            // skipTop counts lines, not rows, since a quoted cell can span lines; line - 1 is the
            // number of lines before this row.
            return Layout(text, encoding, delimiter, rows[i].line - 1, true);
        }
        // A preamble's "Saldo;150,00;EUR" is no row of the data.
        if (rows[i].fields.size() != width) {
            continue;
        }
        // Data without a header: it starts with the rows of data before,
        // however few of their cells are filled.
        std::size_t first = i;
        // Example: rows 3 and 4 hold data in the common number of fields but have few filled
        // cells, and row 5 is the first to reach `reach`; the walk takes `first` back to 3 while
        // each earlier row has row 5's field count and holds data.
        while (first > 0 && rows[first - 1].fields.size() == rows[i].fields.size() &&
               HoldsData(rows[first - 1])) {
            --first;
        }
        return Layout(text, encoding, delimiter, rows[first].line - 1, false);
    }
    // No row among the first kHeaderSearch reached the width: the whole text is read from its
    // first line, without a header.
    return Layout(text, encoding, delimiter, 0, false);
}

CsvProfileMatch MatchProfile(const CsvLayout& layout, const std::vector<CsvProfile>& profiles) {
    CsvProfileMatch match;
    // Splits a header fingerprint back into its non-empty fields; the set drops duplicates, so a
    // word counts once per header.
    const auto wordsOf = [](const std::string& header, char delimiter) {
        std::set<std::string> words;
        for (const CsvRow& row : ParseCsv(header, delimiter)) {
            for (const std::string& f : row.fields) {
                if (!f.empty()) {
                    words.insert(f);
                }
            }
        }
        return words;
    };
    const std::set<std::string> mine = wordsOf(layout.fingerprint.header, layout.delimiter);
    std::size_t best = 0;
    for (const CsvProfile& p : profiles) {
        // The first exact fit in vector order is returned at once, even when a later profile
        // shares more words.
        if (Fits(p.fingerprint, layout.fingerprint) && p.delimiter == layout.delimiter) {
            return {CsvProfileMatch::Kind::Exact, &p};
        }
        std::size_t common = 0;
        for (const std::string& w : wordsOf(p.fingerprint.header, p.delimiter)) {
            common += mine.count(w);
        }
        // Strictly greater, so of two profiles sharing as many words the earlier one stays. `best`
        // starts at 0, so the match stays None with a null profile when no profile shares a word;
        // a layout without a header has no words and can only match exactly.
        if (common > best) {
            best = common;
            match = {CsvProfileMatch::Kind::Changed, &p};
        }
    }
    return match;
}

}  // namespace qifimport
