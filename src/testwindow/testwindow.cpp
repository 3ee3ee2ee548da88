#include "testwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "catalogue.h"
#include "cp1251.h"
#include "fonts.h"
#include "gradientpainter.h"
#include "helpviewer.h"
#include "keyboardlayouts.h"
#include "opacity.h"
#include "pause.h"
#include "picturebutton.h"
#include "programkeyboard.h"
#include "resultsjournal.h"
#include "settingsstore.h"
#include "tablegeometry.h"
#include "units.h"

namespace {

constexpr double kShadow = twipsToPx(60);  // shadows sit 60 twips right and down
constexpr double kIh = twipsToPx(255);     // height of the grade indicator: the row unit
const QColor kExitRest(192, 0, 0);
const QColor kExitHot(255, 0, 0);
const QColor kNextHover(0, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kTableBack(255, 247, 222);
const QColor kHeadingGreen(0, 64, 0);
const QString kLongestName = QStringLiteral("Унунквадрій");
const QString kTitle = QStringLiteral("Елементи");

QRect twipsRect(double left, double top, double width, double height) {
    return QRect(qRound(twipsToPx(left)), qRound(twipsToPx(top)), qRound(twipsToPx(width)),
                 qRound(twipsToPx(height)));
}

void moveTo(QWidget* w, double x, double y) { w->move(qRound(x), qRound(y)); }

QColor systemColour(QPalette::ColorRole role) { return QApplication::palette().color(role); }

// A command button whose caption wraps onto a second line, as a graphical
// button's caption does.
class CommandButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

// Fonts at point sizes are measured on a 96-dpi image, the same kind of
// device the canvases draw on.
const QPaintDevice* measureDevice() {
    static const QImage device(1, 1, QImage::Format_RGB32);
    return &device;
}

double widthIn(const QFont& font, const QString& text) {
    return QFontMetricsF(font, measureDevice()).horizontalAdvance(text);
}

void printText(QPainter& p, double x, double top, const QString& text) {
    p.drawText(QPointF(x, top + QFontMetricsF(p.font(), measureDevice()).ascent()), text);
}

QColor imagePixel(const QImage& image, double x, double y) {
    const qreal dpr = image.devicePixelRatio();
    const QPoint p(qFloor(x * dpr), qFloor(y * dpr));
    if (!image.rect().contains(p)) return {};
    return image.pixelColor(p);
}

}  // namespace

TestWindow::TestWindow(const QString& programFolder, Services services, QWidget* parent)
    : QWidget(parent),
      m_programFolder(programFolder),
      m_services(services),
      m_engine(services.catalogue, services.store, services.layouts, services.random) {
    Q_INIT_RESOURCE(testwindow);
    m_engine.setView(this);
    m_showMessage = [this](const Message& m) {
        QMessageBox box(m.icon, m.title, m.text, QMessageBox::Ok, this);
        box.exec();
    };
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFont(designFont(QStringLiteral("Times New Roman"), 2.25));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(twipsRect(0, 0, 6975, 4470).size());
    setTableFontSize(0);
    buildControls();
    // Key preview: every key for this window or any child comes here first.
    qApp->installEventFilter(this);
}

TestWindow::~TestWindow() = default;

TestWindow::LabelPair TestWindow::makeLabelPair(const QString& name, const QFont& font,
                                                const QColor& front, const QColor& shadow,
                                                bool transparentForMouse) {
    LabelPair pair;
    // The shadow is created first so that the front member is drawn above it.
    for (QLabel** member : {&pair.shadow, &pair.front}) {
        auto* label = new QLabel(this);
        label->setFont(font);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, member == &pair.front ? front : shadow);
        label->setPalette(pal);
        label->setAttribute(Qt::WA_TransparentForMouseEvents, transparentForMouse);
        label->setFocusPolicy(Qt::NoFocus);
        *member = label;
    }
    pair.front->setObjectName(name + QStringLiteral("_1"));
    pair.shadow->setObjectName(name + QStringLiteral("_0"));
    return pair;
}

void TestWindow::buildControls() {
    const QFont times = designFont(QStringLiteral("Times New Roman"), 12);
    const QColor highlighted = systemColour(QPalette::HighlightedText);
    const QColor buttonText = systemColour(QPalette::ButtonText);

    m_label3 = makeLabelPair(QStringLiteral("Label3"),
                             designFont(QStringLiteral("Times New Roman"), 27.75), highlighted,
                             buttonText, true);
    m_label1 = makeLabelPair(QStringLiteral("Label1"),
                             designFont(QStringLiteral("Times New Roman"), 129.75), Qt::white,
                             Qt::black, true);
    m_label2 = makeLabelPair(QStringLiteral("Label2"),
                             designFont(QStringLiteral("Times New Roman"), 41.25), Qt::white,
                             Qt::black, true);
    m_label4 = makeLabelPair(QStringLiteral("Label4"), designFont(QStringLiteral("Arial"), 14.25),
                             highlighted, systemColour(QPalette::WindowText), false);
    // Label5 numbers its members the other way round: (0) is the front.
    m_label5 = makeLabelPair(QStringLiteral("Label5"),
                             designFont(QStringLiteral("Times New Roman"), 18, true), highlighted,
                             buttonText, false);
    m_label5.front->setObjectName(QStringLiteral("Label5_0"));
    m_label5.shadow->setObjectName(QStringLiteral("Label5_1"));
    m_label5.front->setToolTip(QStringLiteral("Всіх завдань"));
    m_label5.shadow->setToolTip(QStringLiteral("Всіх завдань"));

    setPairText(m_label3, QStringLiteral("Назвати елемент"));
    m_label3.front->move(twipsRect(0, 0, 0, 0).topLeft());
    m_label3.shadow->move(twipsRect(1575, 0, 0, 0).topLeft());
    setPairText(m_label1, QStringLiteral("Na"));
    m_label1.front->move(twipsRect(1965, 0, 0, 0).topLeft());
    m_label1.shadow->move(twipsRect(2025, 75, 0, 0).topLeft());
    setPairText(m_label2, QString());
    m_label2.front->move(twipsRect(1320, 3120, 0, 0).topLeft());
    m_label2.shadow->move(twipsRect(1320, 3240, 0, 0).topLeft());
    m_label4.front->move(twipsRect(120, 120, 0, 0).topLeft());
    m_label4.shadow->move(twipsRect(120, 120, 0, 0).topLeft());
    m_label5.front->move(twipsRect(2400, 1320, 0, 0).topLeft());
    m_label5.shadow->move(twipsRect(2520, 1320, 0, 0).topLeft());

    const auto makeButton = [this](const QString& name, const QRect& geometry, const QColor& back,
                                   const QColor& text, const QFont& font, const QString& tip) {
        auto* b = new PictureButton(this);
        b->setObjectName(name);
        b->setGeometry(geometry);
        b->setFont(font);
        b->setTextColour(text);
        b->setBackground(back);
        b->setToolTip(tip);
        // Screen readers (and the end-to-end tests) name the picture buttons by their tips.
        b->setAccessibleName(tip);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    const QFont arialBlack = designFont(QStringLiteral("Arial Black"), 14.25);
    m_picture1 = makeButton(QStringLiteral("Picture1"), twipsRect(6480, 120, 375, 375), kExitRest,
                            Qt::white, arialBlack, QStringLiteral("Вийти"));
    m_picture5 = makeButton(QStringLiteral("Picture5"), twipsRect(6000, 120, 375, 375), kExitRest,
                            Qt::white, arialBlack, QStringLiteral("Довідка"));
    m_picture2 = makeButton(
        QStringLiteral("Picture2"), twipsRect(2400, 2880, 1695, 375), QColor(192, 255, 192), kBlue,
        designFont(QStringLiteral("Times New Roman"), 15.75), QStringLiteral("Наступний елемент"));
    m_nextButtonBack = QColor(192, 255, 192);

    connect(m_picture1, &PictureButton::mouseMoved, this, &TestWindow::picture1MouseMove);
    connect(m_picture1, &PictureButton::mousePressed, this, &TestWindow::picture1MouseDown);
    connect(m_picture1, &PictureButton::mouseReleased, this, &TestWindow::picture1MouseUp);
    connect(m_picture1, &PictureButton::clicked, this, &TestWindow::picture1Click);
    connect(m_picture2, &PictureButton::mouseMoved, this, &TestWindow::picture2MouseMove);
    connect(m_picture2, &PictureButton::mousePressed, this, &TestWindow::picture2MouseDown);
    connect(m_picture2, &PictureButton::mouseReleased, this, &TestWindow::picture2MouseUp);
    connect(m_picture2, &PictureButton::clicked, this, &TestWindow::picture2Click);
    connect(m_picture5, &PictureButton::mouseMoved, this, &TestWindow::picture5MouseMove);
    connect(m_picture5, &PictureButton::mousePressed, this, &TestWindow::picture5MouseDown);
    connect(m_picture5, &PictureButton::mouseReleased, this, &TestWindow::picture5MouseUp);
    connect(m_picture5, &PictureButton::clicked, this, &TestWindow::picture5Click);

    m_picture3 = new Canvas(this);
    m_picture3->setObjectName(QStringLiteral("Picture3"));
    m_picture3->setGeometry(twipsRect(480, 1560, 5895, 255));
    m_picture3->setBackground(Qt::yellow);
    m_picture3->setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    m_picture3->setToolTip(QStringLiteral("Індикатор правильних відповідей"));
    m_picture3->setSunkenEdge(true);

    m_picture4 = new Canvas(this);
    m_picture4->setObjectName(QStringLiteral("Picture4"));
    m_picture4->setGeometry(twipsRect(480, 1920, 6135, 1335));
    m_picture4->setFont(times);
    m_picture4->setSunkenEdge(true);
    m_flatScrollBar1 = new QScrollBar(Qt::Horizontal, m_picture4);
    m_flatScrollBar1->setObjectName(QStringLiteral("FlatScrollBar1"));
    m_flatScrollBar1->setGeometry(twipsRect(0, 1080, 6015, 255));
    m_flatScrollBar1->setRange(0, 32767);
    m_flatScrollBar1->setSingleStep(1);
    m_flatScrollBar1->setPageStep(1);
    m_flatScrollBar1->setFocusPolicy(Qt::NoFocus);
    connect(m_flatScrollBar1, &QScrollBar::valueChanged, this, &TestWindow::scrollHandler);
    // On a small logical screen (e.g. 1920 x 1080 at 200 %) the answer line and
    // the Next button are placed over the bottom of the table: keep them in view.
    for (QWidget* w : std::initializer_list<QWidget*>{m_label2.shadow, m_label2.front, m_picture2})
        w->raise();

    const QFont commandFont = designFont(QStringLiteral("Times New Roman"), 9.75);
    m_command1 = new CommandButton(QStringLiteral("Параметри"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(twipsRect(120, 600, 1335, 375));
    m_command2 = new CommandButton(QStringLiteral("Переглянути результати"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(twipsRect(120, 1080, 1335, 615));
    for (QPushButton* b : {m_command1, m_command2}) {
        b->setFont(commandFont);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoFillBackground(true);
        b->hide();
    }
    connect(m_command1, &QPushButton::clicked, this, &TestWindow::parametersRequested);
    connect(m_command2, &QPushButton::clicked, this, &TestWindow::resultsRequested);

    m_timer2 = new QTimer(this);
    m_timer2->setInterval(5);
    connect(m_timer2, &QTimer::timeout, this, &TestWindow::timer2Tick);
}

void TestWindow::setUsr(int usr) {
    m_usr = usr;
    m_engine.state().usr = usr;
}

void TestWindow::setMessageShower(MessageShower shower) { m_showMessage = std::move(shower); }

void TestWindow::showMessage(QMessageBox::Icon icon, const QString& text) {
    if (m_showMessage) m_showMessage(Message{icon, kTitle, text});
}

void TestWindow::setScreenWidthOverride(int logicalPx) { m_screenWidthOverride = logicalPx; }

int TestWindow::screenWidthPx() const {
    if (m_screenWidthOverride > 0) return m_screenWidthOverride;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

void TestWindow::formLoad() {
    if (m_loaded) return;
    m_loaded = true;
    m_engine.state().usr = m_usr;
    placeLabels();
    const LoadReport report = m_engine.load(m_programFolder);
    QStringList problems;
    if (!report.data.ok) problems << report.data.error;
    if (!report.texts.ok && report.texts.error != report.data.error) problems << report.texts.error;
    if (!problems.isEmpty()) {
        showMessage(QMessageBox::Warning,
                    QStringLiteral("Не вдалося прочитати дані про елементи (файл \"DATA.elm\"). "
                                   "Назви та вимови елементів будуть порожні.\n\n") +
                        problems.join(QLatin1Char('\n')));
    }
    m_fadeLevel = 0;
    ppp(0);
    m_timer2->start();
}

void TestWindow::formUnload() {
    m_engine.unload(m_programFolder);
    QCoreApplication::processEvents();
    m_services.help.closeAll();
    m_services.pause.pause(1000);
    unsetCursor();
}

void TestWindow::showAdminButtons() {
    m_command1->show();
    m_command2->show();
}

// ---- labels ----

void TestWindow::setPairText(const LabelPair& pair, const QString& text) {
    for (QLabel* label : {pair.front, pair.shadow}) {
        label->setText(text);
        // An empty caption keeps the height of one line, so the answer line
        // stays where a typed answer will be.
        QSize size = label->sizeHint();
        size.setHeight(std::max(size.height(), QFontMetrics(label->font()).height()));
        size.setWidth(std::max(size.width(), 0));
        label->resize(size);
    }
}

void TestWindow::centrePair(const LabelPair& pair) {
    const double left = (width() - pair.front->width()) / 2.0;
    moveTo(pair.front, left, pair.front->y());
    moveTo(pair.shadow, left + kShadow, pair.shadow->y());
}

void TestWindow::placeLabels() {
    moveTo(m_label1.front, m_label1.front->x(), m_label3.front->y() + m_label3.front->height());
    moveTo(m_label1.shadow, m_label1.shadow->x(), m_label1.front->y() + kShadow);
    moveTo(m_label2.shadow, m_label2.shadow->x(), m_label2.front->y() + kShadow);
    moveTo(m_label3.shadow, m_label3.shadow->x(), m_label3.front->y() + kShadow);
}

// ---- layout ----

void TestWindow::layoutPass() {
    const double W = width();
    const double H = height();
    if (W <= 0 || H <= 0) return;
    const double sw = screenWidthPx();

    raise();

    const qreal dpr = devicePixelRatioF();
    m_surface = QImage((QSizeF(W, H) * dpr).toSize(), QImage::Format_RGB32);
    m_surface.setDevicePixelRatio(dpr);
    paintGradient(m_surface, pxToTwips(W), pxToTwips(H));

    centrePair(m_label1);
    centrePair(m_label3);
    centrePair(m_label2);

    const double label2Top = H - m_label2.front->height() - 2 * kIh;
    moveTo(m_label2.front, m_label2.front->x(), label2Top);
    moveTo(m_label2.shadow, m_label2.shadow->x(), m_label2.front->y() + kShadow);

    moveTo(m_label4.shadow, m_label4.front->x() + kShadow, m_label4.front->y() + kShadow);

    moveTo(m_picture1, W - m_picture1->width() - kIh / 2.55, twipsToPx(100));
    moveTo(m_picture5, m_picture1->x() - 1.28 * m_picture5->width(), m_picture1->y());
    moveTo(m_picture2, (W - m_picture2->width()) / 2.0, m_label2.front->y() - m_picture2->height());

    m_picture3->resize(qRound(0.9 * sw), m_picture3->height());
    moveTo(m_picture3, (W - m_picture3->width()) / 2.0,
           kIh * 1192 / 255 + m_label1.front->height());
    if (m_lastGrade) drawGrade();

    m_picture4->setGeometry(0, qRound(m_picture3->y() + 1.5 * kIh), qRound(W),
                            qRound(m_flatScrollBar1->height() + 8.05 * kIh));

    m_nextButtonBack = imagePixel(m_surface, m_picture2->x(), m_picture2->y());

    setTableFontSize(TableGeometry::tableFontSizeFor(pxToTwips(sw)));
    m_picture4->setFont(tableFont());
    const double longest = textWidth(kLongestName);
    m_tableWidth = qRound(120 * longest);
    m_picture4->setBackground(kTableBack);

    m_flatScrollBar1->setGeometry(0, m_picture4->height() - m_flatScrollBar1->height(), qRound(W),
                                  m_flatScrollBar1->height());
    m_flatScrollBar1->setMaximum(m_tableWidth);
    m_flatScrollBar1->setMinimum(0);
    m_flatScrollBar1->setSingleStep(qRound(longest));
    m_flatScrollBar1->setPageStep(m_flatScrollBar1->width());

    setPairText(m_label5, QString::number(m_engine.state().taskTotal));
    moveTo(m_label5.front, m_picture3->x() + (m_picture3->width() - m_label5.front->width()) / 2.0,
           m_picture3->y() - 1.1 * m_label5.front->height());
    moveTo(m_label5.shadow, m_label5.front->x() + kShadow, m_label5.front->y() + kShadow);

    {
        QPainter p(&m_surface);
        for (QWidget* w : std::initializer_list<QWidget*>{m_picture1, m_picture2, m_picture3,
                                                          m_picture4, m_picture5}) {
            p.fillRect(QRectF(w->x() + kShadow, w->y() + kShadow, w->width(), w->height()),
                       Qt::black);
        }
    }

    m_picture2->setBackground(m_nextButtonBack);
    for (QPushButton* b : {m_command1, m_command2}) {
        QPalette pal = b->palette();
        pal.setColor(QPalette::Button, imagePixel(m_surface, b->x(), b->y()));
        b->setPalette(pal);
    }

    // The header, then the columns already answered: a size change keeps the table.
    QImage table = newTableImage();
    pnt(table);
    const int answered = std::min<int>(m_engine.state().taskNo, m_columns.size() - 1);
    const QVector<double> lefts =
        TableGeometry::columnLefts(answered, m_engine.state().columnTexts, tableLeftEdge(),
                                   [this](const QString& t) { return textWidth(t); });
    for (int k = 1; k <= answered; ++k) drawColumn(table, k, m_columns[k], lefts[k - 1]);
    m_tableImage = table;
    m_tableWork = m_tableImage;
    scrollHandler();

    prntX();
    prntNext();
    prntQuestion();
    update();
}

void TestWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_surface.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(QPoint(0, 0), m_surface);
}

void TestWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPass();
}

// ---- button faces ----

void TestWindow::prntX() {
    QImage& image = m_picture1->image();
    QPainter p(&image);
    p.setFont(m_picture1->font());
    p.setPen(m_picture1->textColour());
    const QFontMetricsF fm(p.font(), measureDevice());
    const QString x = QStringLiteral("x");
    printText(p, (m_picture1->width() - fm.horizontalAdvance(x)) / 2,
              (m_picture1->height() - fm.height()) / 2 - twipsToPx(20), x);
    p.end();
    m_picture1->update();
}

void TestWindow::prntNext() {
    QImage& image = m_picture2->image();
    QPainter p(&image);
    p.setFont(m_picture2->font());
    p.setPen(m_picture2->textColour());
    const QFontMetricsF fm(p.font(), measureDevice());
    // Measured without the second ">": the caption stands a little right of centre.
    const QString measured = QStringLiteral("Далі >");
    printText(p, (m_picture2->width() - fm.horizontalAdvance(measured)) / 2,
              (m_picture2->height() - fm.height()) / 2 - twipsToPx(20), QStringLiteral("Далі >>"));
    p.end();
    m_picture2->update();
}

void TestWindow::prntQuestion() {
    m_picture5->clear();
    static const QImage icon(QStringLiteral(":/mainwindow/question.png"));
    QPainter p(&m_picture5->image());
    p.drawImage(QPointF(m_picture5->width() * -53.0 / 375, m_picture5->height() * -80.0 / 375),
                icon);
    p.end();
    m_picture5->update();
}

// ---- picture buttons ----

void TestWindow::picture1MouseMove() {
    m_picture1->setBackground(kExitHot);
    m_picture1->setTextColour(Qt::white);
    prntX();
}

void TestWindow::picture1MouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    m_picture1->setSunken(true);
    m_picture1->setBackground(kExitHot);
    m_picture1->setTextColour(Qt::white);
    prntX();
}

void TestWindow::picture1MouseUp(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    m_picture1->setSunken(false);
    m_picture1->setBackground(kExitHot);
    m_picture1->setTextColour(Qt::white);
    prntX();
}

void TestWindow::picture1Click() {
    if (m_exiting) return;
    m_exiting = true;
    setCursor(Qt::WaitCursor);
    formUnload();
    emit exitRequested();
}

void TestWindow::picture2MouseMove() {
    m_picture2->setBackground(kNextHover);
    m_picture2->setTextColour(kBlue);
    prntNext();
}

void TestWindow::picture2MouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    m_picture2->setSunken(true);
    QColor under = imagePixel(m_surface, m_picture2->x(), m_picture2->y());
    if (!under.isValid()) under = m_nextButtonBack;
    under.setRed(std::min(255, under.red() + 200));
    m_picture2->setBackground(under);
    m_picture2->setTextColour(kBlue);
    prntNext();
}

void TestWindow::picture2MouseUp(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    m_picture2->setSunken(false);
    m_picture2->update();
}

void TestWindow::picture2Click() {
    if (m_engine.state().testFinished) return;
    m_engine.next();
}

void TestWindow::picture5MouseMove() {
    m_picture5->setBackground(kExitHot);
    prntQuestion();
}

void TestWindow::picture5MouseDown(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    m_picture5->setSunken(true);
    m_picture5->setBackground(kExitHot);
    prntQuestion();
}

void TestWindow::picture5MouseUp(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    m_picture5->setSunken(false);
    m_picture5->setBackground(kExitHot);
    prntQuestion();
}

void TestWindow::picture5Click() { emit helpRequested(m_usr); }

void TestWindow::formMouseMove() {
    if (!m_picture1->isSunken()) {
        m_picture1->setBackground(kExitRest);
        m_picture1->setTextColour(Qt::white);
    }
    prntX();
    m_picture2->setBackground(m_nextButtonBack);
    m_picture2->setTextColour(kBlue);
    prntNext();
    if (!m_picture5->isSunken()) m_picture5->setBackground(kExitRest);
    prntQuestion();
}

void TestWindow::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    formMouseMove();
}

void TestWindow::closeEvent(QCloseEvent* event) {
    // A close from the window manager (Alt+F4 there) is the exit button.
    if (!m_exiting) picture1Click();
    event->accept();
}

// ---- fade-in ----

void TestWindow::ppp(int k) { m_services.opacity.setOpacity(this, std::clamp(k, 0, 255)); }

void TestWindow::timer2Tick() {
    m_fadeLevel += 10;
    if (m_fadeLevel >= 240) {
        m_services.opacity.makeOpaque(this);
        m_picture2->update();
        m_timer2->stop();
    } else {
        ppp(m_fadeLevel);
    }
    update();
}

bool TestWindow::fadeRunning() const { return m_timer2->isActive(); }

// ---- keyboard ----

bool TestWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (target != this && !isAncestorOf(target))) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress)
        formKeyDown(key);
    else
        formKeyUp(key);
    return true;  // no child ever sees a key
}

namespace {
bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }
bool isAltF4(const QKeyEvent* e) {
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return e->key() == Qt::Key_F4 && mods == Qt::AltModifier;
}
}  // namespace

void TestWindow::formKeyDown(QKeyEvent* event) {
    if (m_exiting) return;  // unloaded: the program is ending
    if (isEnter(event) && !m_engine.state().testFinished) {
        picture2MouseDown(Qt::LeftButton);
        picture2Click();
    } else if (isAltF4(event)) {
        picture1MouseDown(Qt::LeftButton);
        picture1Click();
        return;
    } else if (event->key() == Qt::Key_F1) {
        picture5MouseDown(Qt::LeftButton);
    }
    formKeyPress(event);
}

void TestWindow::formKeyPress(QKeyEvent* event) {
    if (event->modifiers().testFlag(Qt::AltModifier)) return;
    const QString text =
        event->key() == Qt::Key_Backspace
            ? QString(QChar(8))
            : ProgramKeyboard::translateKey(*event, m_services.layouts.activeLayoutName());
    if (text.size() != 1) return;
    const int code = Cp1251::fromUnicode(text.at(0));
    if (code < 0) return;  // no character of code page 1251
    m_engine.typeCharacter(code);
}

void TestWindow::formKeyUp(QKeyEvent* event) {
    // After Alt+F4 the window is unloaded: its release must not switch the
    // restored layout back to the task's.
    if (event->isAutoRepeat() || m_exiting) return;
    if (isEnter(event) && !m_engine.state().testFinished) {
        picture2MouseUp(Qt::LeftButton);
    } else if (isAltF4(event)) {
        picture1MouseUp(Qt::LeftButton);
    } else if (event->key() == Qt::Key_F1) {
        picture5MouseUp(Qt::LeftButton);
        picture5Click();
    }
    m_engine.enforceTaskLayout();
    formMouseMove();
}

// ---- the engine's reports ----

void TestWindow::showLayoutIndicator(const QString& layoutName) {
    const bool english = layoutName == QLatin1String(kLayoutEnglish);
    const QString caption = english ? QStringLiteral("EN") : QStringLiteral("UK");
    const QString tip =
        english ? QStringLiteral("Мова англійська") : QStringLiteral("Мова українська");
    setPairText(m_label4, caption);
    m_label4.front->setToolTip(tip);
    m_label4.shadow->setToolTip(tip);
}

void TestWindow::showTask(const TaskRecord& task) {
    setPairText(m_label1, task.shown);
    setPairText(m_label3, task.prompt);
    // A new caption keeps its centre, not its left edge.
    centrePair(m_label1);
    centrePair(m_label3);
}

void TestWindow::showAnswer(const QString& answer) {
    setPairText(m_label2, answer);
    centrePair(m_label2);
}

void TestWindow::showGrade(const Grade& grade) {
    m_lastGrade = grade;
    drawGrade();
}

void TestWindow::drawGrade() {
    if (!m_lastGrade) return;
    m_picture3->clear();
    QImage& image = m_picture3->image();
    QPainter p(&image);
    p.setFont(m_picture3->font());
    p.setPen(kBlue);
    const QString text = QStringLiteral("Оцінка ") + QString::number(m_lastGrade->grade);
    // Placed by the width in the window's own font, as the indicator always was.
    const double formWidth =
        widthIn(designFont(QStringLiteral("Times New Roman"), m_formFontSize), text);
    printText(p, (screenWidthPx() * 0.9 - formWidth) / 2, 0, text);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRectF(0, 0, m_picture3->width() * m_lastGrade->raw / 12, m_picture3->height()),
               Qt::white);
    p.end();
    m_picture3->update();
}

QFont TestWindow::tableFont() const { return m_tableFont; }

void TestWindow::setTableFontSize(int points) {
    m_tableFontSize = points;
    // Measured thousands of times per redraw of a full table: made once per size.
    m_tableFont = designFont(QStringLiteral("Times New Roman"), points > 0 ? points : 12);
    m_tableMetrics.emplace(m_tableFont, measureDevice());
}

double TestWindow::textWidth(const QString& text) const {
    return m_tableMetrics->horizontalAdvance(text);
}

double TestWindow::rowUnit() const { return kIh; }

double TestWindow::columnUnit() const { return textWidth(QStringLiteral("M")); }

double TestWindow::headerWidth() const {
    return TableGeometry::headerWidth([this](const QString& t) { return textWidth(t); });
}

double TestWindow::tableLeftEdge() const { return m_picture3->x(); }

QImage TestWindow::newTableImage() const {
    const qreal dpr = m_picture4->devicePixelRatioF();
    QImage image((QSizeF(std::max(m_tableWidth, 1), m_picture4->height()) * dpr).toSize(),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(kTableBack);
    return image;
}

void TestWindow::pnt(QImage& canvas) const {
    const double h = kIh;
    const double canvasWidth = canvas.width() / canvas.devicePixelRatio();
    QPainter p(&canvas);
    p.setFont(tableFont());
    p.setPen(kHeadingGreen);
    const QStringList headings{QStringLiteral("№ з/п"), QStringLiteral("Завдання"),
                               QStringLiteral("Прав. в-дь"), QStringLiteral("Зарах.")};
    for (int row = 0; row < headings.size(); ++row)
        printText(p, 0, TableGeometry::rowTextTop(row, h), headings[row]);
    const auto rule = [&](double width, QPointF from, QPointF to) {
        p.setPen(QPen(kBlue, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(from, to);
    };
    rule(1, {0, 0.5}, {canvasWidth, 0.5});
    rule(2, {0, 2 * h}, {canvasWidth, 2 * h});
    for (double y : {4 * h, 6 * h, 8 * h}) rule(1, {0, y + 0.5}, {canvasWidth, y + 0.5});
    const double xh = headerWidth();
    rule(2, {xh, 0}, {xh, 8 * h});
}

void TestWindow::drawColumn(QImage& canvas, int k, const DrawnColumn& column,
                            std::optional<double> knownLeft) {
    const auto width = [this](const QString& t) { return textWidth(t); };
    TableGeometry::Column c;
    if (knownLeft) {
        c.x = *knownLeft;
        c.m = width(QStringLiteral("M"));
        c.text = TableGeometry::columnTextFor(column.shown, column.expected);
        c.w = width(c.text);
    } else {
        c = TableGeometry::column(k, m_engine.state().columnTexts, column.shown, column.expected,
                                  tableLeftEdge(), width);
    }
    m_columnX = c.x;
    m_columnW = c.w;
    m_columnM = c.m;
    if (canvas.isNull()) return;
    QPainter p(&canvas);
    p.setFont(tableFont());
    p.setPen(kBlue);
    const double h = kIh;
    const QString number = QString::number(k);
    printText(p, c.centred(width(number)), TableGeometry::rowTextTop(0, h), number);
    printText(p, c.centred(width(column.shown)), TableGeometry::rowTextTop(1, h), column.shown);
    printText(p, c.centred(width(column.expected)), TableGeometry::rowTextTop(2, h),
              column.expected);
    if (!column.mark.isEmpty()) {
        printText(p, c.centred(width(column.mark)), TableGeometry::rowTextTop(3, h), column.mark);
        p.setPen(QPen(kBlue, 1, Qt::SolidLine, Qt::FlatCap));
        const double sep = std::floor(c.separator()) + 0.5;
        p.drawLine(QPointF(sep, 0), QPointF(sep, 8 * h));
    }
}

void TestWindow::beginStep() { m_tableWork = m_tableImage; }

void TestWindow::drawColumnCells(int k, const QString& shown, const QString& expected) {
    if (m_tableFontSize == 0) setTableFontSize(12);
    m_formFontSize = m_tableFontSize;
    if (m_columns.size() <= k) m_columns.resize(k + 1);
    m_columns[k] = DrawnColumn{shown, expected, QString()};
    m_columnK = k;
    drawColumn(m_tableWork, k, m_columns[k]);
}

void TestWindow::drawColumnMark(const QString& mark) {
    if (m_columnK <= 0 || m_columnK >= m_columns.size()) return;
    m_columns[m_columnK].mark = mark;
    if (m_tableWork.isNull()) return;
    QPainter p(&m_tableWork);
    p.setFont(tableFont());
    p.setPen(kBlue);
    printText(p, m_columnX + (m_columnW - textWidth(mark)) / 2, TableGeometry::rowTextTop(3, kIh),
              mark);
}

void TestWindow::closeColumn() {
    if (m_tableWork.isNull()) return;
    QPainter p(&m_tableWork);
    p.setPen(QPen(kBlue, 1, Qt::SolidLine, Qt::FlatCap));
    const double sep = std::floor(m_columnX + m_columnW + m_columnM / 2) + 0.5;
    p.drawLine(QPointF(sep, 0), QPointF(sep, 8 * kIh));
}

void TestWindow::followColumn() {
    m_tableImage = m_tableWork;
    scrollHandler();
    const double separator = m_columnX + m_columnW + m_columnM / 2;
    const int position = m_flatScrollBar1->value();
    if (TableGeometry::advancesScroll(separator, position, m_flatScrollBar1->width()))
        m_flatScrollBar1->setValue(position + m_flatScrollBar1->singleStep());
}

void TestWindow::scrollHandler() {
    QImage& view = m_picture4->image();
    view.fill(kTableBack);
    {
        QPainter p(&view);
        if (!m_tableImage.isNull())
            p.drawImage(QPointF(-m_flatScrollBar1->value(), 0), m_tableImage);
        // The header column stays put: hide what scrolled under it.
        p.fillRect(QRectF(0, 0, headerWidth() + 1, 8 * kIh + 1), kTableBack);
    }
    pnt(view);
    m_picture4->update();
}

void TestWindow::announceEnd() {
    showMessage(QMessageBox::Information, QStringLiteral("Тестування закінчено!"));
    m_picture2->setEnabled(false);
    picture2MouseUp(Qt::LeftButton);
    prntNext();
    update();
}

QString TestWindow::writeFinalRecord(int taskTotal, int correct, int grade) {
    const RecordsResult result = m_services.records.appendFinal(taskTotal, correct, grade);
    return result.ok ? QString() : result.error;
}

void TestWindow::reportRecordFailure(const QString& description) {
    showMessage(QMessageBox::Warning,
                QStringLiteral("Підсумковий результат тестування не вдалося записати у файл "
                               "результатів.\n\n") +
                    description);
}
