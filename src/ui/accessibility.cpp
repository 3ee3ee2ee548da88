/*
 * Keeps decorative widgets out of the accessibility tree: a boolean dynamic property marks them,
 * and WidgetWithoutDecorationAccessible builds its child list from the child widgets that are
 * neither marked nor windows of their own. childCount, child, indexOfChild and childAt each
 * rebuild that list, so an index from one call names the same widget in the others while no child
 * is added, removed or marked. The setters send a name or description change only when the text
 * really changes, and readableTextOn picks black or white text for a background.
 */
#include "accessibility.h"

#include <QColor>
#include <QWidget>
#include <cmath>

namespace {
// Set by hideFromScreenReaders; an object without the property, or a null one, reads as not
// hidden.
constexpr char kHidden[] = "chemarinHiddenFromScreenReaders";
}  // namespace

QColor readableTextOn(const QColor& background) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The switch falls at L of about 0.179, where (L + 0.05)² equals 0.0525: mid grey 128 gives L
    // of about 0.216, so black text; pure blue gives 0.0722, so white.
    const double luminance = 0.2126 * channel(background.redF()) +
                             0.7152 * channel(background.greenF()) +
                             0.0722 * channel(background.blueF());
    // Contrast with black (L + 0.05) / 0.05 against white 1.05 / (L + 0.05).
    return (luminance + 0.05) * (luminance + 0.05) >= 0.05 * 1.05 ? QColor(Qt::black)
                                                                  : QColor(Qt::white);
}

void hideFromScreenReaders(QWidget* widget) { widget->setProperty(kHidden, true); }

bool isHiddenFromScreenReaders(const QObject* object) {
    return object && object->property(kHidden).toBool();
}

void setAccessibleNameAndTell(QWidget* widget, const QString& name) {
    // No event when unchanged, so a reader does not speak the same name again.
    if (widget->accessibleName() == name) return;
    widget->setAccessibleName(name);
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void setAccessibleDescriptionAndTell(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() == description) return;
    widget->setAccessibleDescription(description);
    QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

WidgetWithoutDecorationAccessible::WidgetWithoutDecorationAccessible(QWidget* widget,
                                                                     QAccessible::Role role,
                                                                     const QString& name)
    : QAccessibleWidget(widget, role, name) {}

QList<QWidget*> WidgetWithoutDecorationAccessible::shownChildren() const {
    QList<QWidget*> children;
    for (QObject* object : widget()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !isHiddenFromScreenReaders(child))
            children.append(child);
    }
    return children;
}

int WidgetWithoutDecorationAccessible::childCount() const { return int(shownChildren().size()); }

QAccessibleInterface* WidgetWithoutDecorationAccessible::child(int index) const {
    const QList<QWidget*> children = shownChildren();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int WidgetWithoutDecorationAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    auto* w = qobject_cast<QWidget*>(child->object());
    return w ? int(shownChildren().indexOf(w)) : -1;
}

QAccessibleInterface* WidgetWithoutDecorationAccessible::childAt(int x, int y) const {
    // The front caption and its shadow overlap: the one that is read is found.
    const QList<QWidget*> children = shownChildren();
    // Walks from the last child back, so of overlapping siblings the one Qt stacks on top wins; x
    // and y are screen coordinates, compared with each visible child's rectangle mapped to global.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QWidget* w = *it;
        if (!w->isVisible()) continue;
        const QRect onScreen(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (onScreen.contains(x, y)) return QAccessible::queryAccessibleInterface(w);
    }
    return nullptr;
}
