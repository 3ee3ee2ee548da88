/*
 * Drives TestEngine through whole tests, with fakes in place of the settings store, keyboard
 * layouts, random source and final-record list, and with RecordingView capturing each report the
 * engine makes. Each test selects elements by writing "1" rows under "Elements" before load, and
 * pushes scripted random numbers: a kind draw, then one or more position draws per task. Tests
 * then type answers and call next(), checking the tasks shown, the judged columns, the grades, the
 * final record and the layout the engine forces.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>

#include "catalogue.h"
#include "coretestsupport.h"
#include "finalrecordlist.h"
#include "keyboardlayouts.h"
#include "keyboardlayoutsfake.h"
#include "recordingstore.h"
#include "scriptedrandom.h"
#include "testengine.h"

using namespace coretest;

namespace {

// One judged column as the view receives it: the column number k, the text shown and the expected
// answer.
struct Column {
    int k;
    QString shown;
    QString expected;
    friend bool operator==(const Column&, const Column&) = default;
};

using FinalRecord = FinalRecordList::Record;

// gtest uses these overloads to print Column and FinalRecord values when an equality check fails.
void PrintTo(const Column& c, std::ostream* os) {
    *os << "{" << c.k << ", " << c.shown.toStdString() << ", " << c.expected.toStdString() << "}";
}
void PrintTo(const FinalRecord& r, std::ostream* os) {
    *os << "{" << r.taskTotal << ", " << r.correct << ", " << r.grade << "}";
}

// Writes down every report in order, so tests see what the window is told.
class RecordingView : public TestView {
public:
    void taskShown(const TaskRecord& task, KeyboardLayout layout) override {
        log.append("task");
        tasks.append(task);
        layoutsShown.append(layout);
    }
    void answerJudged(const JudgedAnswer& judged) override {
        log.append("judged");
        columns.append({judged.column, judged.shown, judged.expected});
        verdicts.append(judged.verdict);
    }
    void gradeChanged(const Grade& grade) override {
        log.append("grade");
        grades.append(grade);
    }
    void answerChanged(const QString& answer) override {
        log.append("answer");
        answers.append(answer);
    }
    void testFinished() override { log.append("end"); }
    void reportRecordFailure(const QString& description) override { failures.append(description); }

    // Holds tags in call order: task, judged, grade, answer and end, plus record from the
    // fixture's finals.onWrite hook, so a test can check the order of reports.
    QStringList log;
    QList<KeyboardLayout> layoutsShown;
    QList<TaskRecord> tasks;
    QList<Column> columns;
    QList<Verdict> verdicts;
    QList<Grade> grades;
    QStringList answers;
    QStringList failures;
};

// The fake starts on this layout, which differs from kUk and kEn, so a test can see the engine
// switch away from it and unload switch back.
const QString kStartLayout = QStringLiteral("00000415");
const QString kUk = layoutIdentifier(KeyboardLayout::Ukrainian);
const QString kEn = layoutIdentifier(KeyboardLayout::English);

// Random numbers that draw a kind: r * 3 truncated, plus one.
constexpr float kName = 0.1f;
// Worked: 0.1 * 3 = 0.3 truncates to 0, giving kind 1 (name); 0.5 gives 1.5, so kind 2 (symbol);
// 0.9 gives 2.7, so kind 3 (pronunciation), as the kind cases expect.
constexpr float kSymbol = 0.5f;
constexpr float kPronunciation = 0.9f;

}  // namespace

class Engine : public testing::Test {
protected:
    // Puts DATA.elm in the temporary folder, so load(dir.path()) reads the shipped table unless a
    // test replaces or removes it.
    void SetUp() override {
        ASSERT_TRUE(QFile::copy(shippedDataFile(), QDir(dir.path()).filePath("DATA.elm")));
        engine.setView(&view);
        finals.onWrite = [this] { view.log.append("record"); };
    }
    // Writes rows straight into the store, so it must run before load, which reads the selection.
    void select(std::initializer_list<const char*> keys) {
        for (const char* key : keys) store.writeSetting("Elements", key, "1");
    }
    void type(const QString& text) {
        for (const QChar c : text) engine.typeCharacter(c);
    }
    // Counts the testFinished reports.
    int endCount() const { return static_cast<int>(view.log.count("end")); }

    QTemporaryDir dir;
    ElementCatalogue catalogue;
    RecordingStore store;
    FakeKeyboardLayouts layouts{kStartLayout};
    ScriptedRandom random;
    RecordingView view;
    FinalRecordList finals;
    // Declared last because it holds references to the members above, and members are built in
    // declaration order.
    TestEngine engine{catalogue, store, layouts, random, finals};
};

TEST_F(Engine, WholeTestOfThreeTasks) {
    select({"0", "56", "88"});  // listed as H, La, Ac
    // Task 1: name of position 1. Task 2: symbol, position 1 is used, then 2.
    // Task 3: pronunciation of position 3.
    random.push({kName, 0.0f, kSymbol, 0.0f, 0.5f, kPronunciation, 0.9f});
    const LoadReport report = engine.load(dir.path());
    EXPECT_TRUE(report.data.ok && report.texts.ok);
    EXPECT_FALSE(report.defaultSelectionApplied);

    const TestState& s = engine.state();
    EXPECT_EQ(s.taskTotal, 3);
    EXPECT_EQ(s.taskNo, 0);
    EXPECT_EQ(s.correctCount, 1);  // the start-up pass's "+"
    EXPECT_EQ(s.shownTexts[0], QStringLiteral("H"));
    EXPECT_EQ(s.expectedAnswer, QStringLiteral("Гідроген"));
    // Load already runs the start-up pass, which reports one grade (1, with raw score 0.0) before
    // any answer is typed.
    ASSERT_EQ(view.grades.size(), 1);
    EXPECT_EQ(view.grades[0].grade, 1);
    EXPECT_EQ(view.grades[0].raw, 0.0);

    type(QStringLiteral("Гідроген"));
    // Clearing the log leaves only the reports of this next() call for the order check.
    view.log.clear();
    engine.next();
    // The column is judged after the grade is known and before the answer is cleared.
    EXPECT_EQ(view.log, QStringList({"task", "grade", "judged", "answer"}));
    // "la" is judged Wrong against "La", while "АКТИНІЙ" below is judged Right against "актиній",
    // as the verdicts show.
    type(QStringLiteral("la"));
    engine.next();
    type(QStringLiteral("АКТИНІЙ"));
    engine.next();
    EXPECT_EQ(endCount(), 0);
    EXPECT_FALSE(s.testFinished);
    // The third next() judged task 3 without showing another task; only this fourth call ends the
    // test.
    engine.next();
    EXPECT_EQ(endCount(), 1);
    EXPECT_TRUE(s.testFinished);
    engine.next();  // nothing left to do after the end
    EXPECT_EQ(endCount(), 1);

    ASSERT_EQ(view.tasks.size(), 3);
    EXPECT_EQ(view.tasks[1].shown, QStringLiteral("Лантан"));
    EXPECT_EQ(view.tasks[1].kind, TaskKind::AskSymbol);
    EXPECT_EQ(view.tasks[1].prompt(), QStringLiteral("Вкажіть символ елемента"));
    EXPECT_EQ(view.tasks[2].shown, QStringLiteral("Ac"));
    EXPECT_EQ(view.tasks[2].posText, QStringLiteral("3"));
    // Column 1 of the start-up pass, then the three real ones.
    EXPECT_EQ(view.columns.mid(1), (QList<Column>{{1, "H", QStringLiteral("Гідроген")},
                                                  {2, QStringLiteral("Лантан"), "La"},
                                                  {3, "Ac", QStringLiteral("актиній")}}));
    EXPECT_EQ(view.verdicts,
              QList<Verdict>({Verdict::Right, Verdict::Right, Verdict::Wrong, Verdict::Right}));
    // Three tasks, two right answers (the start-up "+" is not counted), grade 8.
    EXPECT_EQ(finals.records, QList<FinalRecord>({{3, 2, 8}}));
    // usedPositions keeps the drawn positions from index 1 on, in draw order.
    EXPECT_EQ(s.usedPositions.mid(1, 3), QVector<int>({1, 2, 3}));
    // Three reseeds for three drawn tasks.
    EXPECT_EQ(random.reseeds, 3);
}

TEST_F(Engine, EveryElementIsAskedOnceThenNothingChanges) {
    const char* keys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (const char* key : keys) store.writeSetting("Elements", key, "1");
    // drawTask is then called directly, without next(), until all ten selected elements have been
    // drawn.
    engine.load(dir.path());
    while (engine.state().tasksDrawn < 10) ASSERT_TRUE(engine.drawTask().has_value());

    const int activations = layouts.activations;
    const int reseeds = random.reseeds;
    // Once every selected element has been drawn, drawTask returns nothing, and it neither
    // switches the layout nor reseeds.
    EXPECT_FALSE(engine.drawTask().has_value());
    EXPECT_EQ(engine.state().tasksDrawn, 10);
    EXPECT_EQ(layouts.activations, activations);
    EXPECT_EQ(random.reseeds, reseeds);
    const QVector<int>& used = engine.state().usedPositions;
    // Positions 1 to 10 form a set of ten, so no element was drawn twice.
    EXPECT_EQ(std::set<int>(used.begin() + 1, used.begin() + 11).size(), 10u);
}

struct KindCase {
    const char* name;
    const char* key;
    float kindDraw;
    TaskKind kind;
    QString shown;
    QString expected;
    KeyboardLayout layout;
};

class EngineKinds : public Engine, public testing::WithParamInterface<KindCase> {};

TEST_P(EngineKinds, ShowsPromptsAndSwitchesLayout) {
    const KindCase& c = GetParam();
    select({c.key});
    // The kind draw, then 0.3 for the position.
    random.push({c.kindDraw, 0.3f});
    engine.load(dir.path());
    ASSERT_EQ(view.tasks.size(), 1);
    EXPECT_EQ(view.tasks[0].kind, c.kind);
    EXPECT_EQ(view.tasks[0].shown, c.shown);
    EXPECT_EQ(engine.state().expectedAnswer, c.expected);
    // Symbol tasks use the English layout and the other kinds Ukrainian. The layout is both
    // activated through the fake and reported with the task.
    EXPECT_EQ(engine.state().taskLayout, c.layout);
    EXPECT_EQ(layouts.activeLayoutName(), layoutIdentifier(c.layout));
    EXPECT_EQ(view.layoutsShown, QList<KeyboardLayout>({c.layout}));
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, EngineKinds,
    testing::Values(KindCase{"HydrogenName", "0", kName, TaskKind::AskName, "H",
                             QStringLiteral("Гідроген"), KeyboardLayout::Ukrainian},
                    KindCase{"LanthanumWithoutStars", "56", kName, TaskKind::AskName, "La",
                             QStringLiteral("Лантан"), KeyboardLayout::Ukrainian},
                    KindCase{"LanthanumSymbol", "56", kSymbol, TaskKind::AskSymbol,
                             QStringLiteral("Лантан"), "La", KeyboardLayout::English},
                    KindCase{"ActiniumPronunciation", "88", kPronunciation,
                             TaskKind::AskPronunciation, "Ac", QStringLiteral("актиній"),
                             KeyboardLayout::Ukrainian},
                    KindCase{"MercuryPronunciation", "79", kPronunciation,
                             TaskKind::AskPronunciation, "Hg", QStringLiteral("гідраргірум"),
                             KeyboardLayout::Ukrainian}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

class EngineScore : public Engine, public testing::WithParamInterface<bool> {};

TEST_P(EngineScore, FinalRecordCountsOnlyThePupilsAnswers) {
    const bool answerRight = GetParam();
    select({"0", "5", "25", "46", "78"});
    engine.load(dir.path());
    // Load shows task 1. Clicks 1 to 5 judge the five answers, showing tasks 2 to 5 on the way,
    // and click 6 ends the test.
    for (int click = 1; click <= 6; ++click) {
        type(answerRight ? engine.state().expectedAnswer : QStringLiteral("x"));
        engine.next();
    }
    // All right gives {5, 5, 12} and all wrong gives {5, 0, 1}: the start-up "+" never enters the
    // count, and 1 and 12 are the grades at the two extremes.
    EXPECT_EQ(finals.records,
              QList<FinalRecord>({answerRight ? FinalRecord{5, 5, 12} : FinalRecord{5, 0, 1}}));
    EXPECT_EQ(view.grades.last().grade, answerRight ? 12 : 1);
}

INSTANTIATE_TEST_SUITE_P(AllOrNothing, EngineScore, testing::Bool());

struct ColumnCase {
    const char* name;
    float kindDraw;
    QString columnText;
};

class EngineColumnText : public Engine, public testing::WithParamInterface<ColumnCase> {};

TEST_P(EngineColumnText, KeepsTheLongerTextAndTheAnswerOnTies) {
    // Slot 0 named with one letter, so its name and its symbol are equally long.
    ASSERT_TRUE(writeDataFile(dir.path(), {QStringLiteral("Х/аш"), QStringLiteral("Гелій/гелій")}));
    select({"0", "1"});
    random.push({GetParam().kindDraw, 0.0f});
    engine.load(dir.path());
    // One next() judges the single task and fills columnTexts[1].
    engine.next();
    EXPECT_EQ(engine.state().columnTexts[1], GetParam().columnText);
}

// Name and symbol tie at one letter, so the name task keeps its answer "Х" and the symbol task its
// answer "H". For pronunciation, the two-letter answer "аш" beats the shown "H".
INSTANTIATE_TEST_SUITE_P(
    Widths, EngineColumnText,
    testing::Values(ColumnCase{"TieTakesTheAnswerName", kName, QStringLiteral("Х")},
                    ColumnCase{"TieTakesTheAnswerSymbol", kSymbol, "H"},
                    ColumnCase{"LongerAnswer", kPronunciation, QStringLiteral("аш")}),
    [](const testing::TestParamInfo<ColumnCase>& info) { return info.param.name; });

TEST_F(Engine, AbsentSelectionStoresTheDefaultOne) {
    // With no Elements section, the 26-row default is stored and becomes the task total, and one
    // task is shown at once.
    const LoadReport report = engine.load(dir.path());
    EXPECT_TRUE(report.defaultSelectionApplied);
    EXPECT_EQ(engine.state().taskTotal, 26);
    const auto rows = store.listSettings("Elements");
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(rows->size(), 26);
    EXPECT_TRUE(catalogue[81].selected);  // Pb
    EXPECT_EQ(view.tasks.size(), 1);
}

TEST_F(Engine, MalformedEntriesAreSkippedAndTheTestStillEnds) {
    store.writeSetting("Elements", "abc", "1");
    store.writeSetting("Elements", "5", "1");
    store.writeSetting("Elements", "7", "x");
    const LoadReport report = engine.load(dir.path());
    EXPECT_FALSE(report.defaultSelectionApplied);
    // "abc" is not a number and "7" holds "x", so both are skipped; only "5" is selected.
    EXPECT_EQ(report.skippedEntries, 2);
    EXPECT_TRUE(catalogue[5].selected);
    EXPECT_FALSE(catalogue[7].selected);
    for (int click = 0; click < 4; ++click) engine.next();
    EXPECT_EQ(endCount(), 1);
    EXPECT_EQ(finals.records.size(), 1);
    // The total is 3, one per row in the section, although only one row selected an element.
    EXPECT_EQ(finals.records[0].taskTotal, 3);
}

TEST_F(Engine, SelectionShrunkMidTestStillEndsAfterNTasks) {
    select({"0", "1", "2"});
    engine.load(dir.path());
    // Removing rows after load changes nothing: the total fixed at load still gives three tasks,
    // and a fourth next() ends the test.
    store.removeSetting("Elements", "1");
    store.removeSetting("Elements", "2");
    for (int click = 0; click < 3; ++click) engine.next();
    EXPECT_FALSE(engine.state().testFinished);
    EXPECT_EQ(view.tasks.size(), 3);
    engine.next();
    EXPECT_TRUE(engine.state().testFinished);
    EXPECT_EQ(finals.records.size(), 1);
    EXPECT_EQ(finals.records[0].taskTotal, 3);
}

// A row whose value is not "1" still makes a task, shown with empty text.
TEST_F(Engine, EntryWithAnotherValueShowsNothing) {
    store.writeSetting("Elements", "5", "2");
    engine.load(dir.path());
    ASSERT_EQ(view.tasks.size(), 1);
    EXPECT_TRUE(view.tasks[0].shown.isEmpty());
}

TEST_F(Engine, EmptySelectionEndsOnTheFirstNextWithGradeOne) {
    store.refuseChanges = true;  // even the default selection cannot be stored
    engine.load(dir.path());
    // With the store refusing the default, the selection stays empty: the total is 0 and no task
    // is shown.
    EXPECT_EQ(engine.state().taskTotal, 0);
    EXPECT_EQ(endCount(), 0);
    EXPECT_TRUE(view.tasks.isEmpty());
    engine.next();
    EXPECT_EQ(endCount(), 1);
    // Even with no tasks, the record carries grade 1.
    EXPECT_EQ(finals.records, QList<FinalRecord>({{0, 0, 1}}));
}

TEST_F(Engine, TypingFollowsTheAcceptedCharacters) {
    select({"0"});
    engine.load(dir.path());
    view.answers.clear();

    EXPECT_TRUE(engine.typeCharacter(QChar(8)));  // backspace on nothing
    EXPECT_EQ(engine.state().answer, QString());
    // Space and hyphen are refused. Accepted characters go into the answer, and each change is
    // reported through answerChanged.
    EXPECT_FALSE(engine.typeCharacter(u' '));
    EXPECT_FALSE(engine.typeCharacter(u'-'));
    EXPECT_FALSE(engine.typeCharacter(u'Ґ'));   // in code page 1251, in no answer
    EXPECT_FALSE(engine.typeCharacter(u'ё'));   // the same
    EXPECT_FALSE(engine.typeCharacter(u'中'));  // not in code page 1251 at all
    EXPECT_EQ(engine.state().answer, QString());
    type(QStringLiteral("Аш'i"));
    EXPECT_EQ(engine.state().answer, QStringLiteral("Аш'i"));
    // Backspace drops the last character, and the view gets the shortened answer.
    EXPECT_TRUE(engine.typeCharacter(QChar(8)));
    EXPECT_EQ(engine.state().answer, QStringLiteral("Аш'"));
    EXPECT_EQ(view.answers.last(), QStringLiteral("Аш'"));

    // These two calls judge the only task and end the test; after that, typing is refused and the
    // answer stays empty.
    engine.next();
    engine.next();
    ASSERT_TRUE(engine.state().testFinished);
    EXPECT_FALSE(engine.typeCharacter(u'a'));
    EXPECT_EQ(engine.state().answer, QString());
}

TEST_F(Engine, TaskLayoutIsForcedBack) {
    select({"0"});
    random.push({kSymbol, 0.0f});
    engine.load(dir.path());
    // enforceTaskLayout returns false when the task layout is already active, and true when it had
    // to switch back.
    EXPECT_FALSE(engine.enforceTaskLayout());
    layouts.setActiveByHand(kUk);
    EXPECT_TRUE(engine.enforceTaskLayout());
    EXPECT_EQ(layouts.activeLayoutName(), kEn);
}

TEST_F(Engine, UnloadDropsDecodedTextAndRestoresStartLayout) {
    select({"0"});
    engine.load(dir.path());
    ASSERT_TRUE(engine.decodedText().has_value());
    // After load the task layout replaces the start one; unload restores the start layout and
    // drops decodedText.
    EXPECT_NE(layouts.activeLayoutName(), kStartLayout);
    engine.unload();
    EXPECT_FALSE(engine.decodedText().has_value());
    EXPECT_EQ(layouts.activeLayoutName(), kStartLayout);
    engine.unload();  // nothing left to drop: no harm
}

// Another account may plant "DATA~" in a shared folder as a link to a file of
// whoever starts the program next: loading and unloading must not touch it.
TEST_F(Engine, PlantedDecodedFileLinkIsNotFollowed) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "symbolic links are a POSIX attack; Windows makes .lnk shortcuts of them";
#endif
    QTemporaryDir victimDir;
    const QString victim = QDir(victimDir.path()).filePath("private.txt");
    ASSERT_TRUE(writeBytes(victim, "the teacher's own text"));
    const QString planted = QDir(dir.path()).filePath("DATA~");
    ASSERT_TRUE(QFile::link(victim, planted));
    select({"0"});
    engine.load(dir.path());
    // The names still load from DATA.elm while the link stands where the decoded file goes.
    EXPECT_EQ(catalogue[0].name, QStringLiteral("Гідроген"));
    engine.unload();
    // After unload the linked file keeps its bytes and the link still points at it, so neither
    // load nor unload wrote through it or removed it.
    EXPECT_EQ(readBytes(victim), QByteArray("the teacher's own text"));
    EXPECT_EQ(QFileInfo(planted).symLinkTarget(), victim);
}

// Two copies on one folder: the one that ends first takes nothing from the
// other, whose selection window still reads every name.
TEST_F(Engine, OneCopysUnloadLeavesTheOtherItsNames) {
    select({"0"});
    ElementCatalogue otherCatalogue;
    // The second engine shares the store, layouts, random source and final list, but has a
    // catalogue of its own.
    TestEngine other{otherCatalogue, store, layouts, random, finals};
    engine.load(dir.path());
    other.load(dir.path());
    engine.unload();
    ElementCatalogue selectionWindowCatalogue;
    // After the first engine's unload, the second engine's decoded text still fills a fresh
    // catalogue up to index 117.
    ASSERT_TRUE(loadElementTexts(other.decodedText(), selectionWindowCatalogue).ok);
    EXPECT_EQ(selectionWindowCatalogue[117].name, QStringLiteral("Унуноктій"));
    EXPECT_EQ(otherCatalogue[0].name, QStringLiteral("Гідроген"));
}

TEST_F(Engine, MissingDataFileStillRunsWithEmptyNames) {
    QFile::remove(QDir(dir.path()).filePath("DATA.elm"));
    select({"0"});
    random.push({kName, 0.0f});
    const LoadReport report = engine.load(dir.path());
    // Without DATA.elm both parts of the report fail and the data part carries an error, yet load
    // still shows a task whose expected answer is empty.
    EXPECT_FALSE(report.data.ok);
    EXPECT_FALSE(report.data.error.isEmpty());
    EXPECT_FALSE(report.texts.ok);
    EXPECT_EQ(view.tasks.size(), 1);
    EXPECT_EQ(engine.state().expectedAnswer, QString());
}

TEST_F(Engine, FailedFinalRecordIsReported) {
    select({"0"});
    finals.error = QStringLiteral("диск заповнено");
    engine.load(dir.path());
    // The first next() judges the task and the second ends the test. There the final record fails
    // with finals.error, and that text reaches reportRecordFailure once.
    engine.next();
    engine.next();
    EXPECT_EQ(view.failures, QStringList({QStringLiteral("диск заповнено")}));
}

TEST(SystemRandom, DrawsBelowOneAndReseedsDifferentlyWithinASecond) {
    SystemRandomSource source;
    for (int i = 0; i < 10000; ++i) {
        const float r = source.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
    }
    source.reseed();
    // Two reseeds in quick succession must still give different first three draws.
    const std::vector<float> first = {source.next(), source.next(), source.next()};
    source.reseed();
    const std::vector<float> second = {source.next(), source.next(), source.next()};
    EXPECT_NE(first, second);
}
