// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "app/services.h"
#include "csv/csv_detect.h"
#include "csv/csv_profile.h"
#include "csv/csv_roles.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace qifimport {

/// The window that maps a CSV file no saved profile reads: the file's first
/// lines with the header marked; its encoding, delimiter, lines to skip and
/// header; the columns with a role above each; the date order, decimal mark,
/// sign and the rows to leave out; and the profile's name. Every change reads
/// the file again at once and says what the reading gives.
class CsvMappingWindow : public QDialog {
    Q_OBJECT
  public:
    CsvMappingWindow(QWidget* owner, const QString& path, std::string bytes,
                     const CsvProfile& start, const std::string& note);

    /// The profile as the window stands; nullopt while it reads nothing.
    std::optional<CsvProfile> profile() const;

    QLabel* note;
    QPlainTextEdit* lines;
    QComboBox* encoding;
    QComboBox* delimiter;
    QSpinBox* skipTop;
    QCheckBox* hasHeader;
    QTableWidget* columns;
    QComboBox* dateOrder;
    QComboBox* decimalMark;
    QCheckBox* flipSign;
    QLineEdit* outValues;
    QLineEdit* inValues;
    QComboBox* skipColumn;
    QLineEdit* skipText;
    QComboBox* skipReason;
    QPushButton* addSkip;
    QPushButton* clearSkips;
    QLabel* skipRules;
    QLineEdit* name;
    QLabel* preview;
    QPushButton* ok;

  private:
    void MakeFileControls();
    void MakeReadingControls();
    void LayOut();
    // Reads the file again with the file controls and fills the table.
    void Relayout();
    // The file's first lines, the header marked and in sight.
    void ShowLines();
    // The columns with a role above each and the first rows below.
    void ShowColumns(const std::vector<CsvRole>& roles);
    // The profile of the controls, checks it against the file and says so.
    void Reread();
    void AddSkipRule();
    void ShowSkipRules();
    CsvProfile FromControls() const;
    std::vector<CsvRole> RolesShown() const;

    std::string bytes_;
    CsvProfile base_;
    CsvLayout layout_;
    std::optional<CsvProfile> profile_;
    bool filling_ = false;
};

/// The mapping in that window.
class WindowCsvMapping final : public CsvMapping {
  public:
    std::optional<CsvProfile> Map(QWidget* owner, const QString& path, const std::string& bytes,
                                  const CsvProfile& start, const std::string& note) override;
};

}  // namespace qifimport
