#pragma once

#include <functional>

#include <QTabWidget>

class QPainter;

// A page control whose owner draws the tabs' captions: the style draws each tab's shape (the skin's
// rules for its state), then OnDrawTab draws the caption into the tab's rectangle. A tab's own text
// (setTabText) only sizes the tab, which is made wide enough for CaptionOf(index) as well.
// User-interface thread only.
class TOwnerDrawPageControl : public QTabWidget
{
    Q_OBJECT
public:
    using TDrawTabEvent = std::function<void(QPainter& painter, int index, const QRect& rect, bool active)>;
    using TCaptionEvent = std::function<QString(int index)>;

    explicit TOwnerDrawPageControl(QWidget* parent = nullptr);

    TDrawTabEvent OnDrawTab;
    // The caption the owner draws for a tab (lines separated by line breaks).
    TCaptionEvent CaptionOf;

    // Tabs take new sizes after their captions changed, and are drawn again.
    void RefreshTabs();

    QTabBar* TabBar() const { return tabBar(); }
};
