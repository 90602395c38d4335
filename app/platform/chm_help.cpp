#include "app/platform/chm_help.h"

#include <chm_lib.h>

#include <QDesktopServices>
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
    if (info.length > 64U * 1024U * 1024U) {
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
    // desktop, ours included; links are followed here instead.
    setOpenLinks(false);
    document()->setDocumentMargin(12);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QStringLiteral("chm")) {
            setSource(url);
        } else {
            QDesktopServices::openUrl(url);
        }
    });
}

QUrl ChmBrowser::TopicUrl(const QString& topic) {
    QUrl url;
    url.setScheme(QStringLiteral("chm"));
    url.setPath(topic.startsWith(QLatin1Char('/')) ? topic : QLatin1Char('/') + topic);
    return url;
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme() != QStringLiteral("chm")) {
        return QTextBrowser::loadResource(type, name);
    }
    const QByteArray bytes = file_->Read(name.path());
    if (bytes.isEmpty()) {
        return {};
    }
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource) {
        // Help topics are written in the system code page of the help
        // compiler; they say so, or are plain ASCII.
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
