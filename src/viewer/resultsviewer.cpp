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
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "fonts.h"
#include "gradientpainter.h"
#include "messageboxes.h"
#include "readback.h"
#include "results.h"
#include "titles.h"
#include "units.h"
#include "viewerdialogs.h"

namespace {
constexpr qreal kReadingPointSize = 10.0;
}  // namespace

// The picture lives in a static library: its resources must be registered by hand.
static void initViewerResources() { Q_INIT_RESOURCE(viewer); }

ResultsViewer::ResultsViewer(ViewerDialogs& dialogs, MessageBoxes& messages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_dialogs(dialogs),
      m_messages(messages) {
    initViewerResources();
    setWindowTitle(QStringLiteral("Відповіді"));
    // The gradient covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Text drawn on the gradient (the buttons' captions, the status line) is
    // dark on every theme: the gradient is light whatever the theme.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    setPalette(pal);

    m_textBox = new QPlainTextEdit(this);
    m_textBox->setObjectName(QStringLiteral("RichTextBox1"));
    m_textBox->setReadOnly(true);
    m_textBox->setAccessibleName(QStringLiteral("Відповіді"));
    // Whole class lists are read here: never smaller than the desktop's own text.
    m_textBox->setFont(designFont(QStringLiteral("MS Sans Serif"),
                                  std::max(kReadingPointSize, QApplication::font().pointSizeF())));
    // Plain text keeps a 3 MB results file quick to load, lay out and scroll.
    m_textBox->setUndoRedoEnabled(false);

    m_printButton = new QPushButton(this);
    m_printButton->setObjectName(QStringLiteral("Command1"));
    m_printButton->setIcon(QIcon(QStringLiteral(":/viewer/printer.png")));
    m_printButton->setIconSize(QSize(16, 15));
    m_printButton->setToolTip(QStringLiteral("Роздрукувати результати"));
    // A picture without a caption: the name is what a screen reader says.
    m_printButton->setAccessibleName(m_printButton->toolTip());
    m_printButton->setAutoDefault(true);
    m_printButton->setAutoFillBackground(true);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("CancelButton"));
    m_okButton->setAutoDefault(true);
    m_okButton->setDefault(true);
    m_okButton->setAutoFillBackground(true);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusLabel = new QLabel(QStringLiteral("Відкритий файл результатів"), m_statusBar);
    m_statusBar->addWidget(m_statusLabel, 1);

    setTabOrder(m_textBox, m_printButton);
    setTabOrder(m_printButton, m_okButton);

    connect(m_printButton, &QPushButton::clicked, this, &ResultsViewer::print);
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::close);

    resize(px(6030), px(6180));
    m_textBox->setFocus();
}

ResultsViewer::~ResultsViewer() { finishClose(); }

bool ResultsViewer::start() {
    const std::optional<QString> path = m_dialogs.askResultsFile(dialogParent(), m_startFolder);
    if (!path) {
        close();
        return false;
    }
    if (!loadResultsFile(*path)) return false;
    m_statusLabel->setText(QDir::toNativeSeparators(QFileInfo(*path).absoluteFilePath()));
    // Without a window manager the maximised state alone leaves the design size.
    // It opens where the window it belongs to is.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (screen) setGeometry(screen->availableGeometry());
    showMaximized();
    raise();
    activateWindow();
    emit opened();
    return true;
}

namespace {
constexpr int kLinesPerBlock = 40;
}  // namespace

bool ResultsViewer::loadResultsFile(const QString& path) {
    // Filled apart from the box, the document gets no per-line edit signals.
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    document->setDefaultFont(m_textBox->font());
    QTextCursor cursor(document.get());

    // The text goes into the document a piece at a time as it is read, so
    // the file is never held a second time beside it. The records end their
    // lines with a bare CR. Every 40th line end becomes a paragraph break, the
    // others line breaks inside the paragraph: the text box builds one block
    // per paragraph, and a full results file (114,000 lines) loads about ten
    // times faster with fewer blocks. Copying and toPlainText() give every
    // line end back as LF. The last character waits for the next piece: the
    // text's last line end stays a paragraph break, as in the text as written.
    int lineInBlock = 0;
    QString text;
    QChar last;
    const QString error = readResultsDisplay(path, currentLineKey(), [&](QStringView piece) {
        text.resize(0);
        if (!last.isNull()) text += last;
        text += piece;
        for (QChar& c : text) {
            if (c != QLatin1Char('\r')) continue;
            c = ++lineInBlock == kLinesPerBlock ? QChar(QLatin1Char('\n'))
                                                : QChar(QChar::LineSeparator);
            if (lineInBlock == kLinesPerBlock) lineInBlock = 0;
        }
        last = text.back();
        text.chop(1);
        cursor.insertText(text);
        return true;
    });
    if (!error.isEmpty()) {
        m_messages.show(dialogParent(), QMessageBox::Critical, Titles::program, error,
                        QMessageBox::Ok);
        close();
        return false;
    }
    if (last == QChar(QChar::LineSeparator)) last = QLatin1Char('\n');
    if (!last.isNull()) cursor.insertText(QString(last));
    // The box deletes its previous document, which it owns.
    document->setParent(m_textBox);
    m_textBox->setDocument(document.release());
    return true;
}

void ResultsViewer::print() {
    const bool hasSelection = m_textBox->textCursor().hasSelection();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrintRange(hasSelection ? QPrinter::Selection : QPrinter::AllPages);
    const bool accepted = m_dialogs.askPrinter(this, printer, hasSelection);
    // Back from the dialog the print button would keep the focus, and Enter
    // would open the dialog again instead of closing the viewer.
    takeBackKeyboard(this);
    m_okButton->setFocus();
    if (!accepted || !printer.isValid()) return;
    printText(printer, printer.printRange() == QPrinter::Selection);
}

void ResultsViewer::printText(QPrinter& printer, bool selectionOnly) const {
    // Line by line straight from the box's document: the text box's own
    // printing copies the whole document and lays all of it out again, which
    // an archive of hundreds of megabytes cannot afford.
    const QTextDocument* document = m_textBox->document();
    const QTextCursor cursor = m_textBox->textCursor();
    int from = 0;
    int to = document->characterCount() - 1;
    if (selectionOnly && cursor.hasSelection()) {
        from = cursor.selectionStart();
        to = cursor.selectionEnd();
    }
    QPainter painter;
    if (!painter.begin(&printer)) return;
    const QFont font(m_textBox->font(), &printer);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    qreal y = 0;
    const auto printLine = [&](const QString& text) {
        QTextLayout layout(text, font, &printer);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(page.width());
        layout.endLayout();
        for (int k = 0; k < layout.lineCount(); ++k) {
            const QTextLine line = layout.lineAt(k);
            if (y > 0 && y + line.height() > page.height()) {
                printer.newPage();
                y = 0;
            }
            line.draw(&painter, QPointF(0, y - line.y()));
            y += line.height();
        }
    };
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const QString text = block.text();
        const int start = std::max(0, from - block.position());
        const int end = std::min<int>(int(text.size()), to - block.position());
        if (end < start) break;
        // The box keeps forty record lines to a paragraph, apart by line separators.
        int lineStart = start;
        for (int i = start; i <= end; ++i) {
            if (i < end && text.at(i) != QChar(QChar::LineSeparator)) continue;
            // An empty piece at the end is a line only where a paragraph
            // break inside the range ends it: not after the text's last line
            // end, nor after a selection's.
            const bool lineEnds = i < end || (i == int(text.size()) && block.next().isValid() &&
                                              block.position() + i < to);
            if (i > lineStart || lineEnds) printLine(text.mid(lineStart, i - lineStart));
            lineStart = i + 1;
        }
    }
    painter.end();
}

QWidget* ResultsViewer::dialogParent() {
    // Before the viewer shows, its dialogs belong over the window the teacher sees.
    QWidget* parent = parentWidget();
    if (isVisible() || !parent || !parent->isVisible()) return this;
    return parent;
}

QString ResultsViewer::statusText() const { return m_statusLabel->text(); }

void ResultsViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void ResultsViewer::layOut() {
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
    m_textBox->setGeometry(m_layout.box);
    m_okButton->setGeometry(m_layout.okButton);
    m_printButton->setGeometry(m_layout.printButton);
    m_statusBar->setGeometry(m_layout.statusBar);
    blendButton(m_printButton);
    blendButton(m_okButton);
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

void ResultsViewer::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Frameless and hidden from no task bar, an iconified viewer could not be
    // found again (and the main window waits hidden for it): it comes back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible()) {
        QTimer::singleShot(0, this, [this] {
            if (!isMinimized() || !isVisible()) return;
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            raise();
            activateWindow();
        });
    }
}

void ResultsViewer::keyPressEvent(QKeyEvent* event) {
    // Without a window manager (or a frame) Alt+F4 still closes the viewer,
    // and only the viewer.
    if (event->key() == Qt::Key_F4 &&
        (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) ==
            Qt::AltModifier) {
        close();
        return;
    }
    // Enter anywhere the focused control does not use it means "OK".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_okButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResultsViewer::finishClose() {
    if (m_closed) return;
    m_closed = true;
    emit closed();
}
