#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>

#include "gradientpainter.h"
#include "labelpair.h"
#include "testengine.h"

class QKeyEvent;
class QPushButton;
class QTimer;
class GradeIndicator;
class PictureButton;
class TaskTable;
class TaskTableTexts;
class SettingsStore;
class ElementCatalogue;
class KeyboardLayouts;
class Pause;
class HelpViewer;
class WindowOpacity;
class MessageBoxes;

// The full-screen test window: the task, the typed answer, the grade
// indicator, the task table and the three picture buttons. The test itself is
// run by TestEngine; this window shows what the engine reports and handles keys.
class TestWindow : public QWidget, public TestView {
    Q_OBJECT
public:
    struct Services {
        SettingsStore& store;
        ElementCatalogue& catalogue;
        KeyboardLayouts& layouts;
        RandomSource& random;
        Pause& pause;
        HelpViewer& help;
        WindowOpacity& opacity;
        FinalRecordSink& records;  // where the engine writes the final record
        MessageBoxes& messages;
    };

    // `dataFolder` holds "DATA.elm".
    TestWindow(const QString& dataFolder, Services services, QWidget* parent = nullptr);
    ~TestWindow() override;

    UserMode userMode() const { return m_userMode; }
    void setUserMode(UserMode mode);

    // Reads the data and starts the fade-in; runs once, later calls do nothing.
    void load();
    bool isLoaded() const { return m_loaded; }
    // Drops the decoded data, restore the layout, process events, close
    // help, pause 1000 ms, default cursor. Safe when never loaded.
    void unload();
    // Command1 "Параметри" and Command2 "Переглянути результати".
    void showAdminButtons();
    TestEngine& engine() { return m_engine; }

    // Screen width used by the layout (logical pixels); 0 = the window's screen.
    void setScreenWidthOverride(int logicalPx);
    int screenWidthPx() const;

    // The layout pass; also run by every size change.
    void layoutPass();

    // The mouse over the window itself: the picture buttons go back to rest.
    void formMouseMove();

    // One step of the fade-in (the fade timer's tick).
    void fadeStep();
    int fadeLevel() const { return m_fadeLevel; }
    bool fadeRunning() const;

    QColor nextButtonBack() const { return m_nextButtonBack; }
    // The whole task table drawn afresh, in logical pixels of the current
    // layout (the window keeps only the part on screen).
    QImage renderTable() const;
    int tableFontSize() const;
    double rowUnit() const;      // h, the height of the grade indicator
    double headerWidth() const;  // xh
    double columnUnit() const;   // m, the width of "M"
    double tableLeftEdge() const;
    int tableCanvasWidth() const;
    QFont tableFont() const;

    // TestView
    void taskShown(const TaskRecord& task, KeyboardLayout layout) override;
    void answerJudged(const JudgedAnswer& judged) override;
    void gradeChanged(const Grade& grade) override;
    void answerChanged(const QString& answer) override;
    void testFinished() override;
    void reportRecordFailure(const QString& description) override;

signals:
    void parametersRequested();         // Command1_Click
    void resultsRequested();            // Command2_Click
    void helpRequested(HelpFile file);  // Picture5_Click: the file of the user mode
    void exitRequested();               // after the exit button / Alt+F4 ran unload

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLabels();
    void buildButtons();
    void showMessage(QMessageBox::Icon icon, const QString& text);
    void placeLabels();
    void fitTaskLabel(int maxHeight);
    QList<QWidget*> shadowedControls() const;

    void exitClicked();
    void nextClicked();
    void keyDown(QKeyEvent* event);
    void keyPress(QKeyEvent* event);
    void keyUp(QKeyEvent* event);
    void applyOpacityAndShape(int level);
    // Screen readers: the window's description says the task on screen (and
    // the grade), which a reader speaks as it changes on the focused window.
    void announceLater();
    QString announcement() const;
    // F2, F3, Tab and the administrator's buttons; true when the key was theirs.
    bool adminKey(QKeyEvent* event);

    QString m_dataFolder;
    Services m_services;
    TestEngine m_engine;
    UserMode m_userMode = UserMode::Pupil;
    bool m_loaded = false;
    bool m_exiting = false;
    int m_screenWidthOverride = 0;

    GradientColumn m_background;  // the band colours, for what sits on them
    QColor m_nextButtonBack;

    LabelPair m_promptLabel;  // Label3
    LabelPair m_taskLabel;    // Label1
    LabelPair m_answerLabel;  // Label2
    LabelPair m_layoutLabel;  // Label4
    LabelPair m_countLabel;   // Label5
    double m_taskFontSize = 0;
    PictureButton* m_exitButton = nullptr;
    PictureButton* m_nextButton = nullptr;
    PictureButton* m_helpButton = nullptr;
    GradeIndicator* m_gradeIndicator = nullptr;
    TaskTable* m_taskTable = nullptr;
    TaskTableTexts* m_tableTexts = nullptr;
    bool m_announcePending = false;
    QPushButton* m_parametersButton = nullptr;
    QPushButton* m_resultsButton = nullptr;
    QTimer* m_fadeTimer = nullptr;
    int m_fadeLevel = 0;
    double m_formFontSize = 2.25;  // the window's own font, measured by the indicator
};
