#include <QAccessible>
#include <QLabel>
#include <QStandardPaths>
#include <QTest>

#include "testwindowharness.h"

namespace {

// Selection listed as H, He, Na, C (keys sort by code point: "0", "1", "10", "5").
const QStringList kFourElements{"0", "1", "10", "5"};

// What screen readers are told, as (object name, event type) in order.
struct Heard {
    QString object;
    QAccessible::Event type;
};
QList<Heard>* g_heard = nullptr;

void recordEvent(QAccessibleEvent* event) {
    if (!g_heard) return;
    const QObject* object = event->object();
    g_heard->append({object ? object->objectName() : QString(), event->type()});
}

// The accessible children of `iface` by name, as a screen reader walks them.
QStringList childNames(QAccessibleInterface* iface) {
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child) names << child->text(QAccessible::Name);
    }
    return names;
}

}  // namespace

class TstTestWindowAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QAccessible::setActive(true);
        QAccessible::installUpdateHandler(recordEvent);
    }
    void init() { m_heard.clear(), g_heard = &m_heard; }
    void cleanup() { g_heard = nullptr; }

    void windowIsNamedAndEachTextReadOnce();
    void answerIsReadable();
    void gradeIsReadAsText();
    void tableExposesItsCells();
    void newTaskIsAnnounced();
    void changesAreToldToScreenReaders();
    void endMessageCarriesTheFinalGrade();

private:
    QList<Heard> m_heard;
};

void TstTestWindowAccessibility::windowIsNamedAndEachTextReadOnce() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 4}});
    h.start();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(h.form.get());
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Chemarin — тест"));
    QCOMPARE(h.form->windowTitle(), QStringLiteral("Form1"));  // the caption stays

    const QStringList names = childNames(window);
    // The shadows are left out: the prompt, the task, the language and the count once each.
    for (const QString& text : {QStringLiteral("Вкажіть назву елемента"), QStringLiteral("C"),
                                QStringLiteral("UK"), QStringLiteral("4")})
        QVERIFY2(names.count(text) == 1, qPrintable(text + ": " + names.join('|')));
    for (const char* shadow : {"Label1_0", "Label2_0", "Label3_0", "Label4_0", "Label5_1"}) {
        QAccessibleInterface* s = QAccessible::queryAccessibleInterface(h.child<QLabel>(shadow));
        QCOMPARE(window->indexOfChild(s), -1);
    }
    // Every child the window lists knows its place, as a reader walking back up needs.
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        QVERIFY(child);
        QCOMPARE(window->indexOfChild(child), i);
    }
    // Where the front caption and its shadow overlap, the front one is found.
    QLabel* task = h.child<QLabel>("Label1_1");
    const QPoint middle = task->mapToGlobal(task->rect().center());
    QAccessibleInterface* atPoint = window->childAt(middle.x(), middle.y());
    QVERIFY(atPoint);
    QCOMPARE(atPoint->object(), task);
}

void TstTestWindowAccessibility::answerIsReadable() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskSymbol, 1}, {TaskKind::AskName, 2}});
    h.start();
    QAccessibleInterface* answer =
        QAccessible::queryAccessibleInterface(h.child<QLabel>("Label2_1"));
    QCOMPARE(answer->text(QAccessible::Description), QStringLiteral("Ваша відповідь"));
    h.type("He");
    QCOMPARE(answer->text(QAccessible::Name), QStringLiteral("He"));
}

void TstTestWindowAccessibility::gradeIsReadAsText() {
    // Two tasks: a right answer gives 6 of 12, the wrong one then keeps it.
    TestWindowHarness h({"0", "1"}, {{TaskKind::AskSymbol, 1}, {TaskKind::AskSymbol, 2}});
    h.start();
    auto* indicator = h.child<QWidget>("Picture3");
    QAccessibleInterface* grade = QAccessible::queryAccessibleInterface(indicator);
    QCOMPARE(grade->role(), QAccessible::StaticText);
    QCOMPARE(grade->text(QAccessible::Description),
             QStringLiteral("Індикатор правильних відповідей"));

    h.type("H");
    h.key(Qt::Key_Return, "\r");
    QCOMPARE(grade->text(QAccessible::Name), QStringLiteral("Оцінка 6"));
    h.type("x");
    h.key(Qt::Key_Return, "\r");
    QCOMPARE(grade->text(QAccessible::Name), QStringLiteral("Оцінка 6"));
}

void TstTestWindowAccessibility::tableExposesItsCells() {
    TestWindowHarness h(
        kFourElements,
        {{TaskKind::AskName, 4}, {TaskKind::AskSymbol, 1}, {TaskKind::AskPronunciation, 3}});
    h.start();
    QAccessibleInterface* table =
        QAccessible::queryAccessibleInterface(h.child<QWidget>("Picture4"));
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 4);
    QCOMPARE(cells->columnCount(), 0);
    QVERIFY(!cells->cellAt(0, 0));

    h.type("Карбон");
    h.key(Qt::Key_Return, "\r");
    h.type("h");  // wrong: symbols keep their case
    h.key(Qt::Key_Return, "\r");
    QCOMPARE(cells->columnCount(), 2);

    const QStringList firstColumn{"1", "C", "Карбон", "+ правильно"};
    const QStringList lastColumn{"2", "Гідроген", "H", "- неправильно"};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(cells->cellAt(row, 0)->text(QAccessible::Name), firstColumn[row]);
        QAccessibleInterface* cell = cells->cellAt(row, 1);
        QCOMPARE(cell->text(QAccessible::Name), lastColumn[row]);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->parent(), table);
        // The same cell each time, reachable as a child too.
        QCOMPARE(cells->cellAt(row, 1), cell);
        QCOMPARE(table->child(table->indexOfChild(cell)), cell);
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        QCOMPARE(place->rowIndex(), row);
        QCOMPARE(place->columnIndex(), 1);
        const QList<QAccessibleInterface*> heading = place->rowHeaderCells();
        QCOMPARE(heading.size(), 1);
        QCOMPARE(heading[0]->text(QAccessible::Name), cells->rowDescription(row));
        QVERIFY(table->rect().intersects(cell->rect()));
    }
    QCOMPARE(cells->rowDescription(2), QStringLiteral("Прав. в-дь"));
    QVERIFY(!cells->cellAt(4, 0));
    QVERIFY(!cells->cellAt(0, 2));
    // The scroll bar comes after the cells.
    QCOMPARE(table->child(table->childCount() - 1)->role(), QAccessible::ScrollBar);
}

void TstTestWindowAccessibility::newTaskIsAnnounced() {
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 4}, {TaskKind::AskSymbol, 1}});
    h.start();
    QTRY_COMPARE(h.form->accessibleDescription(),
                 QStringLiteral("Вкажіть назву елемента: C. Завдання 1 з 4."));

    h.type("Карбон");
    h.key(Qt::Key_Return, "\r");
    // After the step: the new task and the grade the answer left.
    QTRY_COMPARE(h.form->accessibleDescription(),
                 QStringLiteral("Вкажіть символ елемента: Гідроген. Завдання 2 з 4. Оцінка 3."));
}

void TstTestWindowAccessibility::changesAreToldToScreenReaders() {
    // Qt passes events on only while a screen reader listens: the offscreen
    // platform has none (the end-to-end test hears them through AT-SPI).
    if (!QAccessible::isActive()) QSKIP("no accessibility bridge on this platform");
    TestWindowHarness h(kFourElements, {{TaskKind::AskName, 4}, {TaskKind::AskSymbol, 1}});
    h.start();
    QTest::qWait(0);
    m_heard.clear();
    h.type("Карбон");
    h.key(Qt::Key_Return, "\r");
    QTRY_VERIFY(!m_heard.isEmpty() && h.form->accessibleDescription().contains("Гідроген"));
    const auto count = [this](const QString& object, QAccessible::Event type) {
        return std::count_if(m_heard.cbegin(), m_heard.cend(),
                             [&](const Heard& e) { return e.object == object && e.type == type; });
    };
    // One announcement for the whole step, the grade's new name, the new column,
    // and the new texts of the prompt and the task.
    QCOMPARE(count("Form1", QAccessible::DescriptionChanged), 1);
    QCOMPARE(count("Picture3", QAccessible::NameChanged), 1);
    QCOMPARE(count("Picture4", QAccessible::TableModelChanged), 1);
    QVERIFY(count("Label1_1", QAccessible::NameChanged) >= 1);
    QVERIFY(count("Label3_1", QAccessible::NameChanged) >= 1);

    // A wrong answer: 1 of 4 right stays grade 3, so the grade has nothing new to say.
    m_heard.clear();
    h.type("x");
    h.key(Qt::Key_Return, "\r");
    QTRY_COMPARE(count("Form1", QAccessible::DescriptionChanged), 1);
    QCOMPARE(count("Picture3", QAccessible::NameChanged), 0);
}

void TstTestWindowAccessibility::endMessageCarriesTheFinalGrade() {
    TestWindowHarness h({"0", "1"}, {{TaskKind::AskSymbol, 1}, {TaskKind::AskSymbol, 2}});
    h.start();
    h.type("H");
    h.key(Qt::Key_Return, "\r");
    h.type("He");
    h.key(Qt::Key_Return, "\r");
    QTRY_COMPARE(h.form->accessibleDescription(),
                 QStringLiteral("Усі завдання виконано. Оцінка 12."));
    h.key(Qt::Key_Return, "\r");  // ends the test
    QCOMPARE(h.messages.size(), 1);
    QCOMPARE(h.messages[0].text, QStringLiteral("Тестування закінчено!"));
    QCOMPARE(h.messages[0].description, QStringLiteral("Оцінка 12. Правильних відповідей: 2 з 2."));
    QCOMPARE(h.messages[0].parent, h.form.get());
    QCOMPARE(h.form->accessibleDescription(), QStringLiteral("Тестування закінчено! Оцінка 12."));
}

QTEST_MAIN(TstTestWindowAccessibility)
#include "tst_testwindowaccessibility.moc"
