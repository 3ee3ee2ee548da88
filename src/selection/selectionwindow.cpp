#include "selectionwindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "adminname.h"
#include "canvas.h"
#include "datafile.h"
#include "elementbox.h"
#include "fonts.h"
#include "graphicalbutton.h"
#include "messageboxes.h"
#include "screenfit.h"
#include "selection.h"
#include "selectionlayout.h"
#include "settingsstore.h"
#include "textscale.h"
#include "titles.h"
#include "units.h"

namespace {

const QColor kControlColour(255, 224, 192);

const QString kSansSerif = QStringLiteral("MS Sans Serif");
const QString kSerif = QStringLiteral("Times New Roman");

// Shows the design-size background drawing at the window's size.
class Backdrop : public QWidget {
public:
    Backdrop(const Canvas& drawing, QWidget* parent) : QWidget(parent), m_drawing(drawing) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), m_drawing.image());
    }

private:
    const Canvas& m_drawing;
};

// A double-height period label: its digit stands on a second line, and that
// line is drawn in the middle of the label rather than below it.
class PeriodLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawFrame(&painter);
        // The caption's leading line break only puts the digit on the second
        // line; the digit alone is drawn, in the middle, so that no font size
        // pushes it out of the label.
        style()->drawItemText(&painter, contentsRect(), alignment(), palette(), isEnabled(),
                              text().trimmed(), foregroundRole());
    }
};

template <typename Label = QLabel>
QLabel* makeLabel(QWidget* parent, const QString& caption, bool bordered) {
    auto* label = new Label(caption, parent);
    label->setAlignment(Qt::AlignCenter);
    if (bordered) {
        label->setFrameShape(QFrame::Box);
        label->setLineWidth(1);
    }
    return label;
}

void paintControlColour(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Button, kControlColour);
    palette.setColor(QPalette::Window, kControlColour);
    widget->setPalette(palette);
}

}  // namespace

void BackgroundTile::place(float x, float y, const QLabel* holder) {
    m_x = x;
    m_y = y;
    m_holder = holder;
}

void BackgroundTile::paint(Canvas& pic) const {
    if (m_holder == nullptr) return;
    const QPixmap picture = m_holder->pixmap();
    if (picture.isNull()) return;
    QPainter painter(&pic.image());
    painter.drawPixmap(QPointF(twipsToPx(m_x), twipsToPx(m_y)), picture);
    pic.update();
}

SelectionWindow::SelectionWindow(DecodedElementText decodedText, ElementCatalogue& catalogue,
                                 SettingsStore& store, MessageBoxes& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_decodedText(std::move(decodedText)),
      m_catalogue(catalogue),
      m_store(store),
      m_selection(std::make_unique<SelectionEditor>(catalogue, store)),
      m_messages(messages) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Вибір елементів"));
    // Light tiles and peach controls under every text: the window's text is
    // dark whatever the desktop's theme gives.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    m_zoom = designZoom(*this);
    m_dpiFactor = logicalDpiFactor(*this);
    setFixedSize(SelectionLayout::designSizePx());
    setFont(designFont(kSansSerif, 8));

    m_selection->setTickObserver([this](int index, bool ticked) { showBoxState(index, ticked); });

    buildControls();
    load();

    m_centring = new ScreenCentring(*this, [this](const QRect& available, const QMargins& frame) {
        setScale(SelectionLayout::placement(available, frame, m_zoom).scale);
        return size();
    });
    placeOnScreen();
}

SelectionWindow::~SelectionWindow() = default;

void SelectionWindow::buildControls() {
    // The drawing surface keeps the design size whatever the window's scale,
    // so everything drawn at load is drawn once, in design pixels.
    m_background = new Canvas(this);
    m_background->setGeometry(QRect(QPoint(0, 0), SelectionLayout::designSizePx()));
    m_background->setBackground(palette().color(QPalette::Window));
    m_background->hide();
    m_backdrop = new Backdrop(*m_background, this);

    m_tileHolder = new QLabel(this);
    m_tileHolder->setGeometry(0, 0, px(SelectionLayout::kTileWidth),
                              px(SelectionLayout::kTileHeight));
    m_tileHolder->setPixmap(QPixmap(QStringLiteral(":/admin/paper_tile.png")));
    m_tileHolder->hide();

    for (int i = 0; i < kElementCount; ++i) {
        auto* box = new ElementBox(this);
        place(box, SelectionLayout::boxRect(i), kSerif, 18);
        box->setText(m_catalogue[i].symbol);
        box->setEnabled(SelectionEditor::canBeTicked(i));
        connect(box, &QAbstractButton::toggled, this, [this, i](bool) { toggleElement(i); });
        m_boxes.at(i) = box;
    }

    m_groupCaption = makeLabel(this, QStringLiteral("Група"), true);
    place(m_groupCaption, QRect(1080, 120, 9615, 375), kSansSerif, 12);
    for (int k = 0; k < int(m_axisLabels.size()); ++k) {
        const SelectionLayout::LabelDesign design = SelectionLayout::axisLabelDesign(k);
        m_axisLabels.at(k) = k >= 11 ? makeLabel<PeriodLabel>(this, design.caption, true)
                                     : makeLabel(this, design.caption, true);
        place(m_axisLabels.at(k), design.rect, kSansSerif, design.pointSize);
    }
    m_lanthanidesLabel = makeLabel(this, QStringLiteral("*Лантаноїди"), false);
    place(m_lanthanidesLabel, QRect(5018, 7515, 945, 225), kSerif, 9);
    m_actinidesLabel = makeLabel(this, QStringLiteral("**Актиноїди"), false);
    place(m_actinidesLabel, QRect(4988, 8400, 1005, 225), kSerif, 9);

    m_adminNameFrame = new QGroupBox(QStringLiteral("Ім'я адміністратора"), this);
    place(m_adminNameFrame, QRect(480, 9240, 3375, 615), kSansSerif, 8);
    paintControlColour(m_adminNameFrame);
    m_adminNameFrame->setAutoFillBackground(true);
    m_adminNameField = new QLineEdit(m_adminNameFrame);
    place(m_adminNameField, QRect(120, 240, 2175, 285), kSansSerif, 8);
    // The field's caption is the frame's title, which a screen reader does not
    // connect to the field by itself.
    m_adminNameField->setAccessibleName(m_adminNameFrame->title());
    m_storeNameButton = new GraphicalButton(QStringLiteral("Задати"), m_adminNameFrame);
    place(m_storeNameButton, QRect(2400, 270, 855, 255), kSansSerif, 8);

    m_defaultButton = new GraphicalButton(QStringLiteral("Задати пареметри по замовчуванню"), this);
    place(m_defaultButton, QRect(3960, 9360, 3255, 495), kSansSerif, 8);
    m_clearButton = new GraphicalButton(QStringLiteral("Очистити все"), this);
    place(m_clearButton, QRect(7320, 9360, 3255, 495), kSansSerif, 8);
    for (QPushButton* button : {m_defaultButton, m_clearButton, m_storeNameButton}) {
        paintControlColour(button);
        button->setAutoDefault(false);
    }
    connect(m_defaultButton, &QPushButton::clicked, this, &SelectionWindow::applyDefault);
    connect(m_clearButton, &QPushButton::clicked, this, &SelectionWindow::clearAll);
    connect(m_storeNameButton, &QPushButton::clicked, this, &SelectionWindow::storeAdminName);

    // The boxes show the shared catalogue as it is now; the load below only
    // adds what the data file and the store say.
    for (int i = 0; i < kElementCount; ++i) showBoxState(i, m_catalogue[i].selected);
    showCatalogueTexts();
    m_backdrop->lower();
    setScale(1.0);
}

QWidget* SelectionWindow::place(QWidget* widget, const QRect& twips, const QString& fontFamily,
                                double pointSize) {
    m_placed.push_back({widget, twips, fontFamily, pointSize});
    return widget;
}

void SelectionWindow::setScale(double scale) {
    m_scale = std::clamp(scale, 0.1, std::max(1.0, m_zoom));
    const QSize design = SelectionLayout::designSizePx();
    setFixedSize(int(design.width() * m_scale + 1e-9), int(design.height() * m_scale + 1e-9));
    // Points already grow with the screen's DPI: the fonts keep the design's
    // proportion to the boxes at any DPI.
    const double fontScale = m_scale / m_dpiFactor;
    setFont(designFont(kSansSerif, 8 * fontScale));
    m_backdrop->setGeometry(rect());
    for (const Placed& placed : m_placed) {
        placed.widget->setGeometry(SelectionLayout::scaledPx(placed.twips, m_scale));
        placed.widget->setFont(designFont(placed.fontFamily, placed.pointSize * fontScale));
    }
    // Text does not shrink exactly with its font: the row captions, which have
    // no border, may grow about their centre rather than clip their words.
    for (QLabel* caption : {m_lanthanidesLabel, m_actinidesLabel}) {
        const int wanted = caption->sizeHint().width();
        if (wanted > caption->width()) {
            caption->setGeometry(caption->geometry().adjusted(
                -(wanted - caption->width() + 1) / 2, 0, (wanted - caption->width()) / 2, 0));
        }
    }
}

void SelectionWindow::placeOnScreen(QScreen* screen) { m_centring->place(screen); }

void SelectionWindow::load() {
    tileBackground();

    for (ElementBox* box : m_boxes) box->setBackgroundColour(SelectionLayout::loadingColour());

    // In the double-height period labels the digit stands on the second line.
    for (int k = 11; k <= 14; ++k) {
        m_axisLabels.at(k)->setText(QLatin1Char('\n') +
                                    SelectionLayout::axisLabelDesign(k).caption);
    }

    drawPeriodWord();
    drawCellBorders();
    m_backdrop->update();

    for (int i = 0; i < kElementCount; ++i) {
        m_boxes.at(i)->setBackgroundColour(SelectionLayout::blockColour(i));
    }

    // From here on each step needs the one before; the first failure ends the
    // load and the window keeps what it has.
    const DataFileStatus texts = loadElementTexts(m_decodedText, m_catalogue);
    showCatalogueTexts();
    if (!texts.ok) return;

    if (!m_selection->loadFromStore()) return;

    // The store keeps only a hash of the name, so there is nothing to show.
    m_adminNameField->clear();
}

QAbstractButton* SelectionWindow::elementBox(int index) const { return m_boxes.at(index); }
QLabel* SelectionWindow::axisLabel(int index) const { return m_axisLabels.at(index); }
QLabel* SelectionWindow::lanthanidesLabel() const { return m_lanthanidesLabel; }
QLabel* SelectionWindow::actinidesLabel() const { return m_actinidesLabel; }
QLabel* SelectionWindow::groupCaption() const { return m_groupCaption; }
QGroupBox* SelectionWindow::adminNameFrame() const { return m_adminNameFrame; }
QLineEdit* SelectionWindow::adminNameField() const { return m_adminNameField; }
QPushButton* SelectionWindow::defaultButton() const { return m_defaultButton; }
QPushButton* SelectionWindow::clearButton() const { return m_clearButton; }
QPushButton* SelectionWindow::storeNameButton() const { return m_storeNameButton; }
QLabel* SelectionWindow::tileHolder() const { return m_tileHolder; }

const QImage& SelectionWindow::backgroundImage() const { return m_background->image(); }

void SelectionWindow::tileBackground() {
    m_tileCommands.clear();
    m_tileCount = 0;
    m_tileX = 0.0F;
    m_tileY = 0.0F;

    const QSizeF tile(pxToTwips(m_tileHolder->width()), pxToTwips(m_tileHolder->height()));
    // The drawing is at design size: the window's frame counts at that size too.
    const QSizeF window(pxToTwips(frameGeometry().width() / m_scale),
                        pxToTwips(frameGeometry().height() / m_scale));
    const QList<QPointF> positions = SelectionLayout::tilePositions(window, tile);
    m_tileCommands.reserve(positions.size());
    for (const QPointF& position : positions) {
        ++m_tileCount;
        m_tileX = float(position.x());
        m_tileY = float(position.y());
        BackgroundTile painter;
        painter.place(m_tileX, m_tileY, m_tileHolder);
        m_tileCommands.push_back(painter);
        m_tileCommands.at(m_tileCount - 1).paint(*m_background);
    }

    m_background->clear();
    for (int k = 1; k <= m_tileCount; ++k) m_tileCommands.at(k - 1).paint(*m_background);
}

void SelectionWindow::drawPeriodWord() {
    const QString word = QStringLiteral("Період");
    QFont font = designFont(QStringLiteral("Times New Roman"), 10);
    font.setPixelSize(14);

    QPainter painter(&m_background->image());
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics = painter.fontMetrics();
    const double a = pxToTwips(metrics.horizontalAdvance(word));
    const double b = pxToTwips(metrics.height());
    const QPointF origin = SelectionLayout::periodWordOrigin(a, b);

    painter.translate(twipsToPx(origin.x()), twipsToPx(origin.y()));
    painter.rotate(-90);
    // The origin is the top-left of the word's line, as the word runs upwards.
    painter.drawText(QPointF(0, metrics.ascent()), word);
    m_background->update();
}

void SelectionWindow::drawCellBorders() {
    QPainter painter(&m_background->image());
    painter.setPen(QPen(Qt::black, 1));
    for (const QLineF& line : SelectionLayout::cellBorderSegments()) {
        painter.drawLine(QLineF(twipsToPx(line.x1()), twipsToPx(line.y1()), twipsToPx(line.x2()),
                                twipsToPx(line.y2())));
    }
    m_background->update();
}

void SelectionWindow::showBoxState(int index, bool ticked) {
    ElementBox* box = m_boxes.at(index);
    const QSignalBlocker blocker(box);
    box->setChecked(ticked);
    box->setCaptionColour(ticked ? SelectionLayout::tickedCaptionColour() : QColor(Qt::black));
}

void SelectionWindow::showCatalogueTexts() {
    for (int i = 0; i < kElementCount; ++i) {
        m_boxes.at(i)->setToolTip(m_catalogue[i].name);
        m_boxes.at(i)->setProperty("tag", m_catalogue[i].pronunciation);
    }
}

void SelectionWindow::toggleElement(int index) {
    const bool ticked = m_boxes.at(index)->isChecked();
    m_selection->setTicked(index, ticked);
    // A box the selection refuses goes back to what the catalogue holds.
    if (m_catalogue[index].selected != ticked) showBoxState(index, m_catalogue[index].selected);
}

void SelectionWindow::applyDefault() { m_selection->applyDefault(); }

void SelectionWindow::clearAll() { m_selection->clearAll(); }

void SelectionWindow::storeAdminName() {
    if (AdminName::store(m_store, m_adminNameField->text())) {
        m_messages.show(this, QMessageBox::Information, Titles::program,
                        QStringLiteral("Ім'я адміністратора задано."), QMessageBox::Ok);
    } else {
        m_messages.show(this, QMessageBox::Warning, Titles::program,
                        QStringLiteral("Ім'я адміністратора не вдалося зберегти."),
                        QMessageBox::Ok);
    }
    // A window manager may give the keyboard to the main window once the box
    // is gone, where typed letters would become a pupil's answer.
    takeBackKeyboard(this);
    m_adminNameField->setFocus(Qt::OtherFocusReason);
}

void SelectionWindow::bringUp() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    if (!focusWidget() || !isAncestorOf(focusWidget())) m_boxes.at(0)->setFocus();
}

void SelectionWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opened from the main window, whose keys would otherwise go on being answers.
    activateWindow();
    QWidget* focus = focusWidget();
    if (!focus || !isAncestorOf(focus)) m_boxes.at(0)->setFocus(Qt::ActiveWindowFocusReason);
}

void SelectionWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Not in the task bar, an iconified window would be out of reach: it comes back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible()) {
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && isVisible()) bringUp();
        });
    }
}

void SelectionWindow::keyPressEvent(QKeyEvent* event) {
    // Alt+F4 closes this window even where no window manager does it.
    const auto mods =
        event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier);
    if (event->key() == Qt::Key_F4 && mods == Qt::AltModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
