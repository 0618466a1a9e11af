/*
 * Sets and reads the skinData dynamic property that the skins' style sheets select on, and
 * re-polishes widgets after a change, because Qt does not re-apply property selectors on its own.
 */
#include "platform/skin/TSkinDataName.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {

// Unpolishing and then polishing makes the style recompute the style-sheet rules for the widget;
// update schedules the repaint.
void Repolish(QWidget* widget)
{
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

} // namespace

void SetSkinDataName(QWidget* widget, const QString& name)
{
    const QVariant current = widget->property(KSkinDataProperty);
    // When the property was never set, the call still goes on even for an empty name, setting the
    // property to an empty string.
    if (current.isValid() && current.toString() == name)
        return;
    widget->setProperty(KSkinDataProperty, name);
    Repolish(widget);
    // findChildren searches recursively, so every descendant is re-polished, not only the direct
    // children.
    const QList<QWidget*> children = widget->findChildren<QWidget*>();
    for (QWidget* child : children)
        Repolish(child);
}

QString SkinDataName(const QWidget* widget)
{
    return widget->property(KSkinDataProperty).toString();
}
