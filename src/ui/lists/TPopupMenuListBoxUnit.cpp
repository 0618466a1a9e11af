/*
 * Lets rows of several lists share one context menu. The row that opens the menu records itself in
 * a dynamic property of the menu, and PopupPanelOf reads it back so handlers know which row and
 * list the menu serves. Menu items are found by object name.
 */
#include "ui/lists/TPopupMenuListBoxUnit.h"

#include <QContextMenuEvent>

namespace {

constexpr char KPopupComponent[] = "popupComponent";

} // namespace

bool IsMenuItem(const QAction* item, const char* name)
{
    // A null item never matches.
    return item && item->objectName() == QLatin1String(name);
}

void ShowMenuItem(QMenu* menu, const char* name, bool visible)
{
    // Every action with that name is changed, so duplicates move together.
    for (QAction* item : menu->actions())
        if (IsMenuItem(item, name))
            item->setVisible(visible);
}

void TPopupMenuListBox::SetPopupMenu(QMenu* menu)
{
    FPopupMenu = menu;
    // Only rows that already exist get the menu here; rows made later copy it in their
    // constructor.
    for (TDynamicListPanel* row : ActualItems())
        if (auto* panel = qobject_cast<TPopupMenuListPanel*>(row))
            panel->SetPopupMenu(menu);
}

TPopupMenuListPanel* TPopupMenuListBox::PopupPanelOf(const QMenu* menu)
{
    if (!menu)
        return nullptr;
    // qobject_cast gives null when the stored object is not a popup-menu row.
    return qobject_cast<TPopupMenuListPanel*>(menu->property(KPopupComponent).value<QObject*>());
}

int TPopupMenuListBox::GetPopupItemIndex() const
{
    const TPopupMenuListPanel* panel = GetPopupPanel();
    return panel ? panel->Index() : -1;
}

void TPopupMenuListBox::PopupMenuPopupEvent(QMenu* menu)
{
    for (QAction* item : menu->actions())
        item->setVisible(false);
}

TPopupMenuListPanel::TPopupMenuListPanel(TPopupMenuListBox& listBox)
    : TKeyScrolledListPanel(listBox), FPopupMenu(listBox.PopupMenu())
{
}

TPopupMenuListPanel::~TPopupMenuListPanel()
{
    // Clears the property only if it still names this row, so a later PopupPanelOf does not see
    // this destroyed row.
    if (FPopupMenu && FPopupMenu->property(KPopupComponent).value<QObject*>() == this)
        FPopupMenu->setProperty(KPopupComponent, QVariant::fromValue<QObject*>(nullptr));
}

void TPopupMenuListPanel::RightButtonDown()
{
    ListBox().SetActiveItemIndex(Index());
}

void TPopupMenuListPanel::contextMenuEvent(QContextMenuEvent* event)
{
    if (!FPopupMenu) {
        // Without a menu, the event is ignored and passes on to the parent.
        event->ignore();
        return;
    }
    // Set before popup so that aboutToShow handlers already find this row.
    FPopupMenu->setProperty(KPopupComponent, QVariant::fromValue<QObject*>(this));
    FPopupMenu->popup(event->globalPos());
}
