// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "common/text.h"
#include "csv/csv_detect.h"
#include "csv/csv_kinds.h"

namespace qifimport {
namespace {

// The roles a header's words give a column.
enum class Role { Date, Amount, Out, In, Direction, Payee, Memo, Id, Balance, Ignore, None };

// Words of headers, case-folded, in the order they win: a word with "="
// in front must be the cell's whole word, the others may stand inside it
// ("buchungstag"). Roles come in the order they take columns; a column
// taken stays taken.
struct RoleWords {
    Role role;
    std::vector<std::string_view> words;
};

// Built once on the first call. Ignore comes first, so its words take columns before the later
// roles see them: " value date " would otherwise match Date's "=date".
const std::vector<RoleWords>& RoleTable() {
    static const std::vector<RoleWords> table = {
        {Role::Ignore,
         {"valuta",           "value date",     "wertstellung",   "date de valeur", "fecha valor",
          "datum splatnosti", "umsatzzeit",     "date time",      "started date",   "time",
          "original",         "fremdw",         "foreign",        "local",          "ursprung",
          "amount details",   "currency",       "w\u00E4hrung",   "waehrung",       "=fee",
          "wechselkurs",      "glaeubiger",     "gl\u00E4ubiger", "creditor",       "exchange",
          "kontonummer",      "account details"}},
        {Role::Direction,
         {"af bij", "d/k", "debit/credit", "credit/debit", "dr/cr", "soll/haben", "direction",
          "richtung"}},
        {Role::Date,
         {"booking date", "buchungstag", "=buchung", "buchungsdatum", "completed date",
          "posting date", "posted date", "datum za\u00FA\u010Dtov\u00E1n\u00ED", "boekdatum",
          "transaction date", "date op\u00E9ration", "fecha", "=date", "=datum", "=data",
          "=created"}},
        {Role::Balance,
         {"running balance", "=balance", "=saldo", "kontostand", "=solde", "z\u016Fst\u00E1tek"}},
        {Role::Out,
         {"money out", "paid out", "withdrawal", "=debit", "=debet", "=soll", "=d\u00E9bit",
          "=cargo", "v\u00FDdaj"}},
        {Role::In,
         {"money in", "paid in", "deposit", "=credit", "=haben", "=cr\u00E9dit", "=abono",
          "p\u0159\u00EDjem"}},
        {Role::Amount,
         {"=amount", "=betrag", "=bedrag", "=montant", "=importe", "\u010D\u00E1stka", "=suma",
          "=net"}},
        {Role::Id, {"transaction id", "id transakce", "transferwise id", "=id"}},
        {Role::Payee,
         {"naam tegenpartij", "counterparty", "partner name", "payee", "beguenstigter",
          "beg\u00FCnstigter", "empf\u00E4nger", "auftraggeber", "=merchant",
          "n\u00E1zev proti\u00FA\u010Dtu", "beneficiario", "=name", "=naam", "=nom"}},
        {Role::Memo, {"description",   "memo",
                      "purpose",       "verwendungszweck",
                      "omschrijving",  "mededeling",
                      "buchungstext",  "umsatztext",
                      "booking text",  "payment reference",
                      "=reference",    "zpr\u00E1va",
                      "pozn\u00E1mka", "libell\u00E9",
                      "concepto",      "descripci\u00F3n",
                      "remarque",      "=details",
                      "=notes",        "=text"}},
    };
    return table;
}

// The folded header cell with blanks around, its other characters kept:
// " af bij ", " betrag (eur) ".
std::string Padded(std::string_view cell) {
    // Turns punctuation into blanks so that a "=" word finds its word between blanks: "Betrag
    // (EUR)" becomes " betrag  eur  ", which holds " betrag ".
    std::string folded = ComparableText(cell);
    for (char& c : folded) {
        if (c == '(' || c == ')' || c == '_' || c == '-' || c == ':' || c == ',') {
            c = ' ';
        }
    }
    return " " + folded + " ";
}

bool HasWord(const std::string& padded, std::string_view word) {
    // A "=" word must stand between blanks in the padded cell; any other word may stand anywhere
    // in it, "buchungstag" inside " valuta buchungstag " as well.
    if (word.starts_with('=')) {
        return padded.find(" " + std::string(word.substr(1)) + " ") != std::string::npos;
    }
    return padded.find(word) != std::string::npos;
}

// Whether the cell is the word alone ("Net"), or holds it as RoleWords
// says.
bool CellHas(const std::string& padded, std::string_view word, bool whole) {
    // The whole pass drops the "=", so both kinds of words are matched alike when the cell is
    // nothing but the word.
    const std::string_view bare = word.starts_with('=') ? word.substr(1) : word;
    return whole ? padded == " " + std::string(bare) + " " : HasWord(padded, word);
}

// The roles of the header's columns: for each role, a cell that is one of
// its words alone wins over a cell that holds one ("Net" over "Shipping and
// Handling Amount"), then the earlier word, then the leftmost column.
std::vector<Role> RolesByHeader(const std::vector<std::string>& header) {
    // Example: for "Date, Shipping and Handling Amount, Net", the whole pass gives "Net" the
    // Amount role through "=net"; in the partial pass "amount" would fit the second column, but
    // Amount is already taken.
    std::vector<Role> roles(header.size(), Role::None);
    std::vector<std::string> padded;
    for (const std::string& cell : header) {
        padded.push_back(Padded(cell));
    }
    for (const RoleWords& rw : RoleTable()) {
        // One column for each role but the memo and the ones ignored.
        const bool several = rw.role == Role::Memo || rw.role == Role::Ignore;
        for (const bool whole : {true, false}) {
            for (const std::string_view word : rw.words) {
                for (std::size_t c = 0; c < header.size(); ++c) {
                    if (roles[c] != Role::None || !CellHas(padded[c], word, whole)) {
                        continue;
                    }
                    // Memo and Ignore take every column that matches; the other roles take only
                    // the first match, in the order whole pass before partial, word by word, then
                    // left to right.
                    if (several || std::find(roles.begin(), roles.end(), rw.role) == roles.end()) {
                        roles[c] = rw.role;
                    }
                }
            }
        }
    }
    return roles;
}

}  // namespace
}  // namespace qifimport

namespace qifimport {
namespace {

// Any year reads: the guess does not depend on the clock.
constexpr int kAnyYear = 9999;
// ColumnsOf stops adding to a set once it holds six values, so a size of at most five means at
// most five distinct values were seen.
constexpr std::size_t kMostStatusValues = 5;
// A guess names no more memo columns, and makes no more skip rules.
constexpr std::size_t kMostGuessedColumns = 16;

// Matched anywhere inside the folded cell.
constexpr std::array<std::string_view, 6> kPendingWords = {
    "pending", "vorgemerkt", "in behandeling", "en attente", "pendiente", "neza\u00FA\u010Dtovan"};
// Matched at the start of the folded payee or memo cell.
constexpr std::array<std::string_view, 14> kBalanceWords = {
    "opening balance",
    "closing balance",
    "balance brought forward",
    "balance carried forward",
    "anfangssaldo",
    "endsaldo",
    "beginsaldo",
    "eindsaldo",
    "solde initial",
    "solde final",
    "saldo inicial",
    "saldo final",
    "po\u010D\u00E1te\u010Dn\u00ED z\u016Fst\u00E1tek",
    "kone\u010Dn\u00FD z\u016Fst\u00E1tek"};
// Direction values, case-folded: money out, money in.
constexpr std::array<std::pair<std::string_view, bool>, 12> kDirectionWords = {{
    {"af", true},
    {"bij", false},
    {"d", true},
    {"k", false},
    {"c", false},
    {"debit", true},
    {"credit", false},
    {"dr", true},
    {"cr", false},
    {"s", true},
    {"h", false},
    {"db", true},
}};

std::optional<bool> DirectionOf(std::string_view cell) {
    // The whole folded cell must equal a word: "Debit" gives true (money out), "Credit transfer"
    // gives none.
    const std::string folded = ComparableText(cell);
    for (const auto& [word, out] : kDirectionWords) {
        if (word == folded) {
            return out;
        }
    }
    return std::nullopt;
}

struct Column {
    // A row too short for the column adds no cell, so a cell's index need not be its row's.
    std::vector<std::string_view> cells;  // the data rows' cells
    char kind = 'e';
    // Set only by a leading "-"; parentheses or a trailing minus do not set it.
    bool negative = false;  // some value is negative
    std::set<std::string> distinct;
};

// The state the guessing steps share: `roles` is index-aligned with `columns`, and `profile` is
// filled in step by step; `layout` is held by reference and must outlive the Guess.
struct Guess {
    const CsvLayout& layout;
    std::vector<Column> columns;
    std::vector<Role> roles;
    CsvProfile profile;

    // The leftmost column with the role.
    std::optional<std::size_t> First(Role role) const {
        const auto it = std::find(roles.begin(), roles.end(), role);
        return it == roles.end()
                   ? std::nullopt
                   : std::optional<std::size_t>(static_cast<std::size_t>(it - roles.begin()));
    }
};

std::vector<Column> ColumnsOf(const CsvLayout& layout) {
    std::vector<Column> columns(layout.dataColumns);
    // Only the data rows, between the header and the footer, are read; fields past dataColumns are
    // left out.
    const std::size_t end = layout.rows.size() - layout.skipBottom;
    for (std::size_t i = layout.firstDataRow; i < end; ++i) {
        const CsvRow& row = layout.rows[i];
        for (std::size_t c = 0; c < columns.size() && c < row.fields.size(); ++c) {
            const std::string_view cell = TrimBlanks(row.fields[c]);
            columns[c].cells.push_back(cell);
            if (columns[c].distinct.size() <= kMostStatusValues) {
                columns[c].distinct.insert(std::string(cell));
            }
            columns[c].negative = columns[c].negative || cell.starts_with('-');
        }
    }
    for (Column& column : columns) {
        column.kind = ColumnKind(column.cells);
    }
    return columns;
}

bool HoldsText(const CsvRow& row) {
    return std::any_of(row.fields.begin(), row.fields.end(),
                       [](const std::string& f) { return !TrimBlanks(f).empty(); });
}

bool AllDirections(const Column& column) {
    // False for a column with no filled cell; empty cells among direction words are allowed.
    bool any = false;
    for (const std::string_view cell : column.cells) {
        if (!cell.empty() && !DirectionOf(cell)) {
            return false;
        }
        any = any || !cell.empty();
    }
    return any;
}

}  // namespace
}  // namespace qifimport

namespace qifimport {
namespace {

// Without header words: the first column of dates, the signed column of
// amounts (else the last one), the first column of text as the payee.
void RolesByKind(Guess& g) {
    std::optional<std::size_t> amount;
    for (std::size_t c = 0; c < g.columns.size(); ++c) {
        const char kind = g.columns[c].kind;
        if (g.roles[c] != Role::None) {
            continue;
        }
        if (kind == 'd' && !g.First(Role::Date)) {
            g.roles[c] = Role::Date;
        } else if (kind == 'a' && (!amount || !g.columns[*amount].negative)) {
            amount = c;
        } else if (kind == 't' && !g.First(Role::Payee)) {
            g.roles[c] = Role::Payee;
        }
    }
    // The amount column gets the role only when no column already has Amount or Out.
    if (amount && !g.First(Role::Amount) && !g.First(Role::Out)) {
        g.roles[*amount] = Role::Amount;
    }
}

void ChooseAmount(Guess& g) {
    CsvProfile& p = g.profile;
    const auto amount = g.First(Role::Amount);
    const auto out = g.First(Role::Out);
    const auto in = g.First(Role::In);
    // Separate money out and money in columns win unless there is an Amount column with negative
    // values, which carries its own sign.
    if (out && in && (!amount || !g.columns[*amount].negative)) {
        p.amountKind = CsvAmountKind::OutIn;
        p.outColumn = *out;
        p.inColumn = *in;
        return;
    }
    // Without an Amount column, column 0 is taken as the amount column.
    p.amountColumn = amount.value_or(0);
    auto direction = g.First(Role::Direction);
    // A header's Direction column wins; else the first column without a role whose filled cells
    // are all direction words.
    for (std::size_t c = 0; c < g.columns.size() && !direction; ++c) {
        if (g.roles[c] == Role::None && AllDirections(g.columns[c])) {
            direction = c;
        }
    }
    // A direction is used only beside an amount column whose values carry no sign.
    if (!amount || !direction || g.columns[*amount].negative) {
        return;
    }
    p.amountKind = CsvAmountKind::WithDirection;
    p.directionColumn = *direction;
    // `distinct` holds at most six values, so the out and in values come from those ColumnsOf
    // kept.
    for (const std::string& value : g.columns[*direction].distinct) {
        if (const auto isOut = DirectionOf(value)) {
            (*isOut ? p.outValues : p.inValues).push_back(value);
        }
    }
    // A direction column of no known values says nothing.
    if (p.outValues.empty() && p.inValues.empty()) {
        p.amountKind = CsvAmountKind::Signed;
        p.directionColumn = 0;
    }
}

// The decimal mark the amounts show: the mark that reads amounts the
// other cannot.
char DecimalMarkOf(const Guess& g) {
    // Only cells that read with one mark and not the other count: "12.50" votes for the point,
    // "1.234,56" for the comma, and "1.000", which reads either way, for neither. A tie, or no
    // amount cell at all, gives '.'.
    int point = 0;
    int comma = 0;
    for (std::size_t c = 0; c < g.columns.size(); ++c) {
        const Role r = g.roles[c];
        if (r != Role::Amount && r != Role::Out && r != Role::In && r != Role::Balance) {
            continue;
        }
        for (const std::string_view cell : g.columns[c].cells) {
            const bool byPoint = ParseCsvAmount(cell, '.').fault == CsvAmountFault::None;
            const bool byComma = ParseCsvAmount(cell, ',').fault == CsvAmountFault::None;
            point += byPoint && !byComma ? 1 : 0;
            comma += byComma && !byPoint ? 1 : 0;
        }
    }
    return comma > point ? ',' : '.';
}

void ChooseDateOrder(Guess& g) {
    bool dayFirst = false;
    bool monthFirst = false;
    bool dots = true;
    // dateColumn is 0 when no column has the Date role, and there may be no columns at all.
    if (g.profile.dateColumn < g.columns.size()) {
        for (const std::string_view cell : g.columns[g.profile.dateColumn].cells) {
            // Dates of numbers between dots are written day first wherever
            // they are written so.
            dots = dots && (cell.empty() || (cell.find('.') != std::string_view::npos &&
                                             cell.find_first_of("/-") == std::string_view::npos));
            // kAnyYear makes the result independent of today's date. Examples: "13/04/2019" reads
            // only day first; "03/04/2019" and "2019-04-03" read under both orders and vote for
            // neither.
            const bool dmy = ParseCsvDate(cell, CsvDateOrder::Dmy, kAnyYear).has_value();
            const bool mdy = ParseCsvDate(cell, CsvDateOrder::Mdy, kAnyYear).has_value();
            dayFirst = dayFirst || (dmy && !mdy);
            monthFirst = monthFirst || (mdy && !dmy);
        }
    }
    // `dots` is still true when the column has no filled cell.
    dayFirst = dayFirst || dots;
    // Ymd is never chosen here, since year-first dates read under either order.
    g.profile.dateOrder = monthFirst && !dayFirst ? CsvDateOrder::Mdy : CsvDateOrder::Dmy;
    // Set when the cells showed both orders or neither, dates between dots counting as day first.
    g.profile.dateOrderGuessed = dayFirst == monthFirst;
}

}  // namespace
}  // namespace qifimport

namespace qifimport {
namespace {

bool HasPendingWord(std::string_view cell) {
    const std::string folded = ComparableText(cell);
    return std::any_of(kPendingWords.begin(), kPendingWords.end(),
                       [&](std::string_view w) { return folded.find(w) != std::string::npos; });
}

// Cells that say a row is pending (in the date column, or a status column
// of a few values), and payees or memos that open with a balance's name.
void GuessSkipRules(Guess& g) {
    CsvProfile& p = g.profile;
    for (std::size_t c = 0; c < g.columns.size(); ++c) {
        const Role r = g.roles[c];
        const bool status = r == Role::None || r == Role::Ignore;
        // The date column counts as a status column when it has few values, as when it shows a
        // pending word instead of a date.
        if ((c == p.dateColumn || status) && g.columns[c].distinct.size() <= kMostStatusValues) {
            for (const std::string& value : g.columns[c].distinct) {
                if (HasPendingWord(value)) {
                    // The rule matches the whole trimmed value as the cells write it.
                    p.skipRules.push_back({c, value, CsvSkipReason::Pending, CsvMatch::Whole});
                }
            }
        }
        if (r != Role::Payee && r != Role::Memo) {
            continue;
        }
        // Each balance word makes at most one rule per column, however many cells start with it.
        for (const std::string_view word : kBalanceWords) {
            const bool found = std::any_of(
                g.columns[c].cells.begin(), g.columns[c].cells.end(),
                [&](std::string_view cell) { return ComparableText(cell).starts_with(word); });
            if (found) {
                p.skipRules.push_back(
                    {c, std::string(word), CsvSkipReason::Balance, CsvMatch::Prefix});
            }
        }
    }
}

// Rows with text but neither a date nor an amount continue the row before.
bool HasContinuations(const Guess& g) {
    const CsvProfile& p = g.profile;
    // Reads the date and amount columns from the profile, so it must run after ChooseAmount;
    // without a Date role it checks column 0.
    const std::size_t end = g.layout.rows.size() - g.layout.skipBottom;
    for (std::size_t i = g.layout.firstDataRow; i < end; ++i) {
        const CsvRow& row = g.layout.rows[i];
        const auto empty = [&row](std::size_t c) {
            return c >= row.fields.size() || TrimBlanks(row.fields[c]).empty();
        };
        const bool noAmount = p.amountKind == CsvAmountKind::OutIn
                                  ? empty(p.outColumn) && empty(p.inColumn)
                                  : empty(p.amountColumn);
        if (empty(p.dateColumn) && noAmount && HoldsText(row)) {
            return true;
        }
    }
    return false;
}

}  // namespace

CsvProfile GuessProfile(const CsvLayout& layout) {
    Guess g{layout, ColumnsOf(layout), {}, {}};
    CsvProfile& p = g.profile;
    p.fingerprint = layout.fingerprint;
    p.encoding = layout.encoding;
    p.delimiter = layout.delimiter;
    p.skipTop = layout.skipTop;
    p.skipBottom = layout.skipBottom;
    p.hasHeader = layout.headerRow.has_value();
    g.roles.assign(g.columns.size(), Role::None);
    if (layout.headerRow) {
        const std::vector<std::string>& header = layout.rows[*layout.headerRow].fields;
        g.roles = RolesByHeader(header);
        // With a header, dataColumns is the header's field count; the resize keeps `roles` aligned
        // with `columns` in any case.
        g.roles.resize(g.columns.size(), Role::None);
    }
    // Header roles are dropped entirely when they name no date or neither an amount nor a money
    // out column; then the kinds of the values decide.
    if (!g.First(Role::Date) || (!g.First(Role::Amount) && !g.First(Role::Out))) {
        g.roles.assign(g.columns.size(), Role::None);
        RolesByKind(g);
    }
    // Set before ChooseDateOrder and GuessSkipRules, which read it.
    p.dateColumn = g.First(Role::Date).value_or(0);
    ChooseAmount(g);
    p.decimalMark = DecimalMarkOf(g);
    ChooseDateOrder(g);
    p.payeeColumn = g.First(Role::Payee);
    p.idColumn = g.First(Role::Id);
    p.balanceColumn = g.First(Role::Balance);
    for (std::size_t c = 0; c < g.roles.size(); ++c) {
        // A memo column that holds only direction words is left out; at most kMostGuessedColumns
        // are kept, the leftmost first.
        if (g.roles[c] == Role::Memo && !AllDirections(g.columns[c]) &&
            p.memoColumns.size() < kMostGuessedColumns) {
            p.memoColumns.push_back(c);
        }
    }
    GuessSkipRules(g);
    // Rules were made column by column, so the truncation keeps those of the leftmost columns.
    if (p.skipRules.size() > kMostGuessedColumns) {
        p.skipRules.resize(kMostGuessedColumns);
    }
    // Runs last, since it reads the date and amount columns chosen above.
    p.mergeContinuation = HasContinuations(g);
    return p;
}

}  // namespace qifimport
