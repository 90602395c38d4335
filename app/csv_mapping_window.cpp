// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/csv_mapping_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "csv/csv_reader.h"

namespace qifimport {

namespace {

// The size is passed, so the view need not end in a null byte and no bytes are cut off.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The choices of the encoding box, in its order.
constexpr CsvEncoding kEncodings[] = {
    CsvEncoding::Utf8,        CsvEncoding::Utf8Bom,     CsvEncoding::Utf16Le,
    CsvEncoding::Utf16Be,     CsvEncoding::Windows1252, CsvEncoding::Windows1250,
    CsvEncoding::Windows1257, CsvEncoding::Iso8859_15,
};
// A box index is an index into this array: the label is shown and the character goes into the
// profile. The date order and skip reason arrays below work the same way.
constexpr std::pair<char, const char*> kDelimiters[] = {
    {';', "semicolon ;"}, {',', "comma ,"}, {'\t', "tab"}, {'|', "bar |"}};
constexpr std::pair<CsvDateOrder, const char*> kDateOrders[] = {
    {CsvDateOrder::Dmy, "day/month/year"},
    {CsvDateOrder::Mdy, "month/day/year"},
    {CsvDateOrder::Ymd, "year/month/day"}};
constexpr std::pair<CsvSkipReason, const char*> kSkipReasons[] = {
    {CsvSkipReason::Pending, "not booked yet"},
    {CsvSkipReason::Balance, "a balance"},
    {CsvSkipReason::Other, "no transaction"}};
// The data rows shown below the roles.
constexpr int kShownRows = 12;

// Gives the position of the first pair whose first member equals value, and falls back to 0 when
// none does. Example: a profile delimiter of ':' selects the semicolon entry.
template <typename Items>
int IndexOf(const Items& items, decltype(std::begin(items)->first) value) {
    int i = 0;
    for (const auto& item : items) {
        if (item.first == value) {
            return i;
        }
        ++i;
    }
    return 0;
}

// Splits at commas, trims each part and drops empty ones. Example: " D , ,C" gives D and C.
std::vector<std::string> Values(const QString& text) {
    std::vector<std::string> values;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::string value(TrimBlanks(part.toStdString()));
        if (!value.empty()) {
            values.push_back(value);
        }
    }
    return values;
}

// Joins with ", " for display, so Values reads the result back into the same list as long as no
// value holds a comma.
QString Joined(const std::vector<std::string>& values) {
    QStringList parts;
    for (const auto& value : values) {
        parts << Q(value);
    }
    return parts.join(QStringLiteral(", "));
}

// The label's & mnemonic moves the focus to control.
QLabel* Buddy(const char* text, QWidget* control, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setBuddy(control);
    return label;
}

// What a reading with the profile gives, in a line for the window.
QString PreviewText(const CsvRead& read) {
    // A failed reading shows only the words for its fault.
    if (read.status != CsvRead::Status::Read) {
        return Q(CsvFaultWords(read));
    }
    const Statement& s = read.statement;
    std::string text = std::to_string(s.transactions.size()) +
                       (s.transactions.size() == 1 ? " transaction" : " transactions");
    // The dates are cut as four, two and two digits (year, month, day) and shown with hyphens
    // between them. The end date is cut the same way.
    if (!s.startDate.empty()) {
        text += " from " + s.startDate.substr(0, 4) + "-" + s.startDate.substr(4, 2) + "-" +
                s.startDate.substr(6, 2) + " to " + s.endDate.substr(0, 4) + "-" +
                s.endDate.substr(4, 2) + "-" + s.endDate.substr(6, 2);
    }
    // The skipped part is added only when CsvSkippedWords has something to say.
    if (const std::string skipped = CsvSkippedWords(read.skipped); !skipped.empty()) {
        text += "; left out: " + skipped;
    }
    return Q(text + ".");
}

}  // namespace

// bytes are moved into bytes_ and read again on every change. base_ keeps the start profile's
// fields that no control shows, such as the skip rules. The controls are made, laid out and then
// filled while filling_ is set, so filling them triggers no reading over half-set controls.
CsvMappingWindow::CsvMappingWindow(QWidget* owner, const QString& path, std::string bytes,
                                   const CsvProfile& start, const std::string& noteText)
    : QDialog(owner), bytes_(std::move(bytes)), base_(start) {
    setObjectName(QStringLiteral("CsvMappingWindow"));
    setWindowTitle(QStringLiteral("Read a CSV File"));
    MakeFileControls();
    MakeReadingControls();
    LayOut();
    // %1 is the path. %2 is the note followed by a space, or nothing when the note is empty.
    note->setText(QStringLiteral("No saved profile reads %1. %2Say which column holds what, and "
                                 "name the profile: it reads this bank's files from now on.")
                      .arg(path, noteText.empty() ? QString() : Q(noteText) + QLatin1Char(' ')));
    filling_ = true;
    encoding->setCurrentIndex(
        static_cast<int>(std::find(std::begin(kEncodings), std::end(kEncodings), start.encoding) -
                         std::begin(kEncodings)));
    delimiter->setCurrentIndex(IndexOf(kDelimiters, start.delimiter));
    skipTop->setValue(static_cast<int>(start.skipTop));
    hasHeader->setChecked(start.hasHeader);
    dateOrder->setCurrentIndex(IndexOf(kDateOrders, start.dateOrder));
    // A comma selects the second entry; any other mark selects the point.
    decimalMark->setCurrentIndex(start.decimalMark == ',' ? 1 : 0);
    flipSign->setChecked(start.flipSign);
    outValues->setText(Joined(start.outValues));
    inValues->setText(Joined(start.inValues));
    name->setText(Q(start.name));
    // filling_ must be cleared first, because Relayout returns at once while it is set. Relayout
    // then reads the file once with every control set.
    filling_ = false;
    Relayout();
    columns->setFocus();
}

void CsvMappingWindow::MakeFileControls() {
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    lines = new QPlainTextEdit(this);
    lines->setObjectName(QStringLiteral("lines"));
    lines->setReadOnly(true);
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Eight lines of text, plus room for the horizontal scroll bar, since long lines are not
    // wrapped.
    lines->setFixedHeight(lines->fontMetrics().lineSpacing() * 8 + 12 +
                          lines->horizontalScrollBar()->sizeHint().height());
    encoding = new QComboBox(this);
    encoding->setObjectName(QStringLiteral("encoding"));
    for (const CsvEncoding e : kEncodings) {
        encoding->addItem(Q(EncodingName(e)));
    }
    delimiter = new QComboBox(this);
    delimiter->setObjectName(QStringLiteral("delimiter"));
    for (const auto& [c, label] : kDelimiters) {
        delimiter->addItem(QString::fromLatin1(label));
    }
    skipTop = new QSpinBox(this);
    skipTop->setObjectName(QStringLiteral("skipTop"));
    skipTop->setRange(0, 99);
    hasHeader = new QCheckBox(QStringLiteral("The first row &names the columns"), this);
    hasHeader->setObjectName(QStringLiteral("hasHeader"));
    // These four controls change how the bytes split into rows and columns, so they rebuild the
    // table through Relayout. The reading controls only call Reread.
    for (QComboBox* box : {encoding, delimiter}) {
        connect(box, &QComboBox::currentIndexChanged, this, &CsvMappingWindow::Relayout);
    }
    connect(skipTop, &QSpinBox::valueChanged, this, &CsvMappingWindow::Relayout);
    connect(hasHeader, &QCheckBox::toggled, this, &CsvMappingWindow::Relayout);
    columns = new QTableWidget(this);
    columns->setObjectName(QStringLiteral("columns"));
    // The cells only show the data. Each column's role is chosen in the combo box put in row 0.
    columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    columns->verticalHeader()->setVisible(false);
}

void CsvMappingWindow::MakeReadingControls() {
    dateOrder = new QComboBox(this);
    dateOrder->setObjectName(QStringLiteral("dateOrder"));
    for (const auto& [order, label] : kDateOrders) {
        dateOrder->addItem(QString::fromLatin1(label));
    }
    decimalMark = new QComboBox(this);
    decimalMark->setObjectName(QStringLiteral("decimalMark"));
    decimalMark->addItems({QStringLiteral("point (1,234.56)"), QStringLiteral("comma (1.234,56)")});
    flipSign =
        new QCheckBox(QStringLiteral("Amounts are &owed: purchases positive (a card)"), this);
    flipSign->setObjectName(QStringLiteral("flipSign"));
    outValues = new QLineEdit(this);
    outValues->setObjectName(QStringLiteral("outValues"));
    inValues = new QLineEdit(this);
    inValues->setObjectName(QStringLiteral("inValues"));
    skipColumn = new QComboBox(this);
    skipColumn->setObjectName(QStringLiteral("skipColumn"));
    skipText = new QLineEdit(this);
    skipText->setObjectName(QStringLiteral("skipText"));
    skipReason = new QComboBox(this);
    skipReason->setObjectName(QStringLiteral("skipReason"));
    for (const auto& [reason, label] : kSkipReasons) {
        skipReason->addItem(QString::fromLatin1(label));
    }
    addSkip = new QPushButton(QStringLiteral("&Add"), this);
    clearSkips = new QPushButton(QStringLiteral("C&lear"), this);
    skipRules = new QLabel(this);
    skipRules->setObjectName(QStringLiteral("skipRules"));
    skipRules->setWordWrap(true);
    skipRules->setTextFormat(Qt::PlainText);
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("name"));
    preview = new QLabel(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setWordWrap(true);
    preview->setTextFormat(Qt::PlainText);
    for (QComboBox* box : {dateOrder, decimalMark}) {
        connect(box, &QComboBox::currentIndexChanged, this, &CsvMappingWindow::Reread);
    }
    connect(flipSign, &QCheckBox::toggled, this, &CsvMappingWindow::Reread);
    for (QLineEdit* edit : {outValues, inValues, name}) {
        connect(edit, &QLineEdit::textChanged, this, &CsvMappingWindow::Reread);
    }
    connect(addSkip, &QPushButton::clicked, this, &CsvMappingWindow::AddSkipRule);
    // The skip rules live only in base_, which FromControls copies, so clearing them there removes
    // them from the next reading.
    connect(clearSkips, &QPushButton::clicked, this, [this] {
        base_.skipRules.clear();
        ShowSkipRules();
        Reread();
    });
}

void CsvMappingWindow::LayOut() {
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Buddy("&Encoding:", encoding, this));
    fileRow->addWidget(encoding);
    fileRow->addWidget(Buddy("&Delimiter:", delimiter, this));
    fileRow->addWidget(delimiter);
    fileRow->addWidget(Buddy("Lines to &skip:", skipTop, this));
    fileRow->addWidget(skipTop);
    fileRow->addWidget(hasHeader);
    fileRow->addStretch();
    auto* readRow = new QHBoxLayout;
    readRow->addWidget(Buddy("Da&tes:", dateOrder, this));
    readRow->addWidget(dateOrder);
    readRow->addWidget(Buddy("Decimal &mark:", decimalMark, this));
    readRow->addWidget(decimalMark);
    readRow->addWidget(flipSign);
    readRow->addStretch();
    auto* directionRow = new QHBoxLayout;
    directionRow->addWidget(Buddy("Direction values for money o&ut:", outValues, this));
    directionRow->addWidget(outValues);
    directionRow->addWidget(Buddy("for money &in:", inValues, this));
    directionRow->addWidget(inValues);
    auto* skipRow = new QHBoxLayout;
    skipRow->addWidget(Buddy("Leave out rows &whose", skipColumn, this));
    skipRow->addWidget(skipColumn);
    skipRow->addWidget(Buddy("is", skipText, this));
    skipRow->addWidget(skipText, 1);
    skipRow->addWidget(Buddy("as", skipReason, this));
    skipRow->addWidget(skipReason);
    skipRow->addWidget(addSkip);
    skipRow->addWidget(clearSkips);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Buddy("&Profile name:", name, this));
    nameRow->addWidget(name, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("&Continue"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(fileRow);
    layout->addWidget(lines);
    layout->addWidget(Buddy("The c&olumns, with what each holds:", columns, this));
    layout->addWidget(columns, 1);
    for (QLayout* row : {readRow, directionRow, skipRow}) {
        layout->addLayout(row);
    }
    layout->addWidget(skipRules);
    layout->addLayout(nameRow);
    layout->addWidget(preview);
    layout->addWidget(buttons);
    // Room for the roles and a dozen rows, within the screen.
    columns->setMinimumHeight(columns->fontMetrics().lineSpacing() * 12);
    // The size is counted in widths of 'M': at least 80 by 56, or the layout's size hint if that
    // is larger, then cut down to the screen's free area.
    const int em = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    QSize size(std::max(em * 80, sizeHint().width()), std::max(em * 56, sizeHint().height()));
    if (const QScreen* screen = this->screen()) {
        size = size.boundedTo(screen->availableSize());
    }
    resize(size);
}

void CsvMappingWindow::Relayout() {
    if (filling_) {
        return;
    }
    // This is the column count before the rebuild. It is 0 only while the table has not been
    // filled yet, or when the last layout had no columns.
    const std::size_t shownColumns = static_cast<std::size_t>(std::max(0, columns->columnCount()));
    // The roles are read now, because ShowColumns clears the table and its role boxes.
    const std::vector<CsvRole> before = RolesShown();
    // Indexing the arrays with the boxes' indices relies on each box being filled in its array's
    // order.
    layout_ = LayoutWith(bytes_, kEncodings[encoding->currentIndex()],
                         kDelimiters[delimiter->currentIndex()].first,
                         static_cast<std::size_t>(skipTop->value()), hasHeader->isChecked());
    ShowLines();
    // n is the number of data columns in the new layout. Example: toggling the header with five
    // columns before and after keeps the user's roles, while a delimiter change that turns five
    // columns into one starts from a new guess.
    const std::size_t n = layout_.dataColumns;
    // Roles stay while the columns do; new columns start from a guess.
    const std::vector<CsvRole> roles = shownColumns == 0   ? RolesOf(base_, n)
                                       : shownColumns == n ? before
                                                           : RolesOf(GuessProfile(layout_), n);
    // Keeps Reread quiet while the table is rebuilt; it runs once at the end.
    filling_ = true;
    ShowColumns(roles);
    columns->resizeColumnsToContents();
    filling_ = false;
    // This must come after ShowColumns, because the rule texts take their column names from
    // skipColumn, which ShowColumns has just refilled.
    ShowSkipRules();
    Reread();
}

void CsvMappingWindow::ShowLines() {
    QString raw;
    for (std::size_t i = 0; i < layout_.rawLines.size(); ++i) {
        // The line right after the skipped lines is the header when the box is checked. It is
        // marked with "> ", and the other lines are indented two spaces so they line up with it.
        const bool header = hasHeader->isChecked() && i == layout_.skipTop;
        raw += (header ? QStringLiteral("> ") : QStringLiteral("  ")) + Q(layout_.rawLines[i]) +
               QLatin1Char('\n');
    }
    lines->setPlainText(raw);
    // The header (or the first data row) in sight, with a line above it.
    QTextCursor at(lines->document()->findBlockByNumber(
        static_cast<int>(std::min<std::size_t>(layout_.skipTop + 6, layout_.rawLines.size()))));
    // Example: with three lines skipped the cursor goes to block 9, clamped to the line count.
    // Scrolling it into the eight visible lines shows the header at block 3 with block 2 above it.
    lines->setTextCursor(at);
    lines->ensureCursorVisible();
}

void CsvMappingWindow::ShowColumns(const std::vector<CsvRole>& roles) {
    const std::size_t n = roles.size();
    columns->clear();
    columns->setColumnCount(static_cast<int>(n));
    // The min gives 0 data rows when firstDataRow lies past the end of rows.
    const std::size_t dataRows =
        layout_.rows.size() - std::min(layout_.rows.size(), layout_.firstDataRow);
    // Row 0 holds the role boxes and at most twelve data rows follow. Example: 40 data rows give
    // 13 table rows, and 5 give 6.
    columns->setRowCount(1 + static_cast<int>(std::min<std::size_t>(dataRows, kShownRows)));
    skipColumn->clear();
    for (std::size_t c = 0; c < n; ++c) {
        const auto& headerRow = layout_.headerRow;
        // The title is the trimmed header field. If there is no header row, or the header row is
        // shorter than this column, it is "Column" and the column's number counted from 1.
        const std::string title = headerRow && c < layout_.rows[*headerRow].fields.size()
                                      ? std::string(TrimBlanks(layout_.rows[*headerRow].fields[c]))
                                      : "Column " + std::to_string(c + 1);
        columns->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(Q(title)));
        // skipColumn gets the same titles in the same order, so its index is the column index a
        // skip rule stores.
        skipColumn->addItem(Q(title));
        auto* role = new QComboBox(columns);
        for (const CsvRole r : kCsvRoles) {
            role->addItem(Q(CsvRoleName(r)));
        }
        // The box index is the role's position in kCsvRoles, which is the order the box was filled
        // in.
        role->setCurrentIndex(
            static_cast<int>(std::find(std::begin(kCsvRoles), std::end(kCsvRoles), roles[c]) -
                             std::begin(kCsvRoles)));
        // Connected only after the index is set, so setting the starting role triggers no Reread.
        connect(role, &QComboBox::currentIndexChanged, this, &CsvMappingWindow::Reread);
        columns->setCellWidget(0, static_cast<int>(c), role);
        for (int r = 1; r < columns->rowCount(); ++r) {
            // Table row r shows data row r-1, counted from firstDataRow.
            const CsvRow& row =
                layout_.rows[layout_.firstDataRow + static_cast<std::size_t>(r - 1)];
            columns->setItem(
                r, static_cast<int>(c),
                new QTableWidgetItem(c < row.fields.size() ? Q(row.fields[c]) : QString()));
        }
    }
}

// Reads the role box in row 0 of each column. A missing box counts as index 0, and the clamp turns
// -1 or any index out of range into a valid role.
std::vector<CsvRole> CsvMappingWindow::RolesShown() const {
    std::vector<CsvRole> roles;
    for (int c = 0; c < columns->columnCount(); ++c) {
        const auto* role = qobject_cast<QComboBox*>(columns->cellWidget(0, c));
        const int i = role != nullptr ? role->currentIndex() : 0;
        roles.push_back(kCsvRoles[std::clamp(i, 0, static_cast<int>(std::size(kCsvRoles)) - 1)]);
    }
    return roles;
}

CsvProfile CsvMappingWindow::FromControls() const {
    // Starting from base_ carries over the fields that have no control, such as the skip rules.
    CsvProfile p = base_;
    p.encoding = kEncodings[encoding->currentIndex()];
    p.delimiter = kDelimiters[delimiter->currentIndex()].first;
    p.skipTop = static_cast<std::size_t>(skipTop->value());
    p.hasHeader = hasHeader->isChecked();
    // skipBottom and fingerprint come from the last layout, not from any control.
    p.skipBottom = layout_.skipBottom;
    p.fingerprint = layout_.fingerprint;
    p.dateOrder = kDateOrders[dateOrder->currentIndex()].first;
    // The user has seen the dates and chosen their order.
    p.dateOrderGuessed = false;
    p.decimalMark = decimalMark->currentIndex() == 1 ? ',' : '.';
    p.flipSign = flipSign->isChecked();
    p.outValues = Values(outValues->text());
    p.inValues = Values(inValues->text());
    // The name is trimmed, so a name of blanks counts as empty and keeps Continue disabled.
    p.name = std::string(TrimBlanks(name->text().toStdString()));
    return p;
}

void CsvMappingWindow::Reread() {
    if (filling_) {
        return;
    }
    // Cleared first, so any early return below leaves profile() at nullopt.
    profile_.reset();
    const CsvRolesProfile made = ProfileWithRoles(FromControls(), RolesShown());
    // A role problem disables Continue and shows its words instead of a preview.
    if (made.problem != CsvRolesProblem::None) {
        preview->setText(Q(CsvRolesProblemWords(made.problem)));
        ok->setEnabled(false);
        return;
    }
    // The whole file is read with the candidate profile. Only a reading that succeeds keeps the
    // profile.
    const CsvRead read = ReadCsv(bytes_, made.profile);
    preview->setText(PreviewText(read));
    if (read.status == CsvRead::Status::Read) {
        profile_ = made.profile;
    }
    // Continue needs both a profile that reads the file and a name.
    ok->setEnabled(profile_.has_value() && !profile_->name.empty());
    if (profile_ && profile_->name.empty()) {
        preview->setText(preview->text() + QStringLiteral(" Name the profile to go on."));
    }
}

// Adds a rule that leaves out rows whose chosen column holds exactly the trimmed text. Empty text,
// or no column to choose, adds nothing.
void CsvMappingWindow::AddSkipRule() {
    const std::string text(TrimBlanks(skipText->text().toStdString()));
    if (text.empty() || skipColumn->currentIndex() < 0) {
        return;
    }
    // Stored in base_, so the rule outlives Relayout, and FromControls copies it into every
    // candidate profile.
    base_.skipRules.push_back({static_cast<std::size_t>(skipColumn->currentIndex()), text,
                               kSkipReasons[skipReason->currentIndex()].first, CsvMatch::Whole});
    skipText->clear();
    ShowSkipRules();
    Reread();
}

void CsvMappingWindow::ShowSkipRules() {
    QStringList rules;
    for (const CsvSkipRule& rule : base_.skipRules) {
        // A rule whose column is past the current columns is named by its number counted from 1.
        // Example: a rule on index 4 after a change to three columns reads "column 5".
        const QString column = static_cast<int>(rule.column) < skipColumn->count()
                                   ? skipColumn->itemText(static_cast<int>(rule.column))
                                   : QStringLiteral("column %1").arg(rule.column + 1);
        rules << QStringLiteral("%1 is '%2' (%3)")
                     .arg(column, Q(rule.text),
                          QString::fromLatin1(
                              kSkipReasons[IndexOf(kSkipReasons, rule.reason)].second));
    }
    skipRules->setText(rules.isEmpty() ? QStringLiteral("No rows are left out by their text.")
                                       : QStringLiteral("Left out: rows whose ") +
                                             rules.join(QStringLiteral("; ")) + QLatin1Char('.'));
    // Clear is enabled only while there are rules to clear.
    clearSkips->setEnabled(!rules.isEmpty());
}

std::optional<CsvProfile> CsvMappingWindow::profile() const {
    // This is the value the last Reread left: set only by a reading that succeeded, reset by every
    // other one.
    return profile_;
}

std::optional<CsvProfile> WindowCsvMapping::Map(QWidget* owner, const QString& path,
                                                const std::string& bytes, const CsvProfile& start,
                                                const std::string& note) {
    CsvMappingWindow window(owner, path, bytes, start, note);
    // Cancel or closing gives nullopt. Continue is enabled only while a named profile reads the
    // file, so accepting through it returns that profile.
    if (window.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return window.profile();
}

}  // namespace qifimport
