/*
 * The test window is a frameless widget that holds the captions, the buttons, the grade indicator
 * and the task table, and passes the test engine's reports on to them. The constructor builds the
 * widgets and makes the window the engine's view. load() reads the data once, reports any read
 * failure and starts a timed fade-in. layoutPass() runs on every resize: it places the controls
 * from layoutTestWindow and then gives the table its layout. An application-wide event filter
 * takes every key meant for the window or its children, in this order: teacher keys, then Enter,
 * Alt+F4 and F1, then typed characters for the engine. The engine's reports, such as taskShown,
 * gradeChanged and answerJudged, update the widgets, and screen-reader announcements are merged
 * into one per event-loop turn.
 */
#include "testwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "accessibility.h"
#include "fonts.h"
#include "gradeindicator.h"
#include "helpviewer.h"
#include "keyboardlayouts.h"
#include "messageboxes.h"
#include "opacity.h"
#include "pause.h"
#include "picturebutton.h"
#include "programkeyboard.h"
#include "tasktable.h"
#include "tasktableaccessible.h"
#include "testwindowcontrols.h"
#include "testwindowlayout.h"
#include "titles.h"
#include "units.h"

namespace {

// Both the main Enter key and the keypad Enter count.
bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Only Alt on its own counts; Shift or Ctrl added to it make the key something else, while
// modifiers outside these three are ignored.
bool isAltF4(const QKeyEvent* e) {
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return e->key() == Qt::Key_F4 && mods == Qt::AltModifier;
}

}  // namespace

TestWindow::TestWindow(const QString& dataFolder, Services services, QWidget* parent)
    : QWidget(parent),
      m_dataFolder(dataFolder),
      m_services(services),
      m_engine(services.catalogue, services.store, services.layouts, services.random,
               services.records) {
    // Registers the resources compiled under the name testwindow before any widget loads them.
    Q_INIT_RESOURCE(testwindow);
    m_engine.setView(this);
    installTestWindowAccessibility();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // The caption stays the design's; a screen reader says what the window is.
    setAccessibleName(QStringLiteral("Chemarin — тест"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFont(times(2.25));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The starting size is given in twips and may change with the first layout pass.
    resize(twipsRect(0, 0, 6975, 4470).size());
    buildLabels();
    buildButtons();

    m_gradeIndicator = new GradeIndicator(this);
    m_gradeIndicator->setGeometry(twipsRect(480, 1560, 5895, 255));
    m_taskTable = new TaskTable(m_engine.state(), this);
    m_taskTable->setGeometry(twipsRect(480, 1920, 6135, 1335));
    // The texts are made a child of the table, so TaskTableTexts::of finds them when the factory
    // installed above builds the table's accessible interface.
    m_tableTexts = new TaskTableTexts(m_taskTable, m_engine.state());
    // The answer line and the Next box stay above the table should they meet.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_answerLabel.shadow, m_answerLabel.front, m_nextButton})
        w->raise();

    m_fadeTimer = new QTimer(this);
    // Each 5 ms tick raises the fade level by 10, so the window is opaque after 24 ticks, about
    // 120 ms at the earliest.
    m_fadeTimer->setInterval(5);
    connect(m_fadeTimer, &QTimer::timeout, this, &TestWindow::fadeStep);
    // Key preview: every key for this window or any child comes here first.
    qApp->installEventFilter(this);
}

TestWindow::~TestWindow() = default;

void TestWindow::setUserMode(UserMode mode) {
    m_userMode = mode;
    // The mode is kept both here and in the engine's state; load() copies it into the state again.
    m_engine.state().userMode = mode;
}

void TestWindow::showMessage(QMessageBox::Icon icon, const QString& text) {
    m_services.messages.show(this, icon, Titles::elements, text, QMessageBox::Ok);
}

void TestWindow::setScreenWidthOverride(int logicalPx) { m_screenWidthOverride = logicalPx; }

int TestWindow::screenWidthPx() const {
    // A positive override wins. Otherwise the width comes from the window's screen, then the
    // primary screen, then 1024 when there is neither.
    if (m_screenWidthOverride > 0) return m_screenWidthOverride;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

void TestWindow::load() {
    // Only the first call loads; later calls return at once.
    if (m_loaded) return;
    m_loaded = true;
    m_engine.state().userMode = m_userMode;
    placeLabels();
    const LoadReport report = m_engine.load(m_dataFolder);
    QStringList problems;
    if (!report.data.ok) problems << report.data.error;
    // The texts error is added only when it differs from the data error, so one failure is not
    // listed twice.
    if (!report.texts.ok && report.texts.error != report.data.error) problems << report.texts.error;
    if (!problems.isEmpty()) {
        showMessage(QMessageBox::Warning,
                    QStringLiteral("Не вдалося прочитати дані про елементи (файл \"DATA.elm\"). "
                                   "Назви та вимови елементів будуть порожні.\n\n") +
                        problems.join(QLatin1Char('\n')));
    }
    m_fadeLevel = 0;
    applyOpacityAndShape(0);
    m_fadeTimer->start();
}

void TestWindow::unload() {
    m_engine.unload();
    // Lets the events queued by the engine's unload run before help windows close and the
    // one-second pause.
    QCoreApplication::processEvents();
    m_services.help.closeAll();
    m_services.pause.pause(1000);
    unsetCursor();
}

void TestWindow::showAdminButtons() {
    m_parametersButton->show();
    m_resultsButton->show();
}

// ---- layout ----

void TestWindow::fitTaskLabel(int maxHeight) {
    // The task text gives way on a window too short for the design (a small
    // screen at a high scale), one point at a time until it fits.
    while (m_taskLabel.front->height() > maxHeight && m_taskFontSize > 8) {
        // The size shrinks in proportion to the overflow, minus one point, with a floor of 8. For
        // example, 20 points, a 100 px label and a 60 px limit give 20*60/100-1 = 11. The loop
        // depends on setText below changing the label's height; once the floor of 8 is reached,
        // the loop stops in any case.
        m_taskFontSize =
            std::max(8.0, m_taskFontSize * maxHeight / m_taskLabel.front->height() - 1);
        for (QLabel* l : {m_taskLabel.front, m_taskLabel.shadow}) l->setFont(times(m_taskFontSize));
        m_taskLabel.setText(m_taskLabel.front->text());
    }
}

QList<QWidget*> TestWindow::shadowedControls() const {
    // These are the controls that paintEvent gives a black drop shadow.
    return {m_exitButton, m_nextButton, m_gradeIndicator, m_taskTable, m_helpButton};
}

void TestWindow::layoutPass() {
    // A window with no area yet is not laid out.
    if (width() <= 0 || height() <= 0) return;
    const int sw = screenWidthPx();
    raise();

    if (m_taskFontSize != kTaskFontSize) {  // shrunk for a smaller window before
        m_taskFontSize = kTaskFontSize;
        for (QLabel* l : {m_taskLabel.front, m_taskLabel.shadow}) l->setFont(times(m_taskFontSize));
        m_taskLabel.setText(m_taskLabel.front->text());
    }
    // The count is set before measuring, because its label's size is one of the layout inputs.
    m_countLabel.setText(QString::number(m_engine.state().taskTotal));
    TestWindowMeasures measures{size(),
                                sw,
                                m_exitButton->size(),
                                m_helpButton->size(),
                                m_nextButton->size(),
                                m_taskLabel.front->height(),
                                m_answerLabel.front->height(),
                                m_countLabel.front->size(),
                                m_gradeIndicator->height(),
                                m_taskTable->scrollBar()->height()};
    TestWindowGeometry g = layoutTestWindow(measures);
    // When the design leaves the task caption less height than it needs, the caption is shrunk and
    // the layout is run again with the new height.
    if (g.taskLabelMaxHeight < measures.taskLabelHeight) {
        fitTaskLabel(g.taskLabelMaxHeight);
        measures.taskLabelHeight = m_taskLabel.front->height();
        g = layoutTestWindow(measures);
    }
    // The background gradient is rebuilt for the new height and pixel ratio; the buttons below
    // take their colours from it at their own y.
    m_background = GradientColumn(height(), devicePixelRatioF());

    m_taskLabel.centre(width(), kShadow);
    m_promptLabel.centre(width(), kShadow);
    m_answerLabel.centre(width(), kShadow);
    moveTo(m_answerLabel.front, m_answerLabel.front->x(), g.answerTop);
    moveTo(m_answerLabel.shadow, m_answerLabel.shadow->x(), g.answerTop + kShadow);
    moveTo(m_layoutLabel.shadow, m_layoutLabel.front->x() + kShadow,
           m_layoutLabel.front->y() + kShadow);

    m_exitButton->move(g.exitButton);
    m_helpButton->move(g.helpButton);
    m_nextButton->move(g.nextButton);
    m_gradeIndicator->setGeometry(g.indicator);
    m_gradeIndicator->redraw(sw);
    m_taskTable->setGeometry(g.table);
    m_countLabel.front->move(g.countLabel);
    moveTo(m_countLabel.shadow, g.countLabel.x() + kShadow, g.countLabel.y() + kShadow);

    m_nextButtonBack = m_background.at(m_nextButton->y());
    m_nextButton->setRestColour(m_nextButtonBack);
    for (QPushButton* b : {m_parametersButton, m_resultsButton}) {
        QPalette pal = b->palette();
        const QColor face = m_background.at(b->y());
        pal.setColor(QPalette::Button, face);
        // The face is the gradient, not the theme's: so is the caption's colour.
        pal.setColor(QPalette::ButtonText, readableTextOn(face));
        b->setPalette(pal);
    }
    // Runs after the indicator is placed, because the table's first column starts at the
    // indicator's x.
    m_taskTable->setUp(sw, m_gradeIndicator->x(), g.scrollBar);

    m_exitButton->redrawFace();
    m_nextButton->setBackground(m_nextButtonBack);
    m_nextButton->redrawFace();
    m_helpButton->redrawFace();
    update();
}

void TestWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The gradient is painted only over the damaged rectangle. Each shadow is a black rectangle
    // offset by kShadow behind a control, which then paints over it.
    paintGradient(p, pxToTwips(width()), pxToTwips(height()), 100, event->rect());
    for (const QWidget* w : shadowedControls())
        p.fillRect(QRectF(w->x() + kShadow, w->y() + kShadow, w->width(), w->height()), Qt::black);
}

void TestWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every resize runs a full layout pass.
    layoutPass();
}

// ---- buttons and mouse ----

void TestWindow::exitClicked() {
    // m_exiting makes exit run once; it also stops keyDown, keyUp and teacher keys from acting
    // afterwards.
    if (m_exiting) return;
    m_exiting = true;
    setCursor(Qt::WaitCursor);
    unload();
    emit exitRequested();
}

void TestWindow::nextClicked() {
    // Once the test is finished, Next does nothing.
    if (m_engine.state().testFinished) return;
    m_engine.next();
}

void TestWindow::formMouseMove() {
    // Puts each button back in its resting look, ending any pressed or hover face.
    m_exitButton->showRest();
    m_nextButton->showRest();
    m_helpButton->showRest();
}

void TestWindow::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    formMouseMove();
}

void TestWindow::closeEvent(QCloseEvent* event) {
    // A close from the window manager (Alt+F4 there) is the exit button.
    if (!m_exiting) exitClicked();
    event->accept();
}

// ---- fade-in ----

void TestWindow::applyOpacityAndShape(int level) {
    // The level is clamped to 0..255 before it is passed on.
    m_services.opacity.setOpacity(this, std::clamp(level, 0, 255));
}

void TestWindow::fadeStep() {
    m_fadeLevel += 10;
    // Level 240 is reached on the 24th tick. The window is then made fully opaque instead of set
    // to 240, and the timer stops.
    if (m_fadeLevel >= 240) {
        m_services.opacity.makeOpaque(this);
        m_nextButton->update();
        m_fadeTimer->stop();
    } else {
        applyOpacityAndShape(m_fadeLevel);
    }
    update();
}

bool TestWindow::fadeRunning() const { return m_fadeTimer->isActive(); }

// ---- keyboard ----

bool TestWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Non-key events, and keys for widgets outside this window, pass through untouched.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || (target != this && !isAncestorOf(target))) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // A teacher key is consumed before the normal key handling sees it.
    if (type == QEvent::KeyPress && adminKey(key)) return true;
    if (type == QEvent::KeyPress)
        keyDown(key);
    else
        keyUp(key);
    return true;  // no child ever sees a key
}

bool TestWindow::adminKey(QKeyEvent* event) {
    // Teacher keys work only while the parameters button is shown (after showAdminButtons) and
    // before exit.
    if (m_exiting || !m_parametersButton->isVisible()) return false;
    const auto mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QList<QWidget*> ring{this, m_parametersButton, m_resultsButton};
    switch (event->key()) {
        case Qt::Key_F2:
            if (mods != Qt::NoModifier) return false;
            m_parametersButton->click();
            return true;
        case Qt::Key_F3:
            if (mods != Qt::NoModifier) return false;
            m_resultsButton->click();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            if (mods & (Qt::ControlModifier | Qt::AltModifier)) return false;
            const bool back = event->key() == Qt::Key_Backtab || mods == Qt::ShiftModifier;
            const qsizetype at = std::max<qsizetype>(0, ring.indexOf(focusWidget()));
            // Focus cycles over the window, parameters and results. Tab from results (index 2)
            // gives (2+1)%3 = 0, the window. Backtab from the window gives (0+2)%3 = 2. Focus on
            // any other widget counts as index 0 through the max with -1.
            const qsizetype next = (at + (back ? ring.size() - 1 : 1)) % ring.size();
            ring.at(next)->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // A button the teacher has tabbed to is pressed as any button is.
            auto* button = qobject_cast<QPushButton*>(focusWidget());
            if (!button || (button != m_parametersButton && button != m_resultsButton))
                return false;
            button->click();
            return true;
        }
        default:
            return false;
    }
}

void TestWindow::keyDown(QKeyEvent* event) {
    // Enter steps to the next task unless the test is finished. Alt+F4 exits and skips typing. F1
    // only shows the help button pressed; help opens on the key release.
    if (m_exiting) return;  // unloaded: the program is ending
    if (isEnter(event) && !m_engine.state().testFinished) {
        m_nextButton->showPressed();
        nextClicked();
    } else if (isAltF4(event)) {
        m_exitButton->showPressed();
        exitClicked();
        return;
    } else if (event->key() == Qt::Key_F1) {
        m_helpButton->showPressed();
    }
    keyPress(event);
}

void TestWindow::keyPress(QKeyEvent* event) {
    // No Alt combination ever types a character.
    if (event->modifiers().testFlag(Qt::AltModifier)) return;
    // Keys give the characters of the task's layout, even between a layout
    // switched by hand and the key release that switches it back.
    const QString text = ProgramKeyboard::translateKey(
        *event, m_engine.state().taskLayout.value_or(KeyboardLayout::English));
    // Only keys that give exactly one character reach the engine.
    if (text.size() != 1) return;
    m_engine.typeCharacter(text.at(0));
}

void TestWindow::keyUp(QKeyEvent* event) {
    // After Alt+F4 the window is unloaded: its release must not switch the
    // restored layout back to the task's.
    if (event->isAutoRepeat() || m_exiting) return;
    if (isEnter(event) && !m_engine.state().testFinished) {
        m_nextButton->showReleased();
    } else if (isAltF4(event)) {
        m_exitButton->showReleased();
    } else if (event->key() == Qt::Key_F1) {
        m_helpButton->showReleased();
        emit helpRequested(helpFileFor(m_userMode));
    }
    // Every key release puts the task's keyboard layout back and returns the buttons to rest.
    m_engine.enforceTaskLayout();
    formMouseMove();
}

// ---- the engine's reports ----

void TestWindow::taskShown(const TaskRecord& task, KeyboardLayout layout) {
    const bool english = layout == KeyboardLayout::English;
    // The language label and its tooltip follow the layout the task asks for.
    m_layoutLabel.setText(english ? QStringLiteral("EN") : QStringLiteral("UK"));
    m_layoutLabel.setToolTip(english ? QStringLiteral("Мова англійська")
                                     : QStringLiteral("Мова українська"));
    m_taskLabel.setText(task.shown);
    m_promptLabel.setText(task.prompt());
    // A new caption keeps its centre, not its left edge.
    m_taskLabel.centre(width(), kShadow);
    m_promptLabel.centre(width(), kShadow);
    announceLater();
}

void TestWindow::announceLater() {
    // A Next step reports the task before the grade: one announcement when
    // the step is over says both.
    if (m_announcePending) return;
    // The zero-delay single shot runs after the current event has been handled. The flag turns any
    // further calls in the same turn into no-ops, so one announcement covers both a task and a
    // grade.
    m_announcePending = true;
    QTimer::singleShot(0, this, [this] {
        m_announcePending = false;
        setAccessibleDescriptionAndTell(this, announcement());
    });
}

QString TestWindow::announcement() const {
    const TestState& s = m_engine.state();
    // Three cases: the test is over, all tasks are answered but Next has not been pressed, or a
    // task is on screen. With no task and nothing answered, the text is empty.
    if (s.testFinished) {
        return QStringLiteral("Тестування закінчено! ") + m_gradeIndicator->caption() +
               QLatin1Char('.');
    }
    if (!s.currentTask) {
        // The last task is answered; the next Next ends the test.
        return s.taskNo > 0 ? QStringLiteral("Усі завдання виконано. ") +
                                  m_gradeIndicator->caption() + QLatin1Char('.')
                            : QString();
    }
    // taskNo counts the answered tasks.
    QString text = QStringLiteral("%1: %2. Завдання %3 з %4.")
                       .arg(s.promptText, s.shownText)
                       .arg(s.taskNo + 1)
                       .arg(s.taskTotal);
    // Before the first answer the grade means nothing yet.
    if (s.taskNo > 0) text += QLatin1Char(' ') + m_gradeIndicator->caption() + QLatin1Char('.');
    // Example: with 2 tasks answered out of 10, the text says task 3 of 10 and adds the grade
    // caption.
    return text;
}

void TestWindow::answerChanged(const QString& answer) {
    m_answerLabel.setText(answer);
    m_answerLabel.centre(width(), kShadow);
}

void TestWindow::gradeChanged(const Grade& grade) {
    // A grade comes with each judged answer, which gives the window's own font
    // the table's size (12 points before the first layout); the caption is
    // measured in it.
    m_formFontSize = tableFontSize() > 0 ? tableFontSize() : 12;
    m_gradeIndicator->setCaptionMeasureSize(m_formFontSize);
    m_gradeIndicator->showGrade(grade, screenWidthPx());
    announceLater();
}

void TestWindow::answerJudged(const JudgedAnswer& judged) {
    const QString mark = markOf(judged.verdict);
    // The table and its texts get the same column number; only the texts add that number as row 0.
    m_taskTable->addColumn(judged.column, {judged.shown, judged.expected, mark});
    m_tableTexts->setColumn(judged.column,
                            {QString::number(judged.column), judged.shown, judged.expected, mark});
}

void TestWindow::testFinished() {
    const TestState& s = m_engine.state();
    const int correct = s.correctCount - 1;  // the start-up pass counted one
    const Grade grade = gradeFor(correct, s.taskTotal);
    // The end is announced at once, not through announceLater, so it comes before the modal box.
    setAccessibleDescriptionAndTell(this, announcement());
    // The box shows only the end; a screen reader says the grade with it.
    m_services.messages.showDescribed(this, QMessageBox::Information, Titles::elements,
                                      QStringLiteral("Тестування закінчено!"),
                                      QStringLiteral("Оцінка %1. Правильних відповідей: %2 з %3.")
                                          .arg(grade.grade)
                                          .arg(correct)
                                          .arg(s.taskTotal),
                                      QMessageBox::Ok);
    // Next is disabled so that neither a click nor Enter can step past the end.
    m_nextButton->setEnabled(false);
    m_nextButton->showReleased();
    m_nextButton->redrawFace();
    update();
}

void TestWindow::reportRecordFailure(const QString& description) {
    showMessage(QMessageBox::Warning,
                QStringLiteral("Підсумковий результат тестування не вдалося записати у файл "
                               "результатів.\n\n") +
                    description);
}

// ---- the task table, for tests and benchmarks ----

QImage TestWindow::renderTable() const { return m_taskTable->renderTable(); }
// The table getters below only pass values through to the table.
int TestWindow::tableFontSize() const { return m_taskTable->tableFontSize(); }
double TestWindow::rowUnit() const { return m_taskTable->rowUnit(); }
double TestWindow::headerWidth() const { return m_taskTable->headerWidth(); }
double TestWindow::columnUnit() const { return m_taskTable->columnUnit(); }
// This is the same x that layoutPass gives the table as its left edge.
double TestWindow::tableLeftEdge() const { return m_gradeIndicator->x(); }
int TestWindow::tableCanvasWidth() const { return m_taskTable->canvasWidth(); }
QFont TestWindow::tableFont() const { return m_taskTable->tableFont(); }
