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

TaskKind kindOfPrompt(const QString& prompt) {
    for (const TaskKind kind :
         {TaskKind::AskName, TaskKind::AskSymbol, TaskKind::AskPronunciation}) {
        if (prompt == promptFor(kind)) return kind;
    }
    return TaskKind::None;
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
                       RandomSource& random)
    : m_catalogue(catalogue), m_store(store), m_layouts(layouts), m_random(random) {}

LoadReport TestEngine::load(const QString& programFolder) {
    LoadReport report;
    report.data = decodeElementData(programFolder);

    m_state.answer.clear();
    if (m_view) m_view->showAnswer(m_state.answer);

    m_state.startLayoutName = m_layouts.activeLayoutName();

    report.texts = loadElementTexts(programFolder, m_catalogue);
    SelectionEditor editor(m_catalogue, m_store);
    int skipped = 0;
    if (!editor.loadFromStore(&skipped)) {
        // No selection stored yet: store the default one and read it back, once.
        editor.applyDefault();
        report.defaultSelectionApplied = true;
        editor.loadFromStore(&skipped);
    }
    report.skippedEntries = skipped;

    const std::optional<SettingsRows> rows = m_store.listSettings(elementsSection());
    m_state.taskTotal = rows ? static_cast<int>(rows->size()) : 0;
    m_state.shownTexts.resize(m_state.taskTotal + 2);

    m_startupPass = true;
    next();
    m_startupPass = false;

    m_state.shownTexts[0] = m_state.shownText;
    m_state.taskNo = 0;
    return report;
}

std::optional<TaskRecord> TestEngine::vybir() {
    TestState& s = m_state;
    const int n = s.taskTotal;
    s.usedPositions.resize(n + 2);
    if (s.tasksDrawn >= n) return std::nullopt;
    ++s.tasksDrawn;
    m_random.reseed();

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
        pos = std::clamp(static_cast<int>(static_cast<float>(n) * m_random.next()) + 1, 1, n);
    } while (used(pos));

    m_layouts.activate(QString::fromLatin1(kLayoutUkrainian));
    s.taskLayoutName = QString::fromLatin1(kLayoutUkrainian);
    if (kind == TaskKind::AskSymbol) {
        m_layouts.activate(QString::fromLatin1(kLayoutEnglish));
        s.taskLayoutName = QString::fromLatin1(kLayoutEnglish);
    }
    if (m_view) m_view->showLayoutIndicator(s.taskLayoutName);

    TaskRecord task;
    task.prompt = promptFor(kind);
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
            task.shown = kind == TaskKind::AskSymbol ? m_catalogue[*slot].name
                                                     : m_catalogue.displaySymbol(*slot);
        }
    }
    return task;
}

std::optional<QString> TestEngine::prv() const {
    if (!m_state.currentTask) return std::nullopt;
    const TaskKind kind = kindOfPrompt(m_state.currentTask->prompt);
    if (kind == TaskKind::None) return QString();

    bool ok = false;
    const int pos = m_state.currentTask->posText.toInt(&ok);
    const std::optional<SettingsRows> rows = m_store.listSettings(elementsSection());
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

void TestEngine::ocn(const QString& mark) {
    if (mark == QLatin1String("+")) ++m_state.correctCount;
    if (m_view) m_view->showGrade(gradeFor(m_state.correctCount - 1, m_state.taskTotal));
}

void TestEngine::next() {
    TestState& s = m_state;
    const int n = s.taskTotal;
    s.columnTexts.resize(n + 2);
    s.shownTexts.resize(n + 2);

    if (m_view) m_view->beginStep();
    ++s.taskNo;
    const QString answeredPrompt = s.currentTask ? s.currentTask->prompt : QString();

    s.currentTask = vybir();
    if (s.currentTask) {
        s.shownText = s.currentTask->shown;
        s.promptText = s.currentTask->prompt;
        if (m_view) m_view->showTask(*s.currentTask);
    }

    // The start-up pass never ends the test, not even an empty one: the
    // window is not on screen yet to announce it.
    if (s.taskNo > n && !s.testFinished && !m_startupPass) {
        endOfTest();
        return;
    }
    if (s.testFinished) return;

    const int k = s.taskNo;
    if (k < 1 || k > n + 1) return;
    const QString expected = s.expectedAnswer;
    const QString& shownBefore = s.shownTexts[k - 1];
    s.columnTexts[k] = shownBefore.size() > expected.size() ? shownBefore : expected;
    if (m_view) m_view->drawColumnCells(k, shownBefore, expected);

    const QString mark = judgeAnswer(s.answer, expected, answeredPrompt);
    ocn(mark);
    if (m_view) m_view->drawColumnMark(mark);

    s.shownTexts[k] = s.shownText;
    if (const std::optional<QString> answer = prv()) s.expectedAnswer = *answer;
    if (m_view) m_view->closeColumn();

    s.answer.clear();
    if (m_view) {
        m_view->showAnswer(s.answer);
        m_view->followColumn();
    }
}

void TestEngine::endOfTest() {
    TestState& s = m_state;
    if (m_view) m_view->announceEnd();
    s.testFinished = true;
    const int correct = s.correctCount - 1;
    const Grade grade = gradeFor(correct, s.taskTotal);
    if (!m_view) return;
    const QString error = m_view->writeFinalRecord(s.taskTotal, correct, grade.grade);
    if (!error.isEmpty()) m_view->reportRecordFailure(error);
}

bool TestEngine::typeCharacter(int code) {
    if (!litera(code)) return false;
    if (m_state.testFinished) return false;
    if (code == 8)
        m_state.answer.chop(1);
    else
        m_state.answer.append(Cp1251::toUnicode(static_cast<unsigned char>(code)));
    if (m_view) m_view->showAnswer(m_state.answer);
    return true;
}

bool TestEngine::enforceTaskLayout() {
    if (m_state.taskLayoutName.isEmpty()) return false;
    if (m_layouts.activeLayoutName() == m_state.taskLayoutName) return false;
    m_layouts.activate(m_state.taskLayoutName);
    return true;
}

void TestEngine::unload(const QString& programFolder) {
    removeDecodedFile(programFolder);
    if (!m_state.startLayoutName.isEmpty()) m_layouts.activate(m_state.startLayoutName);
}
