#pragma once

#include <QColor>

#include "ui/lists/TDynamicListBoxUnit.h"

// A list with an active (selected) item, moved by the arrow, page, Home and End keys, and scrolled by
// the mouse wheel, one ButtonScrollValue step per wheel message. The scroll box takes the focus
// when a row is clicked or when the pointer enters a row while an item is active. User-interface
// thread only.
class TKeyScrolledListBox : public TDynamicListBox
{
    Q_OBJECT
public:
    TKeyScrolledListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar, TPanelClass panelClass);

    // -1 when no item is active.
    int ActiveItemIndex() const { return FActiveItemIndex; }
    // A negative value becomes 0, otherwise one past the last item becomes the last item; when the
    // value changes, exactly the rows of the new and the previous active item reload.
    void SetActiveItemIndex(int value);
    // Back to no active item; reloads nothing.
    void ResetActiveItemIndex() { FActiveItemIndex = -1; }
    // Scrolls only when the active item is not wholly in view: to the top when it lies above, to the
    // bottom when it lies below.
    void ScrollToActiveItem();
    int GetFirstVisibleItemIndex() const;
    int GetLastVisibleItemIndex() const;

protected:
    int GetLastVisibleItemIndex(int clientHeight) const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The key is never consumed.
    virtual void ScrollBoxKeyDown(int key, Qt::KeyboardModifiers shift);
    void ScrollBoxMouseWheel(int delta);

private:
    int FActiveItemIndex = -1;
};

// A row that paints itself in ActiveColor while it is the list's active item, in DefaultColor otherwise.
class TKeyScrolledListPanel : public TDynamicListPanel
{
    Q_OBJECT
public:
    explicit TKeyScrolledListPanel(TKeyScrolledListBox& listBox);

    TKeyScrolledListBox& ListBox() const { return static_cast<TKeyScrolledListBox&>(TDynamicListPanel::ListBox()); }
    bool IsSelected() const { return ListBox().ActiveItemIndex() == Index(); }

    void LoadItem() override;
    // Focuses the scroll box and makes this row's item the active one.
    void PanelClick() override;
    virtual void PanelMouseEnter();

    QColor DefaultColor;
    QColor ActiveColor;

protected:
    void SetRowColor(const QColor& color);
    void enterEvent(QEnterEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FRowColor;
};
