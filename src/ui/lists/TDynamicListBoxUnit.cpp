/*
 * Implements the recycled-row list. The scroll bar's pixel position becomes a content offset;
 * dividing it by ItemHeight gives the first shown item, and the remainder gives the first row's
 * top. ScrollBarChange moves one row from end to end for a one-row step and reindexes every row
 * for a larger jump. It then shifts all rows so the first lands at that top. ResetRows,
 * SetPosition and ScrollBoxResize set the bar with its signal blocked and then call
 * ScrollBarChange themselves, so the layout runs once per change.
 */
#include "ui/lists/TDynamicListBoxUnit.h"

#include <cmath>
#include <cstdlib>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// Rounds to the nearest integer, halves to even.
std::int64_t RoundEven(long double value)
{
    return static_cast<std::int64_t>(std::nearbyintl(value));
}

} // namespace

TDynamicListBox::TDynamicListBox(QObject* owner, QWidget* scrollBox, QScrollBar* scrollBar, TPanelClass panelClass)
    : QObject(owner), FScrollBox(scrollBox), FScrollBar(scrollBar), FPanelClass(std::move(panelClass))
{
    FScrollBox->installEventFilter(this);
    FScrollBar->setMinimum(0);
    FScrollBar->setSingleStep(ButtonScrollValue);
    connect(FScrollBar, &QScrollBar::valueChanged, this, [this] { ScrollBarChange(); });
}

TDynamicListBox::~TDynamicListBox()
{
    // If the scroll box is already gone, its child rows went with it, so they are deleted only
    // while it lives.
    if (FScrollBox) {
        FScrollBox->removeEventFilter(this);
        for (TDynamicListPanel* row : FActualItems)
            delete row;
    }
}

std::int64_t TDynamicListBox::GetItemsHeight() const
{
    return static_cast<std::int64_t>(ItemsCount()) * ItemHeight;
}

int TDynamicListBox::ClientHeight() const
{
    return FScrollBox->contentsRect().height();
}

int TDynamicListBox::GetRowsCapacity() const
{
    const int height = ClientHeight();
    // Example: a client height of 200 with ItemHeight 45 gives 4 + 1 + 1 = 6 rows, enough for
    // part-rows at both top and bottom.
    return height / ItemHeight + (height % ItemHeight != 0 ? 1 : 0) + 1;
}

std::int64_t TDynamicListBox::GetContentOffset() const
{
    const int span = FScrollBar->maximum(); // Max - PageSize + 1
    if (span <= 0)
        return 0;
    const long double range = static_cast<long double>(ClientHeight()) - static_cast<long double>(GetItemsHeight());
    // range is negative when the items overflow. Example: 10 items of 45 in 200 pixels give a
    // maximum of 251, and an offset of -250 there, which puts the last item's bottom at the
    // client's bottom.
    return RoundEven(range * FScrollBar->value() / span);
}

TDynamicListPanel* TDynamicListBox::MakeRow(int top, int index)
{
    TDynamicListPanel* row = FPanelClass(*this);
    row->setParent(FScrollBox);
    row->setGeometry(0, top, FScrollBox->width(), ItemHeight);
    // Rows from Initialize get index -1 and so stay hidden until SetData gives them items.
    row->hide();
    if (index >= 0)
        row->SetIndex(index);
    return row;
}

void TDynamicListBox::Initialize()
{
    FLastScrollBoxHeight = ClientHeight();
    FScrollBar->setSingleStep(ButtonScrollValue);
    const int capacity = GetRowsCapacity();
    for (int i = 0; i < capacity; ++i)
        FActualItems.push_back(MakeRow(i * ItemHeight, -1));
    FInitialized = true;
}

void TDynamicListBox::SetData(int itemsCount)
{
    FItemsCount = itemsCount;
    ResetRows();
}

void TDynamicListBox::RefreshData()
{
    ResetRows();
}

void TDynamicListBox::RepaintVisibleItems()
{
    for (TDynamicListPanel* row : FActualItems)
        row->Repaint();
}

void TDynamicListBox::SetUpScrollBar()
{
    // Blocked so that a value clamped by the new range does not lay the rows out halfway through
    // the setup.
    const QSignalBlocker blocker(FScrollBar);
    FScrollBar->setEnabled(true);
    const std::int64_t total = GetItemsHeight();
    const int client = ClientHeight();
    // PageSize = Round(client / total * Max) with Max = total, which is the client height.
    const auto pageSize = static_cast<int>(RoundEven(static_cast<long double>(client) / total * total));
    FScrollBar->setPageStep(pageSize);
    FScrollBar->setMaximum(static_cast<int>(total - pageSize + 1));
}

void TDynamicListBox::SetPosition(int position)
{
    {
        const QSignalBlocker blocker(FScrollBar);
        // With the signal blocked, the call below runs exactly once, even when the bar already
        // stood at this position.
        FScrollBar->setValue(position);
    }
    ScrollBarChange();
}

void TDynamicListBox::ResetRows()
{
    // Rows keep their order and take indices from 0 upward; rows past the last item hide
    // themselves.
    for (std::size_t i = 0; i < FActualItems.size(); ++i)
        FActualItems[i]->SetIndex(static_cast<int>(i));
    if (ItemsOverflow()) {
        SetUpScrollBar();
        SetPosition(0);
        return;
    }
    FScrollBar->setEnabled(false);
    ScrollBarChange();
    // Without overflow, the first row is pulled back to top 0, since no bar position does it.
    if (!FActualItems.empty() && FActualItems.front()->y() < 0)
        ScrollContents(-FActualItems.front()->y());
}

void TDynamicListBox::ScrollContents(int dy)
{
    if (dy == 0)
        return;
    // A hidden widget's scroll does not move its children.
    if (FScrollBox->isVisible()) {
        FScrollBox->scroll(0, dy);
        return;
    }
    for (TDynamicListPanel* row : FActualItems)
        row->move(row->x(), row->y() + dy);
}

void TDynamicListBox::ScrollBarChange()
{
    if (ItemsOverflow() && !FActualItems.empty()) {
        const std::int64_t offset = GetContentOffset();
        // Example: an offset of -100 with ItemHeight 45 gives first 2 and top -10; the C++
        // remainder keeps the dividend's sign, so top stays in (-ItemHeight, 0].
        const auto first = static_cast<int>(std::llabs(offset) / ItemHeight);
        const auto top = static_cast<int>(offset % ItemHeight);
        TDynamicListPanel* head = FActualItems.front();
        const int shift = first - head->Index();
        if (shift == 1) {
            TDynamicListPanel* tail = FActualItems.back();
            head->move(0, tail->y() + ItemHeight);
            head->SetIndex(tail->Index() + 1);
            FActualItems.erase(FActualItems.begin());
            FActualItems.push_back(head);
        } else if (shift == -1) {
            TDynamicListPanel* tail = FActualItems.back();
            tail->move(0, head->y() - ItemHeight);
            tail->SetIndex(head->Index() - 1);
            FActualItems.pop_back();
            FActualItems.insert(FActualItems.begin(), tail);
        } else if (shift != 0) {
            for (std::size_t i = 0; i < FActualItems.size(); ++i)
                FActualItems[i]->SetIndex(first + static_cast<int>(i));
        }
        // Runs for every change, including scrolls within one row.
        ScrollContents(top - FActualItems.front()->y());
    }
    emit AfterScrollBarChange(this);
}

void TDynamicListBox::ScrollBoxResize()
{
    if (!FInitialized)
        return;
    const int capacity = GetRowsCapacity();
    while (static_cast<int>(FActualItems.size()) > capacity) {
        delete FActualItems.back();
        FActualItems.pop_back();
    }
    // New rows go below the last one with the next indices.
    while (static_cast<int>(FActualItems.size()) < capacity) {
        const TDynamicListPanel* last = FActualItems.empty() ? nullptr : FActualItems.back();
        FActualItems.push_back(MakeRow(last ? last->y() + last->height() : 0, last ? last->Index() + 1 : 0));
    }
    const int client = ClientHeight();
    if (ItemsOverflow()) {
        SetUpScrollBar();
        const TDynamicListPanel* head = FActualItems.front();
        // content is the current offset, and the position solves GetContentOffset backwards.
        // Example: a head at -10 with index 2 gives -100; with maximum 251 and client - total =
        // -250, the position is 100.
        const long double content = static_cast<long double>(head->y()) -
                                    static_cast<long double>(head->Index()) * ItemHeight;
        SetPosition(static_cast<int>(RoundEven(content * FScrollBar->maximum() / (client - GetItemsHeight()))));
    } else {
        FScrollBar->setEnabled(false);
    }
    // After growing, a gap under the last item makes the scroll handling run again.
    if (client > FLastScrollBoxHeight) {
        const TDynamicListPanel* lowest = nullptr;
        for (const TDynamicListPanel* row : FActualItems)
            if (row->isVisibleTo(FScrollBox) && (!lowest || row->Index() > lowest->Index()))
                lowest = row;
        if (lowest && lowest->Index() == ItemsCount() - 1 && lowest->y() + lowest->height() < client)
            ScrollBarChange();
    }
    FLastScrollBoxHeight = client;
}

bool TDynamicListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FScrollBox && event->type() == QEvent::Resize)
        ScrollBoxResize();
    return QObject::eventFilter(watched, event);
}

TDynamicListPanel::TDynamicListPanel(TDynamicListBox& listBox) : FListBox(listBox)
{
    setFrameShape(QFrame::NoFrame);
}

void TDynamicListPanel::SetIndex(int index)
{
    FIndex = index;
    const int count = FListBox.ItemsCount();
    // Any index below ItemsCount, -1 included, shows the row and loads it.
    if (index > count - 1)
        hide();
    else if (isHidden())
        show();
    if (index < count)
        LoadItem();
}

void TDynamicListPanel::LoadItem()
{
    SetCaption(QString::number(FIndex));
}

void TDynamicListPanel::SetCaption(const QString& caption)
{
    if (FCaption == caption)
        return;
    FCaption = caption;
    update();
}

void TDynamicListPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        RightButtonDown();
    QFrame::mousePressEvent(event);
}

void TDynamicListPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only when the left button is released inside the row.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        PanelClick();
    QFrame::mouseReleaseEvent(event);
}

void TDynamicListPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PanelDblClick();
    else
        QFrame::mouseDoubleClickEvent(event);
}

void TDynamicListPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!FCaption.isEmpty()) {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, FCaption);
    }
}

TDynamicListLabel::TDynamicListLabel(TDynamicListPanel* parentPanel) : QLabel(parentPanel), FParentPanel(parentPanel)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

QString TDynamicListLabel::CropText(const QString& text, int maxWidth, bool& isTextCropped) const
{
    const QFontMetrics metrics = fontMetrics();
    // Example: "Radio One" in a narrow label goes to "Radio On…", then "Radio O…", then "Radio…",
    // skipping the space; when i reaches 0 the result is "…" even if it is still too wide.
    const int limit = std::max(maxWidth, 15);
    QString result = text;
    isTextCropped = false;
    qsizetype i = text.size();
    while (metrics.horizontalAdvance(result) > limit && i > 0) {
        isTextCropped = true;
        --i;
        while (i > 0 && result.at(i - 1) == u' ')
            --i;
        result = result.left(i) + QChar(0x2026);
    }
    return result;
}

QString TDynamicListLabel::CropText(const QString& text, int maxWidth) const
{
    bool cropped = false;
    return CropText(text, maxWidth, cropped);
}

TDynamicListButton::TDynamicListButton(TDynamicListPanel* parentPanel)
    : QPushButton(parentPanel), FParentPanel(parentPanel)
{
}

void TDynamicListButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // An ignored press travels to the parent widget, where the row's mousePressEvent calls
        // RightButtonDown.
        event->ignore(); // the row takes it
        return;
    }
    QPushButton::mousePressEvent(event);
}
