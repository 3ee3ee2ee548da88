#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class TaskTable;
struct TestState;

// What the task table shows, as text: the headings of its four rows and one
// column per judged answer. It lives as a child of the table, so that the
// table's accessible interface reads cells from it, not from the picture.
class TaskTableTexts : public QObject {
    Q_OBJECT
public:
    struct Column {
        QString number;
        QString shown;
        QString expected;
        QString mark;
    };

    // The columns shown are those `state` counts as answered.
    TaskTableTexts(TaskTable* table, const TestState& state);

    static const QStringList& headings();  // "№ з/п", "Завдання", "Прав. в-дь", "Зарах."
    static constexpr int kRows = 4;

    // Column k (1-based) of a judged answer; tells screen readers of the new column.
    void setColumn(int k, const Column& column);
    int columnCount() const;
    // Row 0..3 of column 0..columnCount()-1.
    QString cell(int row, int column) const;

    // The texts of the table for whoever finds it as a child of `table`.
    static const TaskTableTexts* of(const QObject* table);

private:
    const TestState& m_state;
    QVector<Column> m_columns;
};

// A cell of the task table for screen readers.
class TaskTableCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TaskTableCellAccessible(QAccessibleInterface* table, int row, int column);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_table; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_table; }

private:
    QAccessibleInterface* m_table;
    int m_row;
    int m_column;  // -1: the heading of the row
};

// The task table for screen readers: four rows (number, task, right answer,
// mark), one column per answered task, each row headed by its heading. Its
// children are the cells row by row, then the scroll bar.
class TaskTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TaskTableAccessible(QWidget* table);
    ~TaskTableAccessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override;
    int columnCount() const override;
    int selectedColumnCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QString rowDescription(int row) const override;
    int rowCount() const override { return TaskTableTexts::kRows; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // Where a cell is drawn, in the table's own coordinates (for rect()).
    QRect cellRect(int row, int column) const;
    // The heading cell of a row.
    QAccessibleInterface* headingCell(int row) const;

private:
    QAccessibleInterface* cachedCell(int row, int column) const;
    const TaskTableTexts* texts() const { return TaskTableTexts::of(object()); }
    QAccessibleInterface* scrollBar() const;

    mutable QHash<quint64, QAccessible::Id> m_cells;
};

// Screen-reader interfaces of the test window's own widgets: the window
// without the shadows of its captions, the grade indicator as a text and the
// task table as a table. Installed once; safe to call again.
void installTestWindowAccessibility();
