#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QScrollBar>
#include <QPushButton>

class TDynamicListPanel;

// A virtualised list: it drives a scroll box (any widget; the list places the rows in it) and a
// vertical scroll bar beside it, both created and owned by the list's owner. Every item is shown by a
// row of ItemHeight pixels, but the list makes only as many rows as the visible height needs plus one
// (RowsCapacity) and recycles them while scrolling: a row is told which item index it now shows and
// reloads itself. The number of rows never depends on the number of items.
//
// Set-up: construct; set ItemHeight and ButtonScrollValue; Initialize (needs the scroll box's final
// size); SetData. Rows keep the width the scroll box had at Initialize.
//
// Invariant after every scroll, resize and reset: row i of ActualItems() lies at top
// ActualItems()[0]->y() + i * ItemHeight and shows item ActualItems()[0]->Index() + i; a row whose
// index is not below ItemsCount() is hidden; the first row's top lies in (-ItemHeight, 0].
//
// The scroll bar holds the position in pixels: its maximum is Max - PageSize + 1 where Max is the
// total height of the items and PageSize the client height; its single step (arrows, auto-repeat) is
// ButtonScrollValue. User-interface thread only.
class TDynamicListBox : public QObject
{
    Q_OBJECT
public:
    // Makes a row for the list (the rows' "virtual constructor"); the list sets its parent.
    using TPanelClass = std::function<TDynamicListPanel*(TDynamicListBox& listBox)>;

    TDynamicListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar, TPanelClass panelClass);
    ~TDynamicListBox() override;

    QWidget* ScrollBox() const { return FScrollBox; }
    QScrollBar* ScrollBar() const { return FScrollBar; }
    const std::vector<TDynamicListPanel*>& ActualItems() const { return FActualItems; }

    int ItemsCount() const { return GetItemsCount(); }
    virtual int GetItemsCount() const { return FItemsCount; }
    // ItemsCount * ItemHeight as a 64-bit product.
    virtual std::int64_t GetItemsHeight() const;
    // Stores the count and returns the view to the first item.
    virtual void SetData(int itemsCount);
    // Reloads every shown row.
    virtual void RepaintVisibleItems();
    // Returns the view to the first item after the data changed.
    virtual void RefreshData();

    // Creates the first rows; call once, after ItemHeight is set and the scroll box has its size.
    void Initialize();
    // The client height div ItemHeight, plus 1 when a part-row remains, plus 1.
    int GetRowsCapacity() const;
    // The rows' vertical shift in pixels for the scroll bar's position: 0 at the top, negative below.
    std::int64_t GetContentOffset() const;

    int ItemHeight = 45;
    int ButtonScrollValue = 45;

signals:
    // Raised at the end of every scroll handling, with the list as sender.
    void AfterScrollBarChange(TDynamicListBox* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    int ClientHeight() const;
    // The client height when the scroll box was last handled (before a resize is handled).
    int LastScrollBoxHeight() const { return FLastScrollBoxHeight; }
    bool ItemsOverflow() const { return GetItemsHeight() > ClientHeight(); }
    // Enables the bar and gives it the range of the items, keeping Position inside it.
    void SetUpScrollBar();
    // Puts the bar at the position and lays the rows out for it.
    void SetPosition(int position);
    void ResetRows();
    void ScrollBarChange();
    void ScrollBoxResize();
    // Moves every row by dy pixels, as the scroll box's own scrolling does.
    void ScrollContents(int dy);

private:
    TDynamicListPanel* MakeRow(int top, int index);

    QPointer<QWidget> FScrollBox;
    QPointer<QScrollBar> FScrollBar;
    TPanelClass FPanelClass;
    int FItemsCount = 0;
    int FLastScrollBoxHeight = 0;
    bool FInitialized = false;
    std::vector<TDynamicListPanel*> FActualItems;
};

// A row of a TDynamicListBox. The list sets Index; the row shows or hides itself and reloads.
class TDynamicListPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TDynamicListPanel(TDynamicListBox& listBox);

    TDynamicListBox& ListBox() const { return FListBox; }
    int Index() const { return FIndex; }
    // Stores the index; hides the row past the last item, shows it otherwise, and loads the item
    // when there is one.
    void SetIndex(int index);
    // Sets Index to itself: the row reloads or hides itself.
    void Repaint() { SetIndex(FIndex); }

    // Fills the row from the item at Index. The base shows the index as the row's caption.
    virtual void LoadItem();
    virtual void PanelClick() {}
    virtual void PanelDblClick() {}
    // A right button went down on the row or on a control in it.
    virtual void RightButtonDown() {}

    QString Caption() const { return FCaption; }

protected:
    void SetCaption(const QString& caption);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TDynamicListBox& FListBox;
    int FIndex = 0;
    QString FCaption;
};

// A label inside a row. It takes no mouse input of its own: clicks, double clicks and the right
// button reach its row, so a click on any text of a row acts on the row. Ampersands show literally.
class TDynamicListLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TDynamicListLabel(TDynamicListPanel* parentPanel);

    TDynamicListPanel* ParentPanel() const { return FParentPanel; }

    // The text as it fits MaxWidth pixels in this label's font, shortened from the end with "…"
    // (never leaving a space before it). A MaxWidth below 15 counts as 15. IsTextCropped tells
    // whether it was shortened.
    QString CropText(const QString& text, int maxWidth, bool& isTextCropped) const;
    QString CropText(const QString& text, int maxWidth) const;

private:
    TDynamicListPanel* FParentPanel;
};

// A button inside a row whose right button acts on the row (selects it and opens the row's menu).
class TDynamicListButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TDynamicListButton(TDynamicListPanel* parentPanel);

    TDynamicListPanel* ParentPanel() const { return FParentPanel; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    TDynamicListPanel* FParentPanel;
};
