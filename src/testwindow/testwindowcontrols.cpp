// The test window's controls as the design has them: captions with their
// shadows, the three picture buttons and the administrator's two buttons.
#include "testwindowcontrols.h"

#include <QApplication>
#include <QLabel>

#include "commandbutton.h"
#include "picturebutton.h"
#include "testwindow.h"

namespace {

// The red pair goes to both the exit and the help button; kNextRest also becomes m_nextButtonBack,
// the Next button's colour as the window reports it.
const QColor kExitRest(192, 0, 0);
const QColor kExitHot(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kNextRest(192, 255, 192);

// Read from the application palette at each call, so the labels take the palette in force when
// they are built.
QColor systemColour(QPalette::ColorRole role) { return QApplication::palette().color(role); }

}  // namespace

// Builds the five caption pairs, each a front widget and a shadow on this window, and gives them
// starting places in design twips; placeLabels later replaces the vertical places of the prompt,
// task and answer pairs and keeps each x.
void TestWindow::buildLabels() {
    const QColor highlighted = systemColour(QPalette::HighlightedText);
    const QColor buttonText = systemColour(QPalette::ButtonText);
    m_promptLabel = LabelPair::make(this, QStringLiteral("Label3"), times(27.75), highlighted,
                                    buttonText, true);
    // Set before the task pair is made, so the stored size and the pair's font start equal.
    m_taskFontSize = kTaskFontSize;
    m_taskLabel = LabelPair::make(this, QStringLiteral("Label1"), times(m_taskFontSize), Qt::white,
                                  Qt::black, true);
    m_answerLabel =
        LabelPair::make(this, QStringLiteral("Label2"), times(41.25), Qt::white, Qt::black, true);
    m_layoutLabel =
        LabelPair::make(this, QStringLiteral("Label4"), designFont(QStringLiteral("Arial"), 14.25),
                        highlighted, systemColour(QPalette::WindowText), false);
    m_countLabel = LabelPair::make(this, QStringLiteral("Label5"), times(18, true), highlighted,
                                   buttonText, false);
    // Label5 numbers its members the other way round: (0) is the front.
    m_countLabel.front->setObjectName(QStringLiteral("Label5_0"));
    m_countLabel.shadow->setObjectName(QStringLiteral("Label5_1"));
    m_countLabel.setToolTip(QStringLiteral("Всіх завдань"));

    m_promptLabel.setText(QStringLiteral("Назвати елемент"));
    m_promptLabel.front->move(twipsRect(0, 0, 0, 0).topLeft());
    m_promptLabel.shadow->move(twipsRect(1575, 0, 0, 0).topLeft());
    m_taskLabel.setText(QStringLiteral("Na"));
    m_taskLabel.front->move(twipsRect(1965, 0, 0, 0).topLeft());
    m_taskLabel.shadow->move(twipsRect(2025, 75, 0, 0).topLeft());
    m_answerLabel.setText(QString());
    // Read by the name of what it holds, also while nothing is typed yet.
    m_answerLabel.front->setAccessibleDescription(QStringLiteral("Ваша відповідь"));
    m_answerLabel.front->move(twipsRect(1320, 3120, 0, 0).topLeft());
    m_answerLabel.shadow->move(twipsRect(1320, 3240, 0, 0).topLeft());
    m_layoutLabel.front->move(twipsRect(120, 120, 0, 0).topLeft());
    m_layoutLabel.shadow->move(twipsRect(120, 120, 0, 0).topLeft());
    m_countLabel.front->move(twipsRect(2400, 1320, 0, 0).topLeft());
    m_countLabel.shadow->move(twipsRect(2520, 1320, 0, 0).topLeft());
}

// Creates the three picture buttons and the two administrator buttons and wires their clicks; no
// picture button takes focus, so keys stay with the window for the typed answer.
void TestWindow::buildButtons() {
    // The shared setup of one picture button: object name, geometry, font and a tooltip that
    // doubles as its accessible name.
    const auto place = [this](PictureButton* b, const char* name, const QRect& geometry,
                              const QFont& font, const QString& tip) {
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setFont(font);
        b->setToolTip(tip);
        // Screen readers (and the end-to-end tests) name the picture buttons by their tips.
        b->setAccessibleName(tip);
        b->setFocusPolicy(Qt::NoFocus);
    };
    const QFont arialBlack = designFont(QStringLiteral("Arial Black"), 14.25);
    const PictureButton::Looks red{kExitRest, kExitHot, Qt::white};
    m_exitButton = new PictureButton(PictureButton::Face::Cross, red, this);
    place(m_exitButton, "Picture1", twipsRect(6480, 120, 375, 375), arialBlack,
          QStringLiteral("Вийти"));
    m_helpButton = new PictureButton(PictureButton::Face::Question, red, this);
    place(m_helpButton, "Picture5", twipsRect(6000, 120, 375, 375), arialBlack,
          QStringLiteral("Довідка"));
    PictureButton::Looks green{kNextRest, QColor(0, 255, 0), kBlue};
    green.pressedFromRest = true;
    green.releaseKeepsColour = true;
    green.restsWhilePressed = true;
    // Next gets the green looks with all three extra flags set; exit and help share the red looks
    // and differ only in face.
    m_nextButton = new PictureButton(PictureButton::Face::Next, green, this);
    place(m_nextButton, "Picture2", twipsRect(2400, 2880, 1695, 375), times(15.75),
          QStringLiteral("Наступний елемент"));
    m_nextButtonBack = kNextRest;
    connect(m_exitButton, &PictureButton::clicked, this, &TestWindow::exitClicked);
    connect(m_nextButton, &PictureButton::clicked, this, &TestWindow::nextClicked);
    // The lambda reads m_userMode at click time, so after setUserMode the button asks for the help
    // file of the new mode.
    connect(m_helpButton, &PictureButton::clicked, this,
            [this] { emit helpRequested(helpFileFor(m_userMode)); });

    m_parametersButton = new CommandButton(QStringLiteral("Параметри"), this);
    m_parametersButton->setObjectName(QStringLiteral("Command1"));
    m_parametersButton->setGeometry(twipsRect(120, 600, 1335, 375));
    m_resultsButton = new CommandButton(QStringLiteral("Переглянути результати"), this);
    m_resultsButton->setObjectName(QStringLiteral("Command2"));
    m_resultsButton->setGeometry(twipsRect(120, 1080, 1335, 615));
    // A teacher without a mouse reaches them by F2 and F3, or by Tab (letters
    // always go to the answer). A click leaves the keyboard with the window.
    m_parametersButton->setToolTip(QStringLiteral("Параметри (F2)"));
    m_resultsButton->setToolTip(QStringLiteral("Переглянути результати (F3)"));
    // Both buttons start hidden and share one font; only Tab gives them focus.
    for (QPushButton* b : {m_parametersButton, m_resultsButton}) {
        b->setFont(times(9.75));
        b->setFocusPolicy(Qt::TabFocus);
        b->hide();
    }
    // Clicks are passed on as the window's own signals; the window opens neither the parameters
    // nor the results itself.
    connect(m_parametersButton, &QPushButton::clicked, this, &TestWindow::parametersRequested);
    connect(m_resultsButton, &QPushButton::clicked, this, &TestWindow::resultsRequested);
}

// Stacks the task caption right under the prompt caption and puts each shadow kShadow below its
// front; the task front must move first, since its shadow reads the new y. Example: a prompt at y
// 0 and 40 px tall puts the task front at y 40 and its shadow at 40 + kShadow.
void TestWindow::placeLabels() {
    moveTo(m_taskLabel.front, m_taskLabel.front->x(),
           m_promptLabel.front->y() + m_promptLabel.front->height());
    moveTo(m_taskLabel.shadow, m_taskLabel.shadow->x(), m_taskLabel.front->y() + kShadow);
    moveTo(m_answerLabel.shadow, m_answerLabel.shadow->x(), m_answerLabel.front->y() + kShadow);
    moveTo(m_promptLabel.shadow, m_promptLabel.shadow->x(), m_promptLabel.front->y() + kShadow);
}
