#include "selectionwindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "adminname.h"
#include "canvas.h"
#include "datafile.h"
#include "elementbox.h"
#include "fonts.h"
#include "messageboxes.h"
#include "selection.h"
#include "selectionlayout.h"
#include "settingsstore.h"
#include "units.h"

namespace {

const QColor kControlColour(255, 224, 192);
const QString kProgramTitle = QStringLiteral("Chemarin");

int px(double twips) { return qRound(twipsToPx(twips)); }

QRect toPixels(const QRect& twips) {
    return {px(twips.left()), px(twips.top()), px(twips.width()), px(twips.height())};
}

// System colour 12, the application workspace: a mid grey of the palette.
QColor workspaceColour() { return QApplication::palette().color(QPalette::Mid); }

QLabel* makeLabel(QWidget* parent, const QString& caption, const QRect& twips, const QFont& font,
                  bool bordered) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(toPixels(twips));
    label->setFont(font);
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

void fon::SetValues(float X1, float Y1, const QLabel* im) {
    m_X1 = X1;
    m_Y1 = Y1;
    m_im = im;
}

void fon::Execute(Canvas& pic) const {
    if (m_im == nullptr) return;
    const QPixmap picture = m_im->pixmap();
    if (picture.isNull()) return;
    QPainter painter(&pic.image());
    painter.drawPixmap(QPointF(twipsToPx(m_X1), twipsToPx(m_Y1)), picture);
    pic.update();
}

SelectionWindow::SelectionWindow(const QString& programFolder, ElementCatalogue& catalogue,
                                 SettingsStore& store, MessageBoxes& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_programFolder(programFolder),
      m_catalogue(catalogue),
      m_store(store),
      m_selection(std::make_unique<SelectionEditor>(catalogue, store)),
      m_messages(messages) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Вибір елементів"));
    setFixedSize(px(SelectionLayout::kClientWidth), px(SelectionLayout::kClientHeight));
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8));

    m_selection->setTickObserver([this](int index, bool ticked) { showBoxState(index, ticked); });

    buildControls();
    formLoad();
}

SelectionWindow::~SelectionWindow() = default;

void SelectionWindow::buildControls() {
    m_background = new Canvas(this);
    m_background->setGeometry(rect());
    m_background->setBackground(palette().color(QPalette::Window));

    m_image1 = new QLabel(this);
    m_image1->setGeometry(0, 0, px(SelectionLayout::kTileWidth), px(SelectionLayout::kTileHeight));
    m_image1->setPixmap(QPixmap(QStringLiteral(":/admin/paper_tile.png")));
    m_image1->hide();

    const QFont boxFont = designFont(QStringLiteral("Times New Roman"), 18);
    for (int i = 0; i < kElementCount; ++i) {
        auto* box = new ElementBox(this);
        box->setGeometry(toPixels(SelectionLayout::boxRect(i)));
        box->setFont(boxFont);
        box->setText(m_catalogue[i].symbol);
        box->setEnabled(SelectionEditor::canBeTicked(i));
        connect(box, &QAbstractButton::toggled, this, [this, i](bool) { Check1_Click(i); });
        m_boxes.at(i) = box;
    }

    m_label4 = makeLabel(this, QStringLiteral("Група"), QRect(1080, 120, 9615, 375),
                         designFont(QStringLiteral("MS Sans Serif"), 12), true);
    for (int k = 0; k < int(m_label1.size()); ++k) {
        const SelectionLayout::LabelDesign design = SelectionLayout::label1(k);
        m_label1.at(k) =
            makeLabel(this, design.caption, design.rect,
                      designFont(QStringLiteral("MS Sans Serif"), design.pointSize), true);
    }
    const QFont rowFont = designFont(QStringLiteral("Times New Roman"), 9);
    m_label2 =
        makeLabel(this, QStringLiteral("*Лантаноїди"), QRect(5018, 7515, 945, 225), rowFont, false);
    m_label3 = makeLabel(this, QStringLiteral("**Актиноїди"), QRect(4988, 8400, 1005, 225), rowFont,
                         false);

    m_frame1 = new QGroupBox(QStringLiteral("Ім'я адміністратора"), this);
    m_frame1->setGeometry(toPixels(QRect(480, 9240, 3375, 615)));
    paintControlColour(m_frame1);
    m_frame1->setAutoFillBackground(true);
    m_text1 = new QLineEdit(m_frame1);
    m_text1->setGeometry(toPixels(QRect(120, 240, 2175, 285)));
    m_command3 = new QPushButton(QStringLiteral("Задати"), m_frame1);
    m_command3->setGeometry(toPixels(QRect(2400, 270, 855, 255)));

    m_command1 = new QPushButton(QStringLiteral("Задати пареметри по замовчуванню"), this);
    m_command1->setGeometry(toPixels(QRect(3960, 9360, 3255, 495)));
    m_command2 = new QPushButton(QStringLiteral("Очистити все"), this);
    m_command2->setGeometry(toPixels(QRect(7320, 9360, 3255, 495)));
    for (QPushButton* button : {m_command1, m_command2, m_command3}) {
        paintControlColour(button);
        button->setAutoDefault(false);
    }
    connect(m_command1, &QPushButton::clicked, this, &SelectionWindow::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &SelectionWindow::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &SelectionWindow::Command3_Click);

    // The boxes show the shared catalogue as it is now; the load below only
    // adds what the data file and the store say.
    for (int i = 0; i < kElementCount; ++i) showBoxState(i, m_catalogue[i].selected);
    showCatalogueTexts();
    m_background->lower();
}

void SelectionWindow::formLoad() {
    tileBackground();

    for (ElementBox* box : m_boxes) box->setBackgroundColour(SelectionLayout::loadingColour());

    // In the double-height period labels the digit stands on the second line.
    for (int k = 11; k <= 14; ++k) {
        m_label1.at(k)->setText(QLatin1Char('\n') + SelectionLayout::label1(k).caption);
    }

    drawPeriodWord();
    drawCellBorders();

    for (int i = 0; i < kElementCount; ++i) {
        m_boxes.at(i)->setBackgroundColour(SelectionLayout::blockColour(i));
    }

    // From here on each step needs the one before; the first failure ends the
    // load and the window keeps what it has.
    const DataFileStatus texts = loadElementTexts(m_programFolder, m_catalogue);
    showCatalogueTexts();
    if (!texts.ok) return;

    if (!m_selection->loadFromStore()) return;

    // The store keeps only a hash of the name, so there is nothing to show.
    m_text1->clear();
}

QAbstractButton* SelectionWindow::Check1(int index) const { return m_boxes.at(index); }
QLabel* SelectionWindow::Label1(int index) const { return m_label1.at(index); }
QLabel* SelectionWindow::Label2() const { return m_label2; }
QLabel* SelectionWindow::Label3() const { return m_label3; }
QLabel* SelectionWindow::Label4() const { return m_label4; }
QGroupBox* SelectionWindow::Frame1() const { return m_frame1; }
QLineEdit* SelectionWindow::Text1() const { return m_text1; }
QPushButton* SelectionWindow::Command1() const { return m_command1; }
QPushButton* SelectionWindow::Command2() const { return m_command2; }
QPushButton* SelectionWindow::Command3() const { return m_command3; }
QLabel* SelectionWindow::Image1() const { return m_image1; }

const QImage& SelectionWindow::backgroundImage() const { return m_background->image(); }

void SelectionWindow::tileBackground() {
    m_tileCommands.clear();
    m_lastCmd = 0;
    m_tileX = 0.0F;
    m_tileY = 0.0F;

    const QSizeF tile(pxToTwips(m_image1->width()), pxToTwips(m_image1->height()));
    const QSizeF window(pxToTwips(frameGeometry().width()), pxToTwips(frameGeometry().height()));
    const QList<QPointF> positions = SelectionLayout::tilePositions(window, tile);
    m_tileCommands.reserve(positions.size());
    for (const QPointF& position : positions) {
        ++m_lastCmd;
        m_tileX = float(position.x());
        m_tileY = float(position.y());
        fon painter;
        painter.SetValues(m_tileX, m_tileY, m_image1);
        m_tileCommands.push_back(painter);
        m_tileCommands.at(m_lastCmd - 1).Execute(*m_background);
    }

    m_background->clear();
    for (int k = 1; k <= m_lastCmd; ++k) m_tileCommands.at(k - 1).Execute(*m_background);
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
    box->setCaptionColour(ticked ? workspaceColour() : QColor(Qt::black));
}

void SelectionWindow::showCatalogueTexts() {
    for (int i = 0; i < kElementCount; ++i) {
        m_boxes.at(i)->setToolTip(m_catalogue[i].name);
        m_boxes.at(i)->setProperty("tag", m_catalogue[i].pronunciation);
    }
}

void SelectionWindow::Check1_Click(int index) {
    const bool ticked = m_boxes.at(index)->isChecked();
    m_selection->setTicked(index, ticked);
    // A box the selection refuses goes back to what the catalogue holds.
    if (m_catalogue[index].selected != ticked) showBoxState(index, m_catalogue[index].selected);
}

void SelectionWindow::Command1_Click() { m_selection->applyDefault(); }

void SelectionWindow::Command2_Click() { m_selection->clearAll(); }

void SelectionWindow::Command3_Click() {
    if (AdminName::store(m_store, m_text1->text())) {
        m_messages.show(this, QMessageBox::Information, kProgramTitle,
                        QStringLiteral("Ім'я адміністратора задано."), QMessageBox::Ok);
    } else {
        m_messages.show(this, QMessageBox::Warning, kProgramTitle,
                        QStringLiteral("Ім'я адміністратора не вдалося зберегти."),
                        QMessageBox::Ok);
    }
}
