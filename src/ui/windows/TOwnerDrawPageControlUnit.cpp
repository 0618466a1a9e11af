#include "ui/windows/TOwnerDrawPageControlUnit.h"

#include <algorithm>

#include <QRegularExpression>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>

namespace {

constexpr int KCaptionPadding = 12;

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
        if (!FOwner->CaptionOf)
            return size;
        int widest = 0;
        for (const QString& line :
             FOwner->CaptionOf(index).split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
            widest = std::max(widest, fontMetrics().horizontalAdvance(line));
        size.setWidth(std::max(size.width(), widest + KCaptionPadding));
        return size;
    }

    void paintEvent(QPaintEvent* /*event*/) override
    {
        QStylePainter painter(this);
        for (int index = 0; index < count(); ++index) {
            QStyleOptionTab option;
            initStyleOption(&option, index);
            option.text.clear();
            painter.drawControl(QStyle::CE_TabBarTab, option);
            if (FOwner->OnDrawTab) {
                painter.save();
                FOwner->OnDrawTab(painter, index, tabRect(index), index == currentIndex());
                painter.restore();
            }
        }
    }

private:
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
