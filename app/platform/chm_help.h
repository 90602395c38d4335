// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <memory>

struct chmFile;

namespace qifimport {

/// A compiled help file (.chm) read with chmlib.
class ChmFile {
  public:
    /// Opens the file; isOpen() tells whether that worked.
    explicit ChmFile(const QString& path);
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    /// The bytes of one object ("/folder/topic.htm"); empty when it is not there.
    QByteArray Read(const QString& objectPath) const;
    bool Has(const QString& objectPath) const;

  private:
    chmFile* handle_ = nullptr;
};

/// Shows the topics of one help file. Links are followed only to topics of
/// the same file, and the pictures and style sheets a topic uses are read
/// only from it: nothing outside the file is opened, read or handed on.
class ChmBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    ChmBrowser(std::shared_ptr<ChmFile> file, QWidget* parent);
    /// The object `name` names in the help file; an empty value for any
    /// other name.
    QVariant loadResource(int type, const QUrl& name) override;

    /// The URL of a topic ("/olb_oz_additions/topic.htm") inside the file.
    static QUrl TopicUrl(const QString& topic);

  private:
    // A link to a topic that this help file holds.
    bool IsTopicOfFile(const QUrl& url) const;

    std::shared_ptr<ChmFile> file_;
};

/// The help window: one help file, one topic at a time.
class ChmHelpWindow : public QWidget {
    Q_OBJECT
  public:
    ChmHelpWindow(std::shared_ptr<ChmFile> file, QWidget* parent = nullptr);
    /// Shows the topic; false (and nothing shown) when the file lacks it.
    bool ShowTopic(const QString& topic);
    ChmBrowser* browser() const { return browser_; }

  private:
    std::shared_ptr<ChmFile> file_;
    ChmBrowser* browser_;
};

}  // namespace qifimport
