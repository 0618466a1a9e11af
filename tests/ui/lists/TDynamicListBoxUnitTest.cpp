/*
 * Tests a list that shows many items through a small pool of row panels, each reloaded with a new
 * item index as the view scrolls. The fixture builds a window holding a box widget and a vertical
 * scroll bar, then creates a TTestListBox over them whose factory makes TTestPanel rows. Each row
 * load bumps the list's Loads counter, so tests can count reloads caused by scrolling, selection
 * or resizing. Shared helpers check the row layout after each action. Cases cover row capacity,
 * scroll bar, wheel and key navigation, mouse selection, the popup menu, resizing, and label text
 * cropping.
 */
#include "ui/lists/TDynamicListBoxUnit.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "ui/lists/TPopupMenuListBoxUnit.h"

namespace {

// Every row is this tall, and the scroll steps are set to it, so one step moves exactly one row.
constexpr int KRowHeight = 45;
constexpr int KWidth = 320;

class TTestListBox : public TPopupMenuListBox
{
public:
    using TPopupMenuListBox::TPopupMenuListBox;
    // Menu clicks have no effect here; only selection and popup bookkeeping are tested.
    void PopupMenuItemClickEvent(QAction*) override {}
    // Raised by TTestPanel::LoadItem and read as a difference by LoadsDuring.
    int Loads = 0;
};

// A row that counts its loads and holds a label, as real rows do.
class TTestPanel : public TPopupMenuListPanel
{
public:
    explicit TTestPanel(TTestListBox& listBox) : TPopupMenuListPanel(listBox), Label(new TDynamicListLabel(this))
    {
        Label->setGeometry(24, 1, 200, 20);
    }
    // The base load runs first so Index() is current before the label text and the counter use it.
    void LoadItem() override
    {
        TPopupMenuListPanel::LoadItem();
        Label->setText(QStringLiteral("Item %1").arg(Index()));
        // The cast holds because Build's factory makes these panels only for a TTestListBox.
        ++static_cast<TTestListBox&>(TDynamicListPanel::ListBox()).Loads;
    }
    TDynamicListLabel* Label;
};

// A window with a scroll box of the given height, its scroll bar, and a list over them.
class TListFixture : public ::testing::Test
{
protected:
    // The window is shown and active before the list exists, ItemHeight and ButtonScrollValue are
    // set before Initialize, and SetData comes last. The window is 20 pixels wider than the box so
    // the 16-pixel bar fits to its right.
    void Build(int height, int items)
    {
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(KWidth + 20, 1200);
        FBox = new QWidget(FWindow.get());
        FBox->setGeometry(0, 0, KWidth, height);
        FBar = new QScrollBar(Qt::Vertical, FWindow.get());
        FBar->setGeometry(KWidth, 0, 16, height);
        FWindow->show();
        // On failure ASSERT_TRUE returns from Build, leaving FList null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
        FList = new TTestListBox(FWindow.get(), FBox, FBar,
                                 [](TDynamicListBox& list) { return new TTestPanel(static_cast<TTestListBox&>(list)); });
        FList->ItemHeight = KRowHeight;
        FList->ButtonScrollValue = KRowHeight;
        FList->Initialize();
        FList->SetData(items);
    }

    const std::vector<TDynamicListPanel*>& Rows() const { return FList->ActualItems(); }
    int LoadsDuring(const std::function<void()>& action)
    {
        const int before = FList->Loads;
        action();
        return FList->Loads - before;
    }

    // Rows stacked without gaps, consecutive indexes, hidden exactly past the last item, and the
    // first row's top in (-ItemHeight, 0].
    void ExpectRowsConsistent() const
    {
        const auto& rows = Rows();
        ASSERT_FALSE(rows.empty());
        EXPECT_GT(rows[0]->y(), -KRowHeight);
        EXPECT_LE(rows[0]->y(), 0);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->y(), rows[0]->y() + static_cast<int>(i) * KRowHeight) << "row " << i;
            EXPECT_EQ(rows[i]->Index(), rows[0]->Index() + static_cast<int>(i)) << "row " << i;
            // A row is hidden exactly when its index is at or past the item count, so trailing
            // spare rows stay hidden.
            EXPECT_EQ(rows[i]->isHidden(), rows[i]->Index() >= FList->ItemsCount()) << "row " << i;
        }
    }

    // The row showing the item, or null.
    const TDynamicListPanel* RowOf(int item) const
    {
        // Hidden rows are skipped, so an item past the end never counts as shown.
        for (const TDynamicListPanel* row : Rows())
            if (row->Index() == item && !row->isHidden())
                return row;
        return nullptr;
    }

    bool WhollyInView(int item) const
    {
        const TDynamicListPanel* row = RowOf(item);
        // With a 450-pixel box, a row at y 405 ends at 450 and counts as wholly in view; at y 406
        // it does not.
        return row && row->y() >= 0 && row->y() + KRowHeight <= FBox->height();
    }

    void Wheel(int delta)
    {
        // The pixel delta is empty and the angle delta carries the notch, sent straight to the
        // box. A negative delta scrolls down.
        QWheelEvent event(QPointF(10, 10), FBox->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(FBox, &event);
    }

    // Owns the window; the box, bar and list are its children and are deleted with it.
    std::unique_ptr<QWidget> FWindow;
    QWidget* FBox = nullptr;
    QScrollBar* FBar = nullptr;
    TTestListBox* FList = nullptr;
};

struct TCapacityCase
{
    int Height;
    int Items;
    int Rows;
};

void PrintTo(const TCapacityCase& capacityCase, std::ostream* out)
{
    *out << capacityCase.Items << " items in " << capacityCase.Height << " pixels";
}

class TRowCapacity : public TListFixture, public ::testing::WithParamInterface<TCapacityCase>
{
};

// The row count is the box height divided by 45 and rounded up, plus one: 450 gives 10 + 1 = 11,
// 460 gives 11 + 1 = 12.
TEST_P(TRowCapacity, RowsAreTheVisibleHeightOverRowHeightPlusOneWhateverTheItemCount)
{
    Build(GetParam().Height, GetParam().Items);
    EXPECT_EQ(static_cast<int>(Rows().size()), GetParam().Rows);
    // No panels exist in the box beyond the pool.
    EXPECT_EQ(FBox->findChildren<TDynamicListPanel*>().size(), GetParam().Rows);
    // One item of 45 pixels fits in 450, so the bar is enabled only for 300000 items.
    EXPECT_EQ(FBar->isEnabled(), GetParam().Items * KRowHeight > GetParam().Height);
    ExpectRowsConsistent();
}

INSTANTIATE_TEST_SUITE_P(Heights, TRowCapacity,
                         ::testing::Values(TCapacityCase{450, 0, 11}, TCapacityCase{450, 1, 11},
                                           TCapacityCase{450, 300000, 11}, TCapacityCase{460, 0, 12},
                                           TCapacityCase{460, 1, 12}, TCapacityCase{460, 300000, 12}),
                         [](const auto& param) {
                             // Names each case, e.g. Height450Items0.
                             return "Height" + std::to_string(param.param.Height) + "Items" +
                                    std::to_string(param.param.Items);
                         });

TEST_F(TListFixture, ScrollingByOneRowReloadsExactlyOneRowInBothDirections)
{
    Build(450, 300000);
    FBar->setValue(20 * KRowHeight);
    // From 900, the steps reach 945, 990, 945, 955 and 1000. Going from 945 to 955 keeps first row
    // 21 (no reload); going from 955 to 1000 moves to row 22 (one reload).
    for (const int step : {KRowHeight, KRowHeight, -KRowHeight, 10, KRowHeight}) {
        SCOPED_TRACE(step);
        const int position = FBar->value() + step;
        const int firstBefore = Rows()[0]->Index();
        const int loads = LoadsDuring([&] { FBar->setValue(position); });
        EXPECT_EQ(loads, Rows()[0]->Index() == firstBefore ? 0 : 1);
        ExpectRowsConsistent();
    }
}

TEST_F(TListFixture, PageJumpReloadsAtMostTheRowCount)
{
    Build(450, 300000);
    const int loads = LoadsDuring([&] { FBar->setValue(FBar->value() + FBar->pageStep()); });
    EXPECT_LE(loads, static_cast<int>(Rows().size()));
    // A page of the 450-pixel box is ten rows, so item 10 comes first.
    EXPECT_EQ(Rows()[0]->Index(), 10);
    ExpectRowsConsistent();
}

TEST_F(TListFixture, AtTheHighestPositionTheLastItemTouchesTheBottom)
{
    Build(460, 1000);
    FBar->setValue(FBar->maximum());
    ExpectRowsConsistent();
    const TDynamicListPanel* last = RowOf(999);
    ASSERT_NE(last, nullptr);
    // The items span 45000 pixels. If the view starts at 44540, row 989 sits at y -35 and item 999
    // sits at y 415, ending at 460. Row 1000 is past the last item and stays hidden.
    EXPECT_EQ(last->y() + KRowHeight, 460);
}

TEST_F(TListFixture, WithoutItemsEveryRowIsHiddenAndNothingScrolls)
{
    Build(450, 0);
    Wheel(-120);
    // Neither the wheel nor the bar may move the rows when there are no items.
    FBar->setValue(FBar->value() + 45);
    for (const TDynamicListPanel* row : Rows())
        EXPECT_TRUE(row->isHidden());
    EXPECT_FALSE(FBar->isEnabled());
    EXPECT_EQ(Rows()[0]->y(), 0);
}

TEST_F(TListFixture, FewerItemsThanRowsPutTheFirstRowBackAtTheTop)
{
    Build(450, 1000);
    FBar->setValue(1000);
    // After scrolling to 1000, three items fit, so the list must drop its offset rather than keep
    // rows above the top.
    FList->SetData(3);
    EXPECT_FALSE(FBar->isEnabled());
    EXPECT_EQ(Rows()[0]->y(), 0);
    EXPECT_EQ(Rows()[0]->Index(), 0);
    ExpectRowsConsistent();
}

TEST_F(TListFixture, EachWheelNotchMovesOneStepWhateverItsDelta)
{
    Build(450, 1000);
    // Each delta moves 45 pixels, reaching 135; the notch of +120 afterwards leaves 90.
    for (const int delta : {-120, -1, -480}) {
        const int before = FBar->value();
        Wheel(delta);
        EXPECT_EQ(FBar->value(), before + KRowHeight) << delta;
    }
    Wheel(120);
    EXPECT_EQ(FBar->value(), 2 * KRowHeight);
    ExpectRowsConsistent();
}

TEST_F(TListFixture, ArrowButtonsStepByTheButtonScrollValue)
{
    Build(450, 1000);
    FBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(FBar->value(), KRowHeight);
    EXPECT_EQ(Rows()[0]->Index(), 1);
    ExpectRowsConsistent();
}

struct TKeyStep
{
    int Key;
    int Active;
};

// Up at item 0 and Down at item 999 do not move past the ends. PageDown and PageUp move ten items,
// one page of 450 pixels.
TEST_F(TListFixture, ActiveItemFollowsTheKeysAndStaysInViewAtBothEnds)
{
    Build(450, 1000);
    FBox->setFocus();
    const TKeyStep steps[] = {
        {Qt::Key_Down, 0},      {Qt::Key_Up, 0},        {Qt::Key_PageDown, 10}, {Qt::Key_Down, 11},
        {Qt::Key_End, 999},     {Qt::Key_Down, 999},    {Qt::Key_PageUp, 989},  {Qt::Key_Up, 988},
        {Qt::Key_Home, 0},      {Qt::Key_PageUp, 0},    {Qt::Key_PageDown, 10},
    };
    for (const TKeyStep& step : steps) {
        QTest::keyClick(FBox, static_cast<Qt::Key>(step.Key));
        SCOPED_TRACE(QKeySequence(step.Key).toString().toStdString());
        EXPECT_EQ(FList->ActiveItemIndex(), step.Active);
        EXPECT_TRUE(WhollyInView(step.Active));
        ExpectRowsConsistent();
    }
}

TEST_F(TListFixture, MovingDownPlacesTheActiveItemAtTheBottomAndUpAtTheTop)
{
    Build(450, 1000);
    FList->SetActiveItemIndex(9);
    // Item 10 lies below the box, so the view scrolls just enough to put its bottom at 450.
    QTest::keyClick(FBox, Qt::Key_Down);
    ASSERT_NE(RowOf(10), nullptr);
    EXPECT_EQ(RowOf(10)->y() + KRowHeight, 450);
    FList->SetActiveItemIndex(1);
    QTest::keyClick(FBox, Qt::Key_Up);
    EXPECT_EQ(RowOf(0)->y(), 0);
}

// The lower clamp comes first and the upper one is not applied after it: End (-1) and Up make item 0
// active even without items, while Down and Home leave no active item.
TEST_F(TListFixture, KeysWithoutItems)
{
    // Each pair is a key and the active index expected after it.
    const std::pair<int, int> cases[] = {{Qt::Key_Down, -1}, {Qt::Key_Home, -1}, {Qt::Key_Up, 0}, {Qt::Key_End, 0}};
    for (const auto& [key, active] : cases) {
        // Build runs again on each pass; replacing FWindow deletes the previous window and list.
        Build(450, 0);
        QTest::keyClick(FBox, static_cast<Qt::Key>(key));
        EXPECT_EQ(FList->ActiveItemIndex(), active) << QTest::toString(QKeySequence(key));
    }
}

TEST_F(TListFixture, ChangingTheActiveItemReloadsOnlyItsOldAndNewRows)
{
    Build(450, 1000);
    FList->SetActiveItemIndex(2);
    // Rows for items 2 and 5 are both shown, so only those two reload; setting the same item again
    // reloads nothing.
    EXPECT_EQ(LoadsDuring([&] { FList->SetActiveItemIndex(5); }), 2);
    EXPECT_EQ(LoadsDuring([&] { FList->SetActiveItemIndex(5); }), 0);
}

TEST_F(TListFixture, ShrinkingKeepsTheActiveItemInViewAndGrowingLeavesNoGapUnderTheLastItem)
{
    Build(450, 1000);
    FList->SetActiveItemIndex(9);
    // At 300 pixels, 300 / 45 rounds up to 7, plus one gives 8 rows. Item 9 ends at 450, so the
    // view must scroll to keep it in view.
    FBox->resize(KWidth, 300);
    EXPECT_TRUE(WhollyInView(9));
    EXPECT_EQ(static_cast<int>(Rows().size()), 8);
    ExpectRowsConsistent();

    FBar->setValue(FBar->maximum());
    // At 600 pixels, 600 / 45 rounds up to 14, plus one gives 15 rows. At the maximum position,
    // item 999 must still end at the new bottom.
    FBox->resize(KWidth, 600);
    EXPECT_EQ(static_cast<int>(Rows().size()), 15);
    ASSERT_NE(RowOf(999), nullptr);
    EXPECT_EQ(RowOf(999)->y() + KRowHeight, 600);
    ExpectRowsConsistent();
}

TEST_F(TListFixture, ARightClickOnARowLabelSelectsTheRowAndOpensItsMenuForIt)
{
    Build(450, 1000);
    QMenu menu;
    menu.addAction(QStringLiteral("Play"));
    FList->SetPopupMenu(&menu);
    auto* row = static_cast<TTestPanel*>(Rows()[3]);
    // The right-button press alone already makes the row active, before any context menu event.
    QTest::mousePress(row->Label, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(FList->ActiveItemIndex(), 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), row->Label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(row->Label, &event);
    EXPECT_EQ(TPopupMenuListBox::PopupPanelOf(&menu), row);
    EXPECT_EQ(FList->GetPopupItemIndex(), 3);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    // After the menu closes, the popup event called by hand must leave its single action hidden.
    FList->PopupMenuPopupEvent(&menu);
    EXPECT_FALSE(menu.actions().constFirst()->isVisible());
}

TEST_F(TListFixture, AClickOnARowLabelSelectsTheRowAndFocusesTheList)
{
    Build(450, 1000);
    auto* row = static_cast<TTestPanel*>(Rows()[2]);
    // A click on the child label, not the panel itself, must still select the row and focus the
    // box.
    QTest::mouseClick(row->Label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(FList->ActiveItemIndex(), 2);
    EXPECT_TRUE(FBox->hasFocus());
}

TEST_F(TListFixture, AHiddenListScrollsItsRowsToo)
{
    Build(450, 1000);
    // Rows are repositioned from the bar and from SetData even while the window is hidden.
    FWindow->hide();
    FBar->setValue(1000);
    ExpectRowsConsistent();
    FList->SetData(3);
    EXPECT_EQ(Rows()[0]->y(), 0);
    ExpectRowsConsistent();
}

struct TCropCase
{
    const char* Text;
    int Width;
    bool Cropped;
};

TEST(TDynamicListLabel, CropTextEndsInAnEllipsisWithoutASpaceBeforeIt)
{
    TDynamicListPanel* none = nullptr;
    // The label has no row, so only its text cropping is used.
    TDynamicListLabel label(none);
    const QFontMetrics metrics = label.fontMetrics();
    const TCropCase cases[] = {
        {"Short", 500, false},
        {"A rather long station title that cannot fit", 120, true},
        {"Words with     many spaces   here and there", 100, true},
        {"Narrow", 10, true},
        {"", 10, false},
        {"     ", 1, true},
    };
    for (const TCropCase& c : cases) {
        SCOPED_TRACE(c.Text);
        bool cropped = false;
        // The flag reports whether the text was shortened; uncropped text must come back
        // unchanged.
        const QString result = label.CropText(QString::fromUtf8(c.Text), c.Width, cropped);
        EXPECT_EQ(cropped, c.Cropped);
        if (!cropped) {
            EXPECT_EQ(result, QString::fromUtf8(c.Text));
            continue;
        }
        // Cropped text ends in U+2026, the horizontal ellipsis.
        EXPECT_TRUE(result.endsWith(QChar(0x2026)));
        // chopped(1) drops the ellipsis, so this checks the character before it.
        EXPECT_FALSE(result.chopped(1).endsWith(u' '));
        // A result of just the ellipsis is exempt from the width check. Widths below 15 are held
        // to 15, which the equal results for 10 and 15 below confirm.
        if (result.size() > 1) {
            EXPECT_LE(metrics.horizontalAdvance(result), std::max(c.Width, 15));
        }
    }
    EXPECT_EQ(label.CropText(QStringLiteral("Narrow text"), 10), label.CropText(QStringLiteral("Narrow text"), 15));
}

} // namespace
