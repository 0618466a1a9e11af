/*
 * Adds an active item to a dynamic list, with keyboard and wheel scrolling over it. The list
 * watches its scroll box through eventFilter. Key presses go to ScrollBoxKeyDown, which moves the
 * active index with SetActiveItemIndex and then calls ScrollToActiveItem. Wheel messages move the
 * scroll bar by a fixed step, and resizes keep a visible active item in view. Rows fill their
 * background with FRowColor, chosen in LoadItem by whether they hold the active item, and a click
 * makes a row's item the active one.
 */
#include "ui/lists/TKeyScrolledListBoxUnit.h"

#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

TKeyScrolledListBox::TKeyScrolledListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar,
                                         TPanelClass panelClass)
    : TDynamicListBox(owner, scrollBox, scrollBar, std::move(panelClass))
{
    // With StrongFocus the scroll box can take keyboard focus by Tab or by click, so it receives
    // key presses.
    scrollBox->setFocusPolicy(Qt::StrongFocus);
}

void TKeyScrolledListBox::SetActiveItemIndex(int value)
{
    // The value is clamped to the item range, e.g. with 10 items -3 becomes 0 and 12 becomes 9.
    if (value < 0)
        value = 0;
    else if (value > ItemsCount() - 1)
        value = ItemsCount() - 1;
    if (value == FActiveItemIndex)
        return;
    const int previous = FActiveItemIndex;
    FActiveItemIndex = value;
    // Only rows that show the old or the new active index repaint.
    for (TDynamicListPanel* row : ActualItems())
        if (row->Index() == value || row->Index() == previous)
            row->Repaint();
}

int TKeyScrolledListBox::GetFirstVisibleItemIndex() const
{
    // The offset's magnitude divided by ItemHeight, rounded up, gives the first wholly visible
    // row, e.g. 50 with ItemHeight 45 gives 1 + 1 = 2.
    const std::int64_t offset = std::llabs(GetContentOffset());
    return static_cast<int>(offset / ItemHeight + (offset % ItemHeight != 0 ? 1 : 0));
}

int TKeyScrolledListBox::GetLastVisibleItemIndex() const
{
    return GetLastVisibleItemIndex(ClientHeight());
}

int TKeyScrolledListBox::GetLastVisibleItemIndex(int clientHeight) const
{
    // E.g. offset 0, height 200 and ItemHeight 45 give 200/45 - 1 = 3, and row 3 ends at 180,
    // inside the 200 px.
    return static_cast<int>(std::llabs(GetContentOffset() - clientHeight) / ItemHeight - 1);
}

void TKeyScrolledListBox::ScrollToActiveItem()
{
    if (!ItemsOverflow())
        return;
    const int active = FActiveItemIndex;
    std::int64_t target = 0;
    // An item above the view scrolls to the top of the view, and an item below it scrolls to the
    // bottom.
    if (active < GetFirstVisibleItemIndex())
        target = -static_cast<std::int64_t>(active) * ItemHeight;
    else if (active <= GetLastVisibleItemIndex())
        return;
    else
        target = ClientHeight() - (static_cast<std::int64_t>(active) + 1) * ItemHeight;
    // The target offset maps to a scroll value by the bar's maximum over the overflow height; both
    // are negative, so the result is non-negative and then rounded.
    const long double position = static_cast<long double>(target) * ScrollBar()->maximum() /
                                 (static_cast<long double>(ScrollBox()->height()) - GetItemsHeight());
    ScrollBar()->setValue(static_cast<int>(std::nearbyintl(position)));
}

void TKeyScrolledListBox::ScrollBoxKeyDown(int key, Qt::KeyboardModifiers)
{
    const int active = FActiveItemIndex;
    // A page is the number of whole rows that fit the client area; SetActiveItemIndex clamps
    // indexes that fall out of range.
    const int page = ClientHeight() / ItemHeight;
    int index = 0;
    switch (key) {
    case Qt::Key_Down:
        index = active + 1;
        break;
    case Qt::Key_Up:
        index = active - 1;
        break;
    case Qt::Key_PageDown:
        index = active + page;
        break;
    case Qt::Key_PageUp:
        index = active - page;
        break;
    case Qt::Key_End:
        index = ItemsCount() - 1;
        break;
    case Qt::Key_Home:
        index = 0;
        break;
    default:
        return;
    }
    SetActiveItemIndex(index);
    ScrollToActiveItem();
}

void TKeyScrolledListBox::ScrollBoxMouseWheel(int delta)
{
    // Each wheel message moves the bar by one fixed step, whatever the size of the delta.
    if (delta < 0)
        ScrollBar()->setValue(ScrollBar()->value() + ButtonScrollValue);
    else if (delta > 0)
        ScrollBar()->setValue(ScrollBar()->value() - ButtonScrollValue);
}

bool TKeyScrolledListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ScrollBox()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            ScrollBoxKeyDown(key->key(), key->modifiers());
        } else if (event->type() == QEvent::Wheel) {
            ScrollBoxMouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
            // Wheel events stop here and are not passed on.
            return true;
        } else if (event->type() == QEvent::Resize) {
            // An active item that was in view stays in view when the view gets smaller.
            const bool activeInView = FActiveItemIndex >= GetFirstVisibleItemIndex() &&
                                      FActiveItemIndex <= GetLastVisibleItemIndex(LastScrollBoxHeight());
            const bool handled = TDynamicListBox::eventFilter(watched, event);
            // Index -1, meaning no active item, never scrolls.
            if (activeInView && FActiveItemIndex != -1)
                ScrollToActiveItem();
            return handled;
        }
    }
    return TDynamicListBox::eventFilter(watched, event);
}

TKeyScrolledListPanel::TKeyScrolledListPanel(TKeyScrolledListBox& listBox)
    : TDynamicListPanel(listBox), DefaultColor(QApplication::palette().color(QPalette::Button)),
      ActiveColor(Qt::red)
{
}

void TKeyScrolledListPanel::LoadItem()
{
    TDynamicListPanel::LoadItem();
    SetRowColor(IsSelected() ? ActiveColor : DefaultColor);
}

void TKeyScrolledListPanel::SetRowColor(const QColor& color)
{
    if (FRowColor == color)
        return;
    FRowColor = color;
    update();
}

void TKeyScrolledListPanel::PanelClick()
{
    ListBox().ScrollBox()->setFocus(Qt::MouseFocusReason);
    ListBox().SetActiveItemIndex(Index());
}

void TKeyScrolledListPanel::PanelMouseEnter()
{
    QWidget* box = ListBox().ScrollBox();
    // Hovering takes focus only while an item is active and the box does not already have focus.
    if (ListBox().ActiveItemIndex() == -1 || box->hasFocus())
        return;
    const QWidget* focused = QApplication::focusWidget();
    // Focus inside any row, such as an edit placed in a row, is kept.
    for (const TDynamicListPanel* row : ListBox().ActualItems())
        if (focused && row->isAncestorOf(focused))
            return;
    box->setFocus(Qt::MouseFocusReason);
}

void TKeyScrolledListPanel::enterEvent(QEnterEvent* event)
{
    TDynamicListPanel::enterEvent(event);
    PanelMouseEnter();
}

void TKeyScrolledListPanel::paintEvent(QPaintEvent* event)
{
    {
        // The painter is scoped so it ends before the base paintEvent draws over the background.
        QPainter painter(this);
        painter.fillRect(rect(), FRowColor);
    }
    TDynamicListPanel::paintEvent(event);
}
