#pragma once

#include <QString>
#include <QVector>
#include <memory>
#include <optional>

#include "datafile.h"
#include "grading.h"

class ElementCatalogue;
class SettingsStore;
class KeyboardLayouts;

enum class TaskKind { None = 0, AskName = 1, AskSymbol = 2, AskPronunciation = 3 };

inline constexpr const char* kLayoutUkrainian = "00000422";
inline constexpr const char* kLayoutEnglish = "00000409";

QString promptFor(TaskKind kind);
// The kind a prompt stands for, TaskKind::None for any other text.
TaskKind kindOfPrompt(const QString& prompt);

struct TaskRecord {
    QString posText;
    QString shown;
    QString prompt;
};

// Uniform numbers in [0, 1); reseeded before every task.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed() = 0;
    virtual float next() = 0;
};

// Production source: reseeds from the time of day.
class SystemRandomSource : public RandomSource {
public:
    SystemRandomSource();
    ~SystemRandomSource() override;
    void reseed() override;
    float next() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The state a running test shares between engine and window.
struct TestState {
    int usr = 2;  // 1 administrator, 2 pupil
    int taskNo = 0;
    int taskTotal = 0;
    int tasksDrawn = 0;
    QVector<int> usedPositions;
    std::optional<TaskRecord> currentTask;
    QString expectedAnswer;
    QVector<QString> shownTexts;
    QVector<QString> columnTexts;
    int correctCount = 0;
    bool testFinished = false;
    QString startLayoutName;
    QString taskLayoutName;
    QString answer;      // what the pupil has typed (the captions of Label2)
    QString shownText;   // the task text on screen (the captions of Label1)
    QString promptText;  // the prompt on screen (the captions of Label3)
};

// The front end the engine reports to; the main window implements it. Every
// call has an empty default so tests implement only what they check.
class TestView {
public:
    virtual ~TestView() = default;
    // The keyboard indicator: "UK" or "EN" for the task's layout.
    virtual void showLayoutIndicator(const QString& layoutName) { Q_UNUSED(layoutName); }
    // The Next step starts: repaint the saved table.
    virtual void beginStep() {}
    // A new task is on screen (not called when no task was left).
    virtual void showTask(const TaskRecord& task) { Q_UNUSED(task); }
    // Column k: number, shown text and expected answer; state().columnTexts[k] is set.
    virtual void drawColumnCells(int k, const QString& shown, const QString& expected) {
        Q_UNUSED(k);
        Q_UNUSED(shown);
        Q_UNUSED(expected);
    }
    virtual void showGrade(const Grade& grade) { Q_UNUSED(grade); }
    virtual void drawColumnMark(const QString& mark) { Q_UNUSED(mark); }
    virtual void closeColumn() {}
    // The typed answer changed (typing, backspace, cleared after a step).
    virtual void showAnswer(const QString& answer) { Q_UNUSED(answer); }
    // Store the table, repaint at the scroll position, advance the scroll bar.
    virtual void followColumn() {}
    // The last task was answered: announce the end (modal), disable Next.
    virtual void announceEnd() {}
    // Append the final record; return "" on success or a description of the failure.
    virtual QString writeFinalRecord(int taskTotal, int correct, int grade) {
        Q_UNUSED(taskTotal);
        Q_UNUSED(correct);
        Q_UNUSED(grade);
        return {};
    }
    // A final record could not be written.
    virtual void reportRecordFailure(const QString& description) { Q_UNUSED(description); }
};

struct LoadReport {
    DataFileStatus data;   // decoding "DATA.elm"
    DataFileStatus texts;  // reading "DATA~"
    bool defaultSelectionApplied = false;
    int skippedEntries = 0;  // malformed "Elements" entries left out
};

// The test: load, the Next step, typing, unload.
class TestEngine {
public:
    TestEngine(ElementCatalogue& catalogue, SettingsStore& store, KeyboardLayouts& layouts,
               RandomSource& random);

    void setView(TestView* view) { m_view = view; }

    // The load steps of the main window except placing labels and the fade.
    // An absent "Elements" section gets the default selection, once. Entries
    // whose key or value is not a number, or whose key is no slot, tick
    // nothing and are counted in the report; they still count as tasks (the
    // test asks list positions), showing an empty text.
    LoadReport load(const QString& programFolder);

    // The Next step (also the start-up pass inside load()). With an empty
    // selection the start-up pass does not end the test; the first Next does,
    // with grade 1.
    void next();

    // One typed character (cp1251 code). Returns false when the key is to be
    // swallowed (refused, or the test is over).
    bool typeCharacter(int code);

    // After every key release: force the task's layout back. True when the
    // active layout had to be changed (the released key is swallowed).
    bool enforceTaskLayout();

    // The unload steps that are not the window's: delete "DATA~", restore the layout.
    void unload(const QString& programFolder);

    // Task drawing and the correct answer, exposed for tests.
    std::optional<TaskRecord> vybir();
    std::optional<QString> prv() const;

    const TestState& state() const { return m_state; }
    TestState& state() { return m_state; }

private:
    void ocn(const QString& mark);
    void endOfTest();

    ElementCatalogue& m_catalogue;
    SettingsStore& m_store;
    KeyboardLayouts& m_layouts;
    RandomSource& m_random;
    TestView* m_view = nullptr;
    TestState m_state;
    bool m_startupPass = false;
};
