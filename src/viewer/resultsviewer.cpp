#include "resultsviewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>

#include "fonts.h"
#include "gradientpainter.h"
#include "results.h"
#include "units.h"
#include "viewerdialogs.h"

namespace {
constexpr qreal kReadingPointSize = 10.0;
}  // namespace

// The picture lives in a static library: its resources must be registered by hand.
static void initViewerResources() { Q_INIT_RESOURCE(viewer); }

ResultsViewer::ResultsViewer(QWidget* mainWindow, QWidget* parent)
    : ResultsViewer(mainWindow, ViewerDialogs::current(), parent) {}

ResultsViewer::ResultsViewer(QWidget* mainWindow, std::shared_ptr<ViewerDialogs> dialogs,
                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_mainWindow(mainWindow),
      m_dialogs(std::move(dialogs)) {
    initViewerResources();
    setWindowTitle(QStringLiteral("Відповіді"));
    // The gradient covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    RichTextBox1 = new QPlainTextEdit(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setAccessibleName(QStringLiteral("Відповіді"));
    // Whole class lists are read here: never smaller than the desktop's own text.
    RichTextBox1->setFont(
        designFont(QStringLiteral("MS Sans Serif"),
                   std::max(kReadingPointSize, QApplication::font().pointSizeF())));
    // Plain text keeps a 3 MB results file quick to load, lay out and scroll.
    RichTextBox1->setUndoRedoEnabled(false);

    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setIcon(QIcon(QStringLiteral(":/viewer/printer.png")));
    Command1->setIconSize(QSize(16, 15));
    Command1->setToolTip(QStringLiteral("Роздрукувати результати"));
    // A picture without a caption: the name is what a screen reader says.
    Command1->setAccessibleName(Command1->toolTip());
    Command1->setAutoDefault(true);
    Command1->setAutoFillBackground(true);

    CancelButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(true);
    CancelButton->setDefault(true);
    CancelButton->setAutoFillBackground(true);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    statusLabel = new QLabel(QStringLiteral("Відкритий файл результатів"), StatusBar1);
    StatusBar1->addWidget(statusLabel, 1);

    setTabOrder(RichTextBox1, Command1);
    setTabOrder(Command1, CancelButton);

    connect(Command1, &QPushButton::clicked, this, &ResultsViewer::Command1_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);

    resize(qRound(twipsToPx(6030)), qRound(twipsToPx(6180)));
    RichTextBox1->setFocus();
}

ResultsViewer::~ResultsViewer() { finishClose(); }

bool ResultsViewer::start() {
    const std::optional<QString> path = m_dialogs->askResultsFile(dialogParent(), m_startFolder);
    if (!path) {
        close();
        return false;
    }
    if (!loadResultsFile(*path)) return false;
    statusLabel->setText(QDir::toNativeSeparators(QFileInfo(*path).absoluteFilePath()));
    if (m_mainWindow) {
        m_mainWindow->hide();
    }
    // Without a window manager the maximised state alone leaves the design size.
    QScreen* screen = m_mainWindow ? m_mainWindow->screen() : this->screen();
    if (screen) setGeometry(screen->availableGeometry());
    showMaximized();
    raise();
    activateWindow();
    return true;
}

namespace {
constexpr int kLinesPerBlock = 40;
}  // namespace

// Moves `text` into the empty `document` a piece at a time, from its end,
// giving each piece's memory back as soon as the document holds it: an
// archive of tens of megabytes is then never held twice over. A piece put in
// front of the document joins its first paragraph, so the paragraphs come
// out as from one setPlainText().
static void fillFromTheEnd(QTextDocument& document, QString& text) {
    constexpr qsizetype kPiece = 1 << 20;
    QTextCursor cursor(&document);
    while (!text.isEmpty()) {
        const qsizetype from = std::max<qsizetype>(0, text.size() - kPiece);
        cursor.setPosition(0);
        // The document copies the characters; the piece is only borrowed.
        cursor.insertText(QString::fromRawData(text.constData() + from, text.size() - from));
        text.truncate(from);
        text.squeeze();
    }
}

bool ResultsViewer::loadResultsFile(const QString& path) {
    ReadResult read = readResultsText(path);
    if (!read.ok) {
        m_dialogs->critical(dialogParent(), QStringLiteral("Chemarin"), read.error);
        close();
        return false;
    }
    // The records end their lines with a bare CR. Every 40th line end becomes a
    // paragraph break, the others line breaks inside the paragraph: the text box
    // builds one block per paragraph, and a full results file (114,000 lines)
    // loads about ten times faster with fewer blocks. Copying and toPlainText()
    // give every line end back as LF.
    // Taken over, not copied: an archive of tens of megabytes would otherwise
    // be held twice before the document makes its own copy.
    QString text = std::move(read.text);
    int lineInBlock = 0;
    for (QChar& c : text) {
        if (c != QLatin1Char('\r')) continue;
        c = ++lineInBlock == kLinesPerBlock ? QChar(QLatin1Char('\n'))
                                            : QChar(QChar::LineSeparator);
        if (lineInBlock == kLinesPerBlock) lineInBlock = 0;
    }
    // The last line end stays a paragraph break, as in the text as written.
    if (text.endsWith(QChar(QChar::LineSeparator))) text.back() = QLatin1Char('\n');
    // Filled apart from the box, the document gets no per-line edit signals;
    // the box deletes its previous document, which it owns.
    auto* document = new QTextDocument(RichTextBox1);
    document->setUndoRedoEnabled(false);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    document->setDefaultFont(RichTextBox1->font());
    fillFromTheEnd(*document, text);
    RichTextBox1->setDocument(document);
    return true;
}

void ResultsViewer::Command1_Click() {
    const bool hasSelection = RichTextBox1->textCursor().hasSelection();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrintRange(hasSelection ? QPrinter::Selection : QPrinter::AllPages);
    const bool accepted = m_dialogs->askPrinter(this, printer, hasSelection);
    // Back from the dialog the print button would keep the focus, and Enter
    // would open the dialog again instead of closing the viewer.
    CancelButton->setFocus();
    if (!accepted || !printer.isValid()) return;
    printText(printer, printer.printRange() == QPrinter::Selection);
}

void ResultsViewer::printText(QPrinter& printer, bool selectionOnly) const {
    const QTextCursor cursor = RichTextBox1->textCursor();
    if (selectionOnly && cursor.hasSelection()) {
        QTextDocument fragment;
        fragment.setDefaultFont(RichTextBox1->font());
        QTextCursor(&fragment).insertFragment(cursor.selection());
        fragment.print(&printer);
        return;
    }
    RichTextBox1->print(&printer);
}

QWidget* ResultsViewer::dialogParent() {
    // Before the viewer shows, its dialogs belong over the window the teacher sees.
    if (isVisible() || !m_mainWindow || !m_mainWindow->isVisible()) return this;
    return m_mainWindow;
}

QString ResultsViewer::statusText() const { return statusLabel->text(); }

void ResultsViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void ResultsViewer::Form_Resize() {
    if (isVisible()) raise();

    // Bands follow the outer height; a frameless window's outer size is its own.
    const qreal dpr = devicePixelRatioF();
    const QSize inner = size();
    const QSize outer = frameGeometry().size().expandedTo(inner);
    QImage background((QSizeF(inner.expandedTo(QSize(1, 1))) * dpr).toSize(), QImage::Format_RGB32);
    background.setDevicePixelRatio(dpr);
    paintGradient(background, pxToTwips(outer.width()), pxToTwips(outer.height()));
    m_background = background;

    m_layout = viewerLayout(inner.width(), inner.height());
    RichTextBox1->setGeometry(m_layout.box);
    CancelButton->setGeometry(m_layout.okButton);
    Command1->setGeometry(m_layout.printButton);
    StatusBar1->setGeometry(m_layout.statusBar);
    blendButton(Command1);
    blendButton(CancelButton);
    update();
}

void ResultsViewer::blendButton(QPushButton* button) {
    const QPoint corner = button->pos();
    const QPoint pixel(qRound(corner.x() * m_background.devicePixelRatio()),
                       qRound(corner.y() * m_background.devicePixelRatio()));
    if (!m_background.rect().contains(pixel)) return;
    const QColor colour = m_background.pixelColor(pixel);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Window, colour);
    button->setPalette(palette);
}

void ResultsViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_background);
    if (m_layout.line1.dx() > 0) {
        p.setPen(QColor(128, 128, 128));
        p.drawLine(m_layout.line1);
        p.setPen(Qt::white);
        p.drawLine(m_layout.line2);
    }
}

void ResultsViewer::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    finishClose();
}

void ResultsViewer::keyPressEvent(QKeyEvent* event) {
    // Enter anywhere the focused control does not use it means "OK".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        CancelButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResultsViewer::finishClose() {
    if (m_closed) return;
    m_closed = true;
    if (m_mainWindow) m_mainWindow->show();
    emit closed();
}
