#pragma once

#include <functional>

#include <QList>
#include <QTabWidget>

class QPainter;

// A page control whose owner draws the tabs' captions: the style draws each tab's shape (the skin's
// rules for its state), then OnDrawTab draws the caption into the tab's rectangle. A tab's own text
// (setTabText) is not drawn: with the skin's padding it gives the tab its width, which grows where the
// caption (CaptionOf) would not fit and shrinks back towards the caption's width where the tabs would
// not fit the page control (FitTabWidths). User-interface thread only.
class TOwnerDrawPageControl : public QTabWidget
{
    Q_OBJECT
public:
    using TDrawTabEvent = std::function<void(QPainter& painter, int index, const QRect& rect, bool active)>;
    using TCaptionEvent = std::function<QString(int index)>;

    explicit TOwnerDrawPageControl(QWidget* parent = nullptr);

    TDrawTabEvent OnDrawTab;
    // The caption the owner draws on a tab; its widest line is what the tab must hold.
    TCaptionEvent CaptionOf;
    // Tabs take new sizes after their captions changed, and are drawn again.
    void RefreshTabs();

    QTabBar* TabBar() const { return tabBar(); }
};

// Widths for tabs that want the wanted widths and need at least the minimum ones, in the available
// width: each tab first takes the larger of the two; when together they take more than is available,
// each gives up a share of its room above its minimum in proportion to that room, until the tabs fit
// or all stand at their minimum. Both lists have one entry per tab.
QList<int> FitTabWidths(const QList<int>& wanted, const QList<int>& minimum, int available);
