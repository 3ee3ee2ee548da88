/*
 * Builds the help window for one compiled help file: a contents tree and a ChmBrowser side by side
 * in a splitter. The constructor opens the file, decodes its title and sitemap through
 * Cp1251::decode, fills the tree and picks the first page. After that the browser owns the ChmFile
 * and answers every resource request from it in loadResource. Clicking a tree item shows its page,
 * and each page change selects the matching item, so the two stay in step. When the file cannot be
 * opened, the window shows a message and its tree stays empty.
 */
#include "helpwindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QSplitter>
#include <QTextDocument>
#include <QTreeWidget>

#include "chmfile.h"
#include "cp1251.h"

namespace {

// Each tree item keeps its page path under this role; headings keep an empty path.
constexpr int kPageRole = Qt::UserRole;

// Searches depth first, with an entry's own page before its children, so a heading passes the
// search on to its children. Example: heading H with child /a.htm, then /b.htm, gives /a.htm.
QString firstPageOf(const QList<ContentsEntry>& entries) {
    for (const ContentsEntry& entry : entries) {
        if (!entry.local.isEmpty()) return entry.local;
        if (QString inner = firstPageOf(entry.children); !inner.isEmpty()) return inner;
    }
    return {};
}

// The text is escaped, so paths and messages cannot inject markup.
QString messagePage(const QString& text) {
    return QStringLiteral("<p style=\"font-size: large\">%1</p>").arg(text.toHtmlEscaped());
}

}  // namespace

ChmBrowser::ChmBrowser(QWidget* parent) : QTextBrowser(parent) {}

ChmBrowser::~ChmBrowser() = default;

void ChmBrowser::setFile(std::unique_ptr<ChmFile> file) { chm = std::move(file); }

// Example: 'x.htm#part' normalises to '/x.htm#part' and gives path '/x.htm' and fragment 'part'.
// The fragment is cut off before setPath, so '#' never ends up inside the path.
QUrl ChmBrowser::pageUrl(const QString& objectPath) {
    QString path = normaliseLocal(objectPath);
    QUrl url;
    url.setScheme(QStringLiteral("chm"));
    if (const qsizetype hash = path.indexOf(u'#'); hash >= 0) {
        url.setFragment(path.mid(hash + 1));
        path.truncate(hash);
    }
    url.setPath(path);
    return url;
}

QVariant ChmBrowser::loadResource(int type, const QUrl& name) {
    // Only the help file itself is a source: a page must not reach into the local disk.
    if (name.scheme() != u"chm" || !chm) return {};
    // The object is read once, before the resource type is known; each case below decides what a
    // missing object means.
    const std::optional<QByteArray> bytes = chm->read(name.path());
    switch (type) {
        case QTextDocument::HtmlResource:
            // A missing page shows a message naming the path, not a blank view.
            if (!bytes)
                return messagePage(QStringLiteral("Сторінку не знайдено: %1").arg(name.path()));
            return Cp1251::decode(*bytes);
        case QTextDocument::StyleSheetResource:
            return bytes ? QVariant(Cp1251::decode(*bytes)) : QVariant();
        case QTextDocument::ImageResource:
            if (bytes) {
                QImage image;
                // Bytes that QImage cannot decode give no image, the same as a missing one.
                if (image.loadFromData(*bytes)) return image;
            }
            return {};
        default:
            return bytes ? QVariant(*bytes) : QVariant();
    }
}

// tree and browser have no parent yet; adding them to the splitter and the splitter to this
// window's layout gives them their owner.
HelpWindow::HelpWindow(const QString& helpFilePath, QWidget* parent)
    : QWidget(parent, Qt::Window),
      path(helpFilePath),
      tree(new QTreeWidget),
      browser(new ChmBrowser) {
    setObjectName(QStringLiteral("HelpWindow"));
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(tree);
    splitter->addWidget(browser);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    resize(900, 640);

    const QString fileName = QFileInfo(path).fileName();
    setWindowTitle(fileName.isEmpty() ? QStringLiteral("Довідка") : fileName);

    std::unique_ptr<ChmFile> file = ChmFile::open(path);
    if (!file) {
        // Tells an existing but unreadable file apart from a missing path or an empty one.
        showMessage(!path.isEmpty() && QFileInfo::exists(path)
                        ? QStringLiteral("Файл довідки не вдалося прочитати: %1").arg(path)
                        : QStringLiteral("Файл довідки не знайдено: %1").arg(path));
        return;
    }

    const ChmSystemInfo& system = file->systemInfo();
    // The decoded /#SYSTEM title replaces the file-name title only when the file has one.
    if (!system.title.isEmpty()) setWindowTitle(Cp1251::decode(system.title));

    QList<ContentsEntry> contents;
    if (const QString hhc = file->contentsPath(); !hhc.isEmpty()) {
        if (const auto bytes = file->read(hhc)) contents = parseSitemap(Cp1251::decode(*bytes));
    }
    // The file's own default topic takes priority over the first page of the contents tree.
    firstPage = system.defaultTopic.isEmpty() ? firstPageOf(contents)
                                              : normaliseLocal(Cp1251::decode(system.defaultTopic));
    // Everything the constructor needs from the file is read before this point; from here on
    // isFileOpen reports true through the browser.
    browser->setFile(std::move(file));

    fillTree(contents, nullptr);
    tree->expandAll();

    const auto openItem = [this](QTreeWidgetItem* item) {
        if (const QString local = item->data(0, kPageRole).toString(); !local.isEmpty())
            showPage(local);
    };
    connect(tree, &QTreeWidget::itemClicked, this, openItem);
    connect(tree, &QTreeWidget::itemActivated, this, openItem);
    // Every source change, including one from a link inside a page, moves the tree selection to
    // the matching item.
    connect(browser, &QTextBrowser::sourceChanged, this, &HelpWindow::selectItemOf);

    showFirstPage();
}

HelpWindow::~HelpWindow() = default;

// The browser receives the file only after a successful open, so its presence marks an open file.
bool HelpWindow::isFileOpen() const { return browser->file() != nullptr; }

void HelpWindow::showPage(const QString& objectPath) {
    if (isFileOpen()) browser->setSource(ChmBrowser::pageUrl(objectPath));
}

void HelpWindow::showFirstPage() {
    // With no file open nothing is done, so the message about the missing or unreadable file stays
    // on screen.
    if (!isFileOpen()) return;
    if (firstPage.isEmpty())
        showMessage(QStringLiteral("Файл довідки не має сторінок: %1").arg(path));
    else
        showPage(firstPage);
}

// Recurses once per level, so the items nest exactly as the entries do.
void HelpWindow::fillTree(const QList<ContentsEntry>& entries, QTreeWidgetItem* parent) {
    for (const ContentsEntry& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, entry.name);
        item->setData(0, kPageRole, entry.local);
        fillTree(entry.children, item);
    }
}

// Selects the first item whose page equals the URL path ignoring case. The fragment plays no part
// in the match, and with no match the selection stays as it was.
void HelpWindow::selectItemOf(const QUrl& url) {
    const QString local = url.path();
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, kPageRole).toString().compare(local, Qt::CaseInsensitive) == 0) {
            tree->setCurrentItem(*it);
            return;
        }
    }
}

void HelpWindow::showMessage(const QString& text) { browser->setHtml(messagePage(text)); }
