/*
 * Runs one test over the selected elements. load() decodes the data, fills the catalogue, makes
 * sure a selection is stored, takes the listed rows as the task total and runs a start-up next()
 * that draws the first task. Each later next() draws a new task and judges the typed answer to the
 * task drawn before, using the shown and expected texts saved at that earlier call. The call after
 * the last answer ends the test and writes the final record; unload() drops the decoded text and
 * restores the layout found at load.
 */
#include "testengine.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <random>

#include "catalogue.h"
#include "cp1251.h"
#include "keyboardlayouts.h"
#include "selection.h"
#include "settingsstore.h"

QString promptFor(TaskKind kind) {
    switch (kind) {
        case TaskKind::AskName:
            return QStringLiteral("Вкажіть назву елемента");
        case TaskKind::AskSymbol:
            return QStringLiteral("Вкажіть символ елемента");
        case TaskKind::AskPronunciation:
            return QStringLiteral("Вкажіть вимову символа елемента");
        case TaskKind::None:
            break;
    }
    return {};
}

// Only symbol tasks are typed in the English layout; names and pronunciations are typed in the
// Ukrainian one.
KeyboardLayout layoutFor(TaskKind kind) {
    return kind == TaskKind::AskSymbol ? KeyboardLayout::English : KeyboardLayout::Ukrainian;
}

struct SystemRandomSource::Impl {
    std::mt19937 generator;
};

SystemRandomSource::SystemRandomSource() : d(std::make_unique<Impl>()) { reseed(); }

SystemRandomSource::~SystemRandomSource() = default;

void SystemRandomSource::reseed() {
    // Nanoseconds since midnight: two tasks drawn within one second still get
    // different seeds.
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
    const long long perDay = 86400LL * 1000000000LL;
    // The time of day in nanoseconds needs about 47 bits, so it is split into its low and high
    // 32-bit halves for the seed sequence.
    const unsigned long long timeOfDay = static_cast<unsigned long long>(ns % perDay);
    std::seed_seq seq{static_cast<unsigned>(timeOfDay & 0xffffffffu),
                      static_cast<unsigned>(timeOfDay >> 32)};
    d->generator.seed(seq);
}

float SystemRandomSource::next() {
    // 24 random bits: exactly representable, never 1.0.
    return static_cast<float>(d->generator() >> 8) * (1.0f / 16777216.0f);
}

namespace {

// The row key read as a box index; anything outside 0..kElementCount-1 names no slot.
std::optional<int> slotOf(const SettingsRow& row) {
    bool ok = false;
    const int index = row.first.toInt(&ok);
    if (!ok || index < 0 || index >= kElementCount) return std::nullopt;
    return index;
}

const QString& elementsSection() {
    static const QString section = QString::fromLatin1(kElementsSection);
    return section;
}

}  // namespace

TestEngine::TestEngine(ElementCatalogue& catalogue, SettingsStore& store, KeyboardLayouts& layouts,
                       RandomSource& random, FinalRecordSink& finalRecords)
    : m_catalogue(catalogue),
      m_store(store),
      m_layouts(layouts),
      m_random(random),
      m_finalRecords(finalRecords) {}

LoadReport TestEngine::load(const QString& dataFolder) {
    LoadReport report;
    report.data = decodeElementData(dataFolder, m_decoded);

    m_state.answer.clear();
    if (m_view) m_view->answerChanged(m_state.answer);

    // Remembered so unload() can put the user's layout back.
    m_state.startLayoutName = m_layouts.activeLayoutName();

    report.texts = loadElementTexts(m_decoded, m_catalogue);
    SelectionEditor editor(m_catalogue, m_store);
    int skipped = 0;
    if (!editor.loadFromStore(&skipped)) {
        // No selection stored yet: store the default one and read it back, once.
        editor.applyDefault();
        report.defaultSelectionApplied = true;
        editor.loadFromStore(&skipped);
    }
    report.skippedEntries = skipped;

    // Every listed row counts as a task, rows whose value is not 1 included; drawTask shows
    // nothing for those.
    const std::optional<SettingsRows> rows = m_store.listSettings(elementsSection());
    m_state.taskTotal = rows ? static_cast<int>(rows->size()) : 0;
    // Indexes 0..n+1 are used: next() writes shownTexts[k] for k up to n+1.
    m_state.shownTexts.resize(m_state.taskTotal + 2);

    m_startupPass = true;
    next();
    m_startupPass = false;

    // Column 1's shown text is the first task's; taskNo goes back to 0 so the pupil's first next()
    // judges column 1.
    m_state.shownTexts[0] = m_state.shownText;
    m_state.taskNo = 0;
    return report;
}

std::optional<TaskRecord> TestEngine::drawTask() {
    TestState& s = m_state;
    const int n = s.taskTotal;
    s.usedPositions.resize(n + 2);
    // tasksDrawn also indexes usedPositions, so slots 1..n hold the drawn positions.
    if (s.tasksDrawn >= n) return std::nullopt;
    ++s.tasksDrawn;
    m_random.reseed();

    // Example: r = 0.5 gives int(1.5) + 1 = 2, a symbol task; the clamp guards the top end.
    const int kindNumber = std::clamp(static_cast<int>(m_random.next() * 3.0f) + 1, 1, 3);
    const auto kind = static_cast<TaskKind>(kindNumber);

    const auto used = [&](int pos) {
        for (int k = 1; k < s.tasksDrawn; ++k) {
            if (s.usedPositions[k] == pos) return true;
        }
        return false;
    };
    int pos = 0;
    do {
        // A 1-based position into the listed rows, redrawn while an earlier task used it; since
        // tasksDrawn is at most n, a free position remains. Example: n = 5, r = 0.99 gives
        // int(4.95) + 1 = 5.
        pos = std::clamp(static_cast<int>(static_cast<float>(n) * m_random.next()) + 1, 1, n);
    } while (used(pos));

    // Ukrainian first, then English for a symbol task: the platform sees the
    // same two switches as it always did.
    m_layouts.activate(layoutIdentifier(KeyboardLayout::Ukrainian));
    if (layoutFor(kind) == KeyboardLayout::English)
        m_layouts.activate(layoutIdentifier(KeyboardLayout::English));
    s.taskLayout = layoutFor(kind);

    TaskRecord task;
    task.kind = kind;
    s.usedPositions[s.tasksDrawn] = pos;
    task.posText = QString::number(pos);

    // The selection may have changed since the test began; a position that is
    // no longer listed, or an entry that names no element, shows nothing.
    const std::optional<SettingsRows> rows = m_store.listSettings(elementsSection());
    if (rows && pos <= rows->size()) {
        const SettingsRow& row = rows->at(pos - 1);
        bool valueOk = false;
        const std::optional<int> slot = slotOf(row);
        if (row.second.toInt(&valueOk) == 1 && valueOk && slot) {
            // A symbol task shows the name and asks for the symbol; the other kinds show the
            // symbol.
            task.shown = kind == TaskKind::AskSymbol ? m_catalogue[*slot].name
                                                     : m_catalogue.displaySymbol(*slot);
        }
    }
    return task;
}

std::optional<QString> TestEngine::expectedAnswer() const {
    if (!m_state.currentTask) return std::nullopt;
    const TaskKind kind = m_state.currentTask->kind;
    if (kind == TaskKind::None) return QString();

    bool ok = false;
    const int pos = m_state.currentTask->posText.toInt(&ok);
    const std::optional<SettingsRows> rows = m_store.listSettings(elementsSection());
    // A bad position or a key naming no box gives nullopt, and next() then keeps the expected text
    // it already held.
    if (!ok || !rows || pos < 1 || pos > rows->size()) return std::nullopt;
    const std::optional<int> slot = slotOf(rows->at(pos - 1));
    if (!slot) return std::nullopt;

    switch (kind) {
        case TaskKind::AskName:
            return m_catalogue[*slot].name;
        case TaskKind::AskSymbol:
            return m_catalogue.displaySymbol(*slot);
        case TaskKind::AskPronunciation:
            return m_catalogue[*slot].pronunciation;
        case TaskKind::None:
            break;
    }
    return QString();
}

void TestEngine::countVerdict(Verdict verdict) {
    if (verdict == Verdict::Right) ++m_state.correctCount;
    if (m_view) m_view->gradeChanged(gradeFor(m_state.correctCount - 1, m_state.taskTotal));
}

void TestEngine::next() {
    TestState& s = m_state;
    const int n = s.taskTotal;
    s.columnTexts.resize(n + 2);
    s.shownTexts.resize(n + 2);

    ++s.taskNo;
    // Read before drawTask replaces currentTask: the answer being judged belongs to the task drawn
    // at the previous call.
    const TaskKind answeredKind = s.currentTask ? s.currentTask->kind : TaskKind::None;

    s.currentTask = drawTask();
    if (s.currentTask) {
        s.shownText = s.currentTask->shown;
        s.promptText = s.currentTask->prompt();
        if (m_view) m_view->taskShown(*s.currentTask, *s.taskLayout);
    }

    // The start-up pass never ends the test, not even an empty one: the
    // window is not on screen yet to announce it.
    if (s.taskNo > n && !s.testFinished && !m_startupPass) {
        // From a fresh state with n tasks, the n-th next() after load judges the last answer,
        // drawTask having already returned nullopt, and the one after it ends here; with no tasks
        // the first call does.
        endOfTest();
        return;
    }
    if (s.testFinished) return;

    const int k = s.taskNo;
    if (k < 1 || k > n + 1) return;
    JudgedAnswer judged;
    judged.column = k;
    // Both were saved when the task now being answered was drawn.
    judged.shown = s.shownTexts[k - 1];
    judged.expected = s.expectedAnswer;
    // The column is as wide as the longer text; the answer wins a tie.
    s.columnTexts[k] =
        judged.shown.size() > judged.expected.size() ? judged.shown : judged.expected;
    judged.verdict = judgeAnswer(s.answer, judged.expected, answeredKind);
    countVerdict(judged.verdict);

    s.shownTexts[k] = s.shownText;
    if (const std::optional<QString> answer = expectedAnswer()) s.expectedAnswer = *answer;
    if (m_view) m_view->answerJudged(judged);

    s.answer.clear();
    if (m_view) m_view->answerChanged(s.answer);
}

void TestEngine::endOfTest() {
    TestState& s = m_state;
    s.testFinished = true;
    if (m_view) m_view->testFinished();
    // The start-up pass in load() judges the cleared answer too; when it and the held expected
    // text are both empty that verdict is Right, and the -1 here and in countVerdict takes it
    // back.
    const int correct = s.correctCount - 1;
    const Grade grade = gradeFor(correct, s.taskTotal);
    const QString error = m_finalRecords.writeFinalRecord(s.taskTotal, correct, grade.grade);
    if (!error.isEmpty() && m_view) m_view->reportRecordFailure(error);
}

bool TestEngine::typeCharacter(QChar c) {
    // The letters an answer may hold are counted in code page 1251.
    const int code = Cp1251::fromUnicode(c);
    if (code < 0 || !litera(code)) return false;
    if (m_state.testFinished) return false;
    if (code == 8)
        m_state.answer.chop(1);
    else
        m_state.answer.append(c);
    if (m_view) m_view->answerChanged(m_state.answer);
    return true;
}

bool TestEngine::enforceTaskLayout() {
    // True only when the layout had to be switched; false before any task is drawn or when the
    // wanted layout is already active.
    if (!m_state.taskLayout) return false;
    const QString wanted = layoutIdentifier(*m_state.taskLayout);
    if (m_layouts.activeLayoutName() == wanted) return false;
    m_layouts.activate(wanted);
    return true;
}

void TestEngine::unload() {
    m_decoded.reset();
    if (!m_state.startLayoutName.isEmpty()) m_layouts.activate(m_state.startLayoutName);
}
