/*
 * Gives screen readers a text model of the task table, which is otherwise only a picture.
 * TaskTableTexts is a named child of the table widget; it keeps one text column per judged answer
 * and announces each new column. TaskTableAccessible exposes the four rows across the answered
 * columns as children, with the scroll bar last. It creates cell interfaces on demand and caches
 * their registered ids by row and column. Each TaskTableCellAccessible reads its text from
 * TaskTableTexts whenever it is asked, and gets its rectangle from the table's cellRect.
 * installTestWindowAccessibility registers, once, a factory that supplies these interfaces and two
 * others for the test window's widgets.
 */
#include "tasktableaccessible.h"

#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <algorithm>

#include "accessibility.h"
#include "canvas.h"
#include "gradeindicator.h"
#include "tablegeometry.h"
#include "tasktable.h"
#include "testengine.h"
#include "testwindow.h"

namespace {

// Row goes in the high 32 bits and column in the low 32, so row 2, column 3 gives
// 0x0000000200000003. A heading's column -1 becomes all ones in the low half, so it never collides
// with a real column.
quint64 cellKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

// Null when there is no interface or when its object is not a TaskTable.
const TaskTable* tableOf(const QAccessibleInterface* table) {
    return table ? qobject_cast<const TaskTable*>(table->object()) : nullptr;
}

}  // namespace

// ---- the texts ----

TaskTableTexts::TaskTableTexts(TaskTable* table, const TestState& state)
    : QObject(table), m_state(state) {
    // of() finds this object by this name, among the table's direct children only.
    setObjectName(QStringLiteral("taskTableTexts"));
}

// Built on the first call and shared from then on; the list index is the row number.
const QStringList& TaskTableTexts::headings() {
    static const QStringList headings{QStringLiteral("№ з/п"), QStringLiteral("Завдання"),
                                      QStringLiteral("Прав. в-дь"), QStringLiteral("Зарах.")};
    return headings;
}

// Example: taskNo 3 with 4 stored columns shows 3, and taskNo 5 with 4 stored shows 4. A negative
// taskNo shows none.
int TaskTableTexts::columnCount() const {
    // The start-up pass judges a column that no answer made: it shows once
    // the pupil has answered it.
    return std::clamp(m_state.taskNo, 0, int(m_columns.size()));
}

// k is 1-based and is stored at index k-1; k below 1 is ignored. Growing the vector leaves empty
// columns in any gap, and setting a column again replaces its texts. The event, reported as column
// k-1 inserted across all four rows, goes out only when the parent is a widget.
void TaskTableTexts::setColumn(int k, const Column& column) {
    if (k < 1) return;
    if (m_columns.size() < k) m_columns.resize(k);
    m_columns[k - 1] = column;
    auto* table = qobject_cast<QWidget*>(parent());
    if (!table) return;
    QAccessibleTableModelChangeEvent event(table,
                                           QAccessibleTableModelChangeEvent::ColumnsInserted);
    event.setFirstRow(0);
    event.setLastRow(kRows - 1);
    event.setFirstColumn(k - 1);
    event.setLastColumn(k - 1);
    QAccessible::updateAccessibility(&event);
}

// A column outside 0..columnCount()-1, or a row outside 0..3, gives an empty string.
QString TaskTableTexts::cell(int row, int column) const {
    if (column < 0 || column >= columnCount()) return {};
    const Column& c = m_columns.at(column);
    switch (row) {
        case 0:
            return c.number;
        case 1:
            return c.shown;
        case 2:
            return c.expected;
        case 3:
            return c.mark;
        default:
            return {};
    }
}

// Null for a null table, or when no direct child has the name.
const TaskTableTexts* TaskTableTexts::of(const QObject* table) {
    return table ? table->findChild<const TaskTableTexts*>(QStringLiteral("taskTableTexts"),
                                                           Qt::FindDirectChildrenOnly)
                 : nullptr;
}

// ---- a cell ----

TaskTableCellAccessible::TaskTableCellAccessible(QAccessibleInterface* table, int row, int column)
    : m_table(table), m_row(row), m_column(column) {}

// A heading cell has column -1, so it passes the column check even when no column is shown yet.
bool TaskTableCellAccessible::isValid() const {
    if (!m_table || !m_table->isValid()) return false;
    const auto* texts = TaskTableTexts::of(m_table->object());
    return m_row >= 0 && m_row < TaskTableTexts::kRows && texts && m_column < texts->columnCount();
}

// Only the Name is answered. A heading cell reads its row's heading, and a row outside the list
// gives an empty string through value().
QString TaskTableCellAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return {};
    if (m_column < 0) return TaskTableTexts::headings().value(m_row);
    const auto* texts = TaskTableTexts::of(m_table->object());
    if (!texts) return {};
    const QString cell = texts->cell(m_row, m_column);
    // A mark read alone says little: "+" is a right answer, "-" a wrong one.
    if (m_row == 3 && cell == QLatin1String("+")) return QStringLiteral("+ правильно");
    if (m_row == 3 && cell == QLatin1String("-")) return QStringLiteral("- неправильно");
    return cell;
}

// The static_cast relies on every cell being made by TaskTableAccessible::cachedCell. The local
// rectangle is moved into screen coordinates through the widget.
QRect TaskTableCellAccessible::rect() const {
    auto* table = static_cast<TaskTableAccessible*>(m_table);
    const TaskTable* widget = tableOf(m_table);
    if (!widget) return {};
    const QRect local = table->cellRect(m_row, m_column);
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role TaskTableCellAccessible::role() const {
    return m_column < 0 ? QAccessible::RowHeader : QAccessible::Cell;
}

// Cells are always read-only. A missing or hidden table makes every cell invisible.
QAccessible::State TaskTableCellAccessible::state() const {
    QAccessible::State s;
    s.readOnly = true;
    const TaskTable* widget = tableOf(m_table);
    if (!widget || !widget->isVisible()) {
        s.invisible = true;
        return s;
    }
    // A column scrolled out of the table's view is there, but not on the screen.
    const QRect local = static_cast<TaskTableAccessible*>(m_table)->cellRect(m_row, m_column);
    if (!widget->rect().intersects(local)) s.offscreen = true;
    return s;
}

// Only the table-cell interface is offered; every other type gives null.
void* TaskTableCellAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

// A data cell points to its row's heading cell; a heading cell has no header of its own.
QList<QAccessibleInterface*> TaskTableCellAccessible::rowHeaderCells() const {
    if (m_column < 0) return {};
    return {static_cast<TaskTableAccessible*>(m_table)->headingCell(m_row)};
}

// ---- the table ----

TaskTableAccessible::TaskTableAccessible(QWidget* table)
    : QAccessibleWidget(table, QAccessible::Table) {}

// Every registered cell holds a raw pointer to this interface, so each one is deleted here.
TaskTableAccessible::~TaskTableAccessible() {
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

// Falls back to a fixed name when the widget has no accessible name.
QString TaskTableAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        const QString name = QAccessibleWidget::text(t);
        return name.isEmpty() ? QStringLiteral("Таблиця завдань") : name;
    }
    return QAccessibleWidget::text(t);
}

// On a miss, a new cell is made and registered, and its id is stored, so later calls with the same
// row and column get the same interface back. The const_cast is needed because cells keep a
// non-const pointer to their table.
QAccessibleInterface* TaskTableAccessible::cachedCell(int row, int column) const {
    const quint64 key = cellKey(row, column);
    const auto found = m_cells.constFind(key);
    if (found != m_cells.cend()) return QAccessible::accessibleInterface(*found);
    auto* cell = new TaskTableCellAccessible(const_cast<TaskTableAccessible*>(this), row, column);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// Rows outside 0..3 give null.
QAccessibleInterface* TaskTableAccessible::headingCell(int row) const {
    if (row < 0 || row >= rowCount()) return nullptr;
    return cachedCell(row, -1);
}

// Rows outside 0..3 and columns beyond the answered ones give null, so no cell is cached for them.
QAccessibleInterface* TaskTableAccessible::cellAt(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
    return cachedCell(row, column);
}

// 0 while the texts object cannot be found.
int TaskTableAccessible::columnCount() const { return texts() ? texts()->columnCount() : 0; }

// A column is described by its row-0 text, the task number.
QString TaskTableAccessible::columnDescription(int column) const {
    return texts() ? texts()->cell(0, column) : QString();
}

QString TaskTableAccessible::rowDescription(int row) const {
    return TaskTableTexts::headings().value(row);
}

QAccessibleInterface* TaskTableAccessible::scrollBar() const {
    const auto* table = qobject_cast<const TaskTable*>(object());
    return table ? QAccessible::queryAccessibleInterface(table->scrollBar()) : nullptr;
}

// The +1 is the scroll bar, so there is one child even before any answer.
int TaskTableAccessible::childCount() const { return rowCount() * columnCount() + 1; }

// Children run row by row. With 3 columns, index 7 is row 2, column 1, and index 12 is the scroll
// bar. With no columns, cells is 0, so index 0 returns the scroll bar before any division by zero.
QAccessibleInterface* TaskTableAccessible::child(int index) const {
    const int cells = rowCount() * columnCount();
    if (index < 0 || index > cells) return nullptr;
    if (index == cells) return scrollBar();
    return cachedCell(index / columnCount(), index % columnCount());
}

// The inverse of child(). Heading cells have the RowHeader role and are not children, so they give
// -1.
int TaskTableAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    if (child == scrollBar()) return rowCount() * columnCount();
    if (child->role() != QAccessible::Cell || child->parent() != this) return -1;
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cell) return -1;
    return cell->rowIndex() * columnCount() + cell->columnIndex();
}

// The scroll bar is checked first, then the cells column by column, and the first hit wins.
// Heading cells are never returned here.
QAccessibleInterface* TaskTableAccessible::childAt(int x, int y) const {
    const auto* table = qobject_cast<const TaskTable*>(object());
    if (!table) return nullptr;
    const QPoint local = table->mapFromGlobal(QPoint(x, y));
    if (table->scrollBar()->geometry().contains(local)) return scrollBar();
    for (int column = 0; column < columnCount(); ++column)
        for (int row = 0; row < rowCount(); ++row)
            if (cellRect(row, column).contains(local)) return cachedCell(row, column);
    return nullptr;
}

void* TaskTableAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void TaskTableAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    // Cells are made on demand by row and column and read their texts when
    // asked: a new column needs no cached cell changed.
}

// Each row is 2*rowUnit high and stacked below the edge; with rowUnit 10, row 3 starts 60 below
// it.
QRect TaskTableAccessible::cellRect(int row, int column) const {
    const auto* table = qobject_cast<const TaskTable*>(object());
    if (!table) return {};
    const double h = table->rowUnit();
    const double top = Canvas::kEdgeWidth + 2 * h * row;
    if (column < 0) {
        return QRectF(Canvas::kEdgeWidth, top, table->headerWidth(), 2 * h).toAlignedRect();
    }
    // Widths are measured in the table's font against a fixed 1×1 image, not against the widget.
    static const QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetricsF metrics(table->tableFont(), &device);
    const auto width = [&metrics](const QString& t) { return metrics.horizontalAdvance(t); };
    const TaskTableTexts* t = texts();
    if (!t) return {};
    // Index 0 stays empty and index k holds the text of 1-based column k, for columns up to this
    // one, so TableGeometry can place column+1 after all the columns before it.
    QVector<QString> columnTexts(column + 2);
    for (int k = 1; k <= column + 1; ++k)
        columnTexts[k] = TableGeometry::columnTextFor(t->cell(1, k - 1), t->cell(2, k - 1));
    const TableGeometry::Column c = TableGeometry::column(
        column + 1, columnTexts, t->cell(1, column), t->cell(2, column), table->leftEdge(), width);
    // Subtracting the scroll value moves a column that is scrolled out of view outside the widget,
    // which state() reports as offscreen.
    const double left = Canvas::kEdgeWidth + c.x - table->scrollBar()->value();
    return QRectF(left, top, c.w + c.m, 2 * h).toAlignedRect();
}

// ---- the factory ----

namespace {

// Returns null for a non-widget or for any other class name, so those objects keep the interfaces
// Qt would give them anyway.
QAccessibleInterface* testWindowFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (className == QLatin1String("TestWindow"))
        return new WidgetWithoutDecorationAccessible(widget, QAccessible::Window);
    if (className == QLatin1String("TaskTable")) return new TaskTableAccessible(widget);
    // The indicator's name is its caption "Оцінка N": read as a text.
    if (className == QLatin1String("GradeIndicator"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

}  // namespace

void installTestWindowAccessibility() {
    // The function-local static runs its initializer once, so repeated calls register the factory
    // only once.
    static const bool installed = [] {
        QAccessible::installFactory(testWindowFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
