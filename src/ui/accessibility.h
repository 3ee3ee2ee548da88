#pragma once

#include <QAccessibleWidget>

class QColor;
class QObject;
class QWidget;

// Widgets that only decorate (the shadow under a caption, a copy of a text)
// are left out of what screen readers see: the text is read once.
void hideFromScreenReaders(QWidget* widget);
bool isHiddenFromScreenReaders(const QObject* object);

// Sets a widget's accessible name or description and tells screen readers
// when it changed (a reader speaks the new one of the focused widget).
void setAccessibleNameAndTell(QWidget* widget, const QString& name);
void setAccessibleDescriptionAndTell(QWidget* widget, const QString& description);

// Black or white, whichever stands out more from `background` (WCAG contrast):
// for text on a face whose colour the window chooses, whatever the theme's text.
QColor readableTextOn(const QColor& background);

// A widget whose accessible children are its child widgets without those
// hidden from screen readers.
class WidgetWithoutDecorationAccessible : public QAccessibleWidget {
public:
    explicit WidgetWithoutDecorationAccessible(QWidget* widget,
                                               QAccessible::Role role = QAccessible::Client,
                                               const QString& name = QString());

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QList<QWidget*> shownChildren() const;
};
