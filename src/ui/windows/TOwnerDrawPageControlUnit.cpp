/*
 * Draws a tab widget's tabs as skinned shapes with owner-drawn captions, and sizes each tab so
 * that its caption fits. The tab bar measures the widest line of each caption from CaptionOf, and
 * FitTabWidths weighs those minimums against the style's sizes and the control's width. Painting
 * clears the tab text and hands each tab's rectangle to OnDrawTab.
 */
#include "ui/windows/TOwnerDrawPageControlUnit.h"

#include <algorithm>

#include <QRegularExpression>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace {

// Room on each side of a caption at the least.
constexpr int KCaptionPadding = 5;

class TOwnerDrawTabBar : public QTabBar
{
public:
    explicit TOwnerDrawTabBar(TOwnerDrawPageControl* owner) : QTabBar(owner), FOwner(owner)
    {
        setDrawBase(false);
        setExpanding(false);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        // Without CaptionOf the style's size stands; value falls back to it for an index the
        // fitted list lacks.
        if (FOwner->CaptionOf)
            size.setWidth(FittedWidths().value(index, size.width()));
        return size;
    }

    void paintEvent(QPaintEvent* /*event*/) override
    {
        QStylePainter painter(this);
        for (int index = 0; index < count(); ++index) {
            QStyleOptionTab option;
            initStyleOption(&option, index);
            // With the text cleared, the style draws only the tab's shape and state.
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTab, option);
            if (FOwner->OnDrawTab) {
                // Saving and restoring the painter keeps the handler's changes from reaching the
                // next tab's drawing.
                painter.save();
                FOwner->OnDrawTab(painter, index, tabRect(index), index == currentIndex());
                painter.restore();
            }
        }
    }

private:
    QList<int> FittedWidths() const
    {
        QList<int> wanted;
        QList<int> minimum;
        for (int index = 0; index < count(); ++index) {
            wanted << QTabBar::tabSizeHint(index).width();
            int widest = 0;
            // Line breaks of any kind split the caption; the widest line plus padding on both
            // sides is the tab's minimum.
            for (const QString& line :
                 FOwner->CaptionOf(index).split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
                widest = std::max(widest, fontMetrics().horizontalAdvance(line));
            minimum << widest + 2 * KCaptionPadding;
        }
        return FitTabWidths(wanted, minimum, FOwner->width());
    }

    TOwnerDrawPageControl* FOwner;
};

} // namespace

TOwnerDrawPageControl::TOwnerDrawPageControl(QWidget* parent) : QTabWidget(parent)
{
    setTabBar(new TOwnerDrawTabBar(this));
}

void TOwnerDrawPageControl::RefreshTabs()
{
    // Setting a tab's text makes the bar compute every tab's size again.
    for (int index = 0; index < count(); ++index)
        setTabText(index, tabText(index));
    tabBar()->update();
}

QList<int> FitTabWidths(const QList<int>& wanted, const QList<int>& minimum, int available)
{
    QList<int> widths;
    int total = 0;
    int room = 0;
    for (qsizetype index = 0; index < wanted.size(); ++index) {
        widths << std::max(wanted[index], minimum[index]);
        total += widths.last();
        room += widths.last() - minimum[index];
    }
    // Example: wanted {100, 80}, minimum {40, 60}, available 150 give total 180, room 80 and
    // toGiveUp 30; the shares 22 and 7 leave one pixel, which the last tab gives up, for {78, 72}.
    const int toGiveUp = std::min(total - available, room);
    // Tabs that already fit, or that have no room at all (room 0), keep their widths; this also
    // keeps room from ever being a zero divisor below.
    if (toGiveUp <= 0)
        return widths;
    int givenUp = 0;
    for (qsizetype index = 0; index < widths.size(); ++index) {
        const int share = (widths[index] - minimum[index]) * toGiveUp / room;
        widths[index] -= share;
        givenUp += share;
    }
    // What the rounding left goes a pixel at a time from the last tabs that still have room.
    for (qsizetype index = widths.size() - 1;
         givenUp<toGiveUp; index = index> 0 ? index - 1 : widths.size() - 1) {
        if (widths[index] > minimum[index]) {
            --widths[index];
            ++givenUp;
        }
    }
    return widths;
}
