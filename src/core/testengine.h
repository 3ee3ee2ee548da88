#pragma once

#include <QString>
#include <QVector>
#include <memory>
#include <optional>

#include "datafile.h"
#include "finalrecordsink.h"
#include "grading.h"
#include "keyboardlayouts.h"
#include "usermode.h"

class ElementCatalogue;
class SettingsStore;

// The prompt shown for a kind; empty for TaskKind::None.
QString promptFor(TaskKind kind);

// The keyboard layout a kind's answer is typed in.
KeyboardLayout layoutFor(TaskKind kind);

struct TaskRecord {
    QString posText;
    QString shown;
    TaskKind kind = TaskKind::None;
    QString prompt() const { return promptFor(kind); }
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
    UserMode userMode = UserMode::Pupil;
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
    QString startLayoutName;  // the platform's layout before the test, restored at unload
    std::optional<KeyboardLayout> taskLayout;
    QString answer;      // what the pupil has typed (the captions of Label2)
    QString shownText;   // the task text on screen (the captions of Label1)
    QString promptText;  // the prompt on screen (the captions of Label3)
};

// One answered task as the table records it: column k of the table.
struct JudgedAnswer {
    int column = 0;    // k, 1-based; the start-up pass judges column 1 too
    QString shown;     // the task text that was on screen
    QString expected;  // its correct answer
    Verdict verdict = Verdict::Wrong;
};

// The front end the engine reports to: what happened, never how to draw it.
// The view reads anything else from the engine's state. Every call has an
// empty default so tests implement only what they check.
class TestView {
public:
    virtual ~TestView() = default;
    // A task is drawn and its answer's layout made active (not called when no task was left).
    virtual void taskShown(const TaskRecord& task, KeyboardLayout layout) {
        Q_UNUSED(task);
        Q_UNUSED(layout);
    }
    // The answer to the previous task was judged; state().columnTexts[column] is set.
    virtual void answerJudged(const JudgedAnswer& judged) { Q_UNUSED(judged); }
    virtual void gradeChanged(const Grade& grade) { Q_UNUSED(grade); }
    // The typed answer changed (typing, backspace, cleared after a step).
    virtual void answerChanged(const QString& answer) { Q_UNUSED(answer); }
    // The last task was answered; the final record follows.
    virtual void testFinished() {}
    // The final record could not be written.
    virtual void reportRecordFailure(const QString& description) { Q_UNUSED(description); }
};

struct LoadReport {
    DataFileStatus data;   // decoding "DATA.elm"
    DataFileStatus texts;  // reading the decoded text into the catalogue
    bool defaultSelectionApplied = false;
    int skippedEntries = 0;  // malformed "Elements" entries left out
};

// The test: load, the Next step, typing, unload.
class TestEngine {
public:
    // The final record of a test goes to `finalRecords`, not through the view.
    TestEngine(ElementCatalogue& catalogue, SettingsStore& store, KeyboardLayouts& layouts,
               RandomSource& random, FinalRecordSink& finalRecords);

    void setView(TestView* view) { m_view = view; }

    // The load steps of the main window except placing labels and the fade.
    // An absent "Elements" section gets the default selection, once. Entries
    // whose key or value is not a number, or whose key is no slot, tick
    // nothing and are counted in the report; they still count as tasks (the
    // test asks list positions), showing an empty text.
    // "DATA.elm" is read from `dataFolder`.
    LoadReport load(const QString& dataFolder);

    // The Next step (also the start-up pass inside load()). With an empty
    // selection the start-up pass does not end the test; the first Next does,
    // with grade 1.
    void next();

    // One typed character; backspace (U+0008) takes the last one back.
    // Returns false when the key is to be swallowed: a character no answer
    // holds (nor code page 1251), or the test is over.
    bool typeCharacter(QChar c);

    // After every key release: force the task's layout back. True when the
    // active layout had to be changed (the released key is swallowed).
    bool enforceTaskLayout();

    // The unload steps that are not the window's: drop the decoded text,
    // restore the layout.
    void unload();

    // The decoded element data from load() until unload(); the selection
    // window reads the names from it.
    const DecodedElementText& decodedText() const { return m_decoded; }

    // Draws the next task: an element not asked yet, in a random kind, and
    // makes the answer's layout active. Empty when every element was asked.
    std::optional<TaskRecord> drawTask();
    // The correct answer of the task on screen; empty when there is none.
    std::optional<QString> expectedAnswer() const;

    const TestState& state() const { return m_state; }
    TestState& state() { return m_state; }

private:
    void countVerdict(Verdict verdict);
    void endOfTest();

    ElementCatalogue& m_catalogue;
    SettingsStore& m_store;
    KeyboardLayouts& m_layouts;
    RandomSource& m_random;
    FinalRecordSink& m_finalRecords;
    TestView* m_view = nullptr;
    TestState m_state;
    DecodedElementText m_decoded;
    bool m_startupPass = false;
};
