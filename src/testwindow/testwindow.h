#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "testengine.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class Canvas;
class PictureButton;
class SettingsStore;
class ElementCatalogue;
class KeyboardLayouts;
class Pause;
class HelpViewer;
class WindowOpacity;
class FinalRecords;

// The full-screen test window: the task, the typed answer, the grade
// indicator, the task table and the three picture buttons. The test itself is
// run by TestEngine; this window draws what the engine reports.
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
        FinalRecords& records;
    };

    // A message box the window wants shown; tests replace the shower.
    struct Message {
        QMessageBox::Icon icon = QMessageBox::Information;
        QString title;
        QString text;
    };
    using MessageShower = std::function<void(const Message&)>;

    TestWindow(const QString& programFolder, Services services, QWidget* parent = nullptr);
    ~TestWindow() override;

    int usr() const { return m_usr; }
    void setUsr(int usr);  // 1 administrator, 2 pupil

    // Form_Load: runs once, on first touch; later calls do nothing.
    void formLoad();
    bool isLoaded() const { return m_loaded; }
    // Form_Unload: delete DATA~, restore the layout, process events, close
    // help, pause 1000 ms, default cursor. Safe when never loaded.
    void formUnload();
    // Command1 "Параметри" and Command2 "Переглянути результати".
    void showAdminButtons();
    TestEngine& engine() { return m_engine; }

    // Modal boxes go through here (default: QMessageBox).
    void setMessageShower(MessageShower shower);

    // Screen width used by the layout (logical pixels); 0 = the window's screen.
    void setScreenWidthOverride(int logicalPx);
    int screenWidthPx() const;

    // The layout pass; also run by every size change.
    void layoutPass();

    // Button handlers (also driven by the keyboard).
    void picture1MouseMove();
    void picture1MouseDown(Qt::MouseButton button);
    void picture1MouseUp(Qt::MouseButton button);
    void picture1Click();
    void picture2MouseMove();
    void picture2MouseDown(Qt::MouseButton button);
    void picture2MouseUp(Qt::MouseButton button);
    void picture2Click();
    void picture5MouseMove();
    void picture5MouseDown(Qt::MouseButton button);
    void picture5MouseUp(Qt::MouseButton button);
    void picture5Click();
    void formMouseMove();

    // Fade-in.
    void timer2Tick();
    int fadeLevel() const { return m_fadeLevel; }
    bool fadeRunning() const;

    // What the canvases hold.
    const QImage& surface() const { return m_surface; }
    const QImage& tableImage() const { return m_tableImage; }
    QColor nextButtonBack() const { return m_nextButtonBack; }
    int tableFontSize() const { return m_tableFontSize; }
    // Table geometry in logical pixels of the current layout.
    double rowUnit() const;      // h, the height of Picture3
    double headerWidth() const;  // xh
    double columnUnit() const;   // m, the width of "M"
    double tableLeftEdge() const;
    int tableCanvasWidth() const { return m_tableImage.isNull() ? 0 : m_tableWidth; }
    QFont tableFont() const;

    // TestView
    void showLayoutIndicator(const QString& layoutName) override;
    void beginStep() override;
    void showTask(const TaskRecord& task) override;
    void drawColumnCells(int k, const QString& shown, const QString& expected) override;
    void showGrade(const Grade& grade) override;
    void drawColumnMark(const QString& mark) override;
    void closeColumn() override;
    void showAnswer(const QString& answer) override;
    void followColumn() override;
    void announceEnd() override;
    QString writeFinalRecord(int taskTotal, int correct, int grade) override;
    void reportRecordFailure(const QString& description) override;

signals:
    void parametersRequested();          // Command1_Click
    void resultsRequested();             // Command2_Click
    void helpRequested(int helpNumber);  // Picture5_Click: helpNumber = usr
    void exitRequested();                // after Picture1_Click / Alt+F4 ran formUnload

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct LabelPair {
        QLabel* front = nullptr;
        QLabel* shadow = nullptr;
    };
    struct DrawnColumn {
        QString shown;
        QString expected;
        QString mark;
    };

    void buildControls();
    LabelPair makeLabelPair(const QString& name, const QFont& font, const QColor& front,
                            const QColor& shadow, bool transparentForMouse);
    void setPairText(const LabelPair& pair, const QString& text);
    void centrePair(const LabelPair& pair);
    void placeLabels();
    void showMessage(QMessageBox::Icon icon, const QString& text);

    void formKeyDown(QKeyEvent* event);
    void formKeyPress(QKeyEvent* event);
    void formKeyUp(QKeyEvent* event);

    void ppp(int k);
    void prntX();
    void prntNext();
    void prntQuestion();
    void drawGrade();

    QImage newTableImage() const;
    void pnt(QImage& canvas) const;
    void drawColumn(QImage& canvas, int k, const DrawnColumn& column,
                    std::optional<double> knownLeft = std::nullopt);
    void scrollHandler();
    double textWidth(const QString& text) const;
    void setTableFontSize(int points);

    QString m_programFolder;
    Services m_services;
    TestEngine m_engine;
    MessageShower m_showMessage;
    int m_usr = 2;
    bool m_loaded = false;
    bool m_exiting = false;
    int m_screenWidthOverride = 0;

    QImage m_surface;  // the window's persistent image
    QColor m_nextButtonBack;

    LabelPair m_label1, m_label2, m_label3, m_label4, m_label5;
    PictureButton* m_picture1 = nullptr;
    PictureButton* m_picture2 = nullptr;
    PictureButton* m_picture5 = nullptr;
    Canvas* m_picture3 = nullptr;
    Canvas* m_picture4 = nullptr;
    QScrollBar* m_flatScrollBar1 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QTimer* m_timer2 = nullptr;
    int m_fadeLevel = 0;

    // Task table
    int m_tableFontSize = 0;
    QFont m_tableFont;  // Times New Roman at m_tableFontSize
    std::optional<QFontMetricsF> m_tableMetrics;
    double m_formFontSize = 2.25;  // the window's own font, measured by the indicator
    int m_tableWidth = 0;
    QImage m_tableImage;  // the table at scroll position 0, as last stored
    QImage m_tableWork;   // the table being drawn by the running Next step
    double m_columnX = 0;
    double m_columnW = 0;
    double m_columnM = 0;
    int m_columnK = 0;
    QVector<DrawnColumn> m_columns;  // index k: what column k shows, for redrawing
    std::optional<Grade> m_lastGrade;
};
