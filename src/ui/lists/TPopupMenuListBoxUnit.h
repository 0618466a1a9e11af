#pragma once

#include <QMenu>
#include <QPointer>

#include "ui/lists/TKeyScrolledListBoxUnit.h"

class TPopupMenuListPanel;

// The items of a shared list menu are found by their object names.
bool IsMenuItem(const QAction* item, const char* name);
void ShowMenuItem(QMenu* menu, const char* name, bool visible = true);

// A list whose rows open a context menu. One menu may serve several lists: a right button on a row
// makes the row's item the active one, and the menu opens with that row as its popup component.
// The menu's owner handles the menu's aboutToShow and triggered signals by asking PopupPanelOf(menu)
// for the row and calling that row's list's PopupMenuPopupEvent or PopupMenuItemClickEvent.
// User-interface thread only.
class TPopupMenuListBox : public TKeyScrolledListBox
{
    Q_OBJECT
public:
    using TKeyScrolledListBox::TKeyScrolledListBox;

    QMenu* PopupMenu() const { return FPopupMenu; }
    // Stores the menu and gives it to every row.
    void SetPopupMenu(QMenu* menu);

    // The row the menu was opened on, when it is a row of a list of this kind; null otherwise.
    static TPopupMenuListPanel* PopupPanelOf(const QMenu* menu);
    // The row the context menu is open for; null when it is not one of these rows.
    TPopupMenuListPanel* GetPopupPanel() const { return PopupPanelOf(FPopupMenu); }
    // That row's index, or -1.
    int GetPopupItemIndex() const;

    // Prepares the menu before it opens: the base hides every item; lists then show their own.
    virtual void PopupMenuPopupEvent(QMenu* menu);
    // An item of the menu was chosen for the row under the menu.
    virtual void PopupMenuItemClickEvent(QAction* item) = 0;

private:
    QPointer<QMenu> FPopupMenu;
};

// A row that selects itself on a right button and opens its list's menu with itself as the menu's
// popup component.
class TPopupMenuListPanel : public TKeyScrolledListPanel
{
    Q_OBJECT
public:
    explicit TPopupMenuListPanel(TPopupMenuListBox& listBox);
    ~TPopupMenuListPanel() override;

    TPopupMenuListBox& ListBox() const
    {
        return static_cast<TPopupMenuListBox&>(TKeyScrolledListPanel::ListBox());
    }
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

    void RightButtonDown() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPointer<QMenu> FPopupMenu;
};
