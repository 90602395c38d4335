// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform/chm_help.h"

#include <chm_lib.h>

#include <QFile>
#include <QVBoxLayout>

namespace qifimport {

ChmFile::ChmFile(const QString& path) : handle_(chm_open(QFile::encodeName(path).constData())) {}

ChmFile::~ChmFile() {
    if (handle_ != nullptr) {
        chm_close(handle_);
    }
}

bool ChmFile::Has(const QString& objectPath) const {
    chmUnitInfo info{};
    return handle_ != nullptr && chm_resolve_object(handle_, objectPath.toUtf8().constData(),
                                                    &info) == CHM_RESOLVE_SUCCESS;
}

QByteArray ChmFile::Read(const QString& objectPath) const {
    chmUnitInfo info{};
    if (handle_ == nullptr || chm_resolve_object(handle_, objectPath.toUtf8().constData(), &info) !=
                                  CHM_RESOLVE_SUCCESS) {
        return {};
    }
    // Topics are small; anything claiming more than 64 MB is not a topic.
    if (info.length > 64ULL * 1024U * 1024U) {
        return {};
    }
    QByteArray bytes(static_cast<qsizetype>(info.length), '\0');
    const LONGINT64 got =
        chm_retrieve_object(handle_, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                            static_cast<LONGINT64>(info.length));
    if (got <= 0) {
        return {};
    }
    bytes.resize(static_cast<qsizetype>(got));
    return bytes;
}

ChmBrowser::ChmBrowser(std::shared_ptr<ChmFile> file, QWidget* parent)
    : QTextBrowser(parent), file_(std::move(file)) {
    // QTextBrowser would hand every link of a scheme other than file to the
    // desktop and open file links itself. A help file is no place for either
    // (a javascript: or file: link runs or shows whatever it names), so only
    // links to topics of this file are followed; every other link does
    // nothing.
    setOpenLinks(false);
    document()->setDocumentMargin(12);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (IsTopicOfFile(url)) {
            setSource(url);
        }
    });
}

bool ChmBrowser::IsTopicOfFile(const QUrl& url) const {
    return url.scheme() == QStringLiteral("chm") && file_->Has(url.path());
}

QUrl ChmBrowser::TopicUrl(const QString& topic) {
    QUrl url;
    url.setScheme(QStringLiteral("chm"));
    url.setPath(topic.startsWith(QLatin1Char('/')) ? topic : QLatin1Char('/') + topic);
    return url;
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
    // Pictures and style sheets come from the help file only. An empty value
    // rather than none: for none the document would read a local path itself
    // (an image of /dev/zero never ends).
    if (name.scheme() != QStringLiteral("chm")) {
        return QByteArray();
    }
    const QByteArray bytes = file_->Read(name.path());
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
        // Topics and style sheets are read as UTF-8, which their ASCII is too.
        return QString::fromUtf8(bytes);
    }
    return bytes;
}

ChmHelpWindow::ChmHelpWindow(std::shared_ptr<ChmFile> file, QWidget* parent)
    : QWidget(parent, Qt::Window), file_(file), browser_(new ChmBrowser(file, this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(browser_);
    resize(640, 480);
    connect(browser_, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(browser_->documentTitle()); });
}

bool ChmHelpWindow::ShowTopic(const QString& topic) {
    const QUrl url = ChmBrowser::TopicUrl(topic);
    if (!file_->Has(url.path())) {
        return false;
    }
    browser_->setSource(url);
    setWindowTitle(browser_->documentTitle());
    show();
    raise();
    activateWindow();
    return true;
}

}  // namespace qifimport
