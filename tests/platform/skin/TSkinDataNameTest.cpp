/*
 * Tests that setting a control's skin data name restyles it at once. It checks the control's own
 * look, the look of children that a style sheet selects through the control's attribute, and that
 * setting the same name again does not polish the control a second time. Colours are read from an
 * offscreen grab of the widget. A proxy style counts repolishes.
 */
#include "platform/skin/TSkinDataName.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>

#include "platform/skin/TSkin.h"

namespace {

// Renders the widget into an image and reads one pixel, so the assertions check what is drawn
// rather than a property.
QColor PixelAt(QWidget& widget, const QPoint& point)
{
    return widget.grab().toImage().pixelColor(point);
}

TEST(TSkinDataName, ChangingTheNameRestylesTheControlAtOnce)
{
    TSkin::Load(QString());
    QWidget window;
    TSkin::ApplyMainSkin(&window);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(0, 0, 120, 19);
    window.show();

    SetSkinDataName(edit, QStringLiteral("title_edit"));
    EXPECT_EQ(SkinDataName(edit), QStringLiteral("title_edit"));
    // The point (60, 9) is the middle of the 120x19 edit, away from its border, so it shows the
    // background colour the main skin gives each name.
    EXPECT_EQ(PixelAt(*edit, {60, 9}), QColor(0x0e, 0x14, 0x16));

    SetSkinDataName(edit, QStringLiteral("title_active_edit"));
    EXPECT_EQ(PixelAt(*edit, {60, 9}), QColor(0x0f, 0x23, 0x25));

    SetSkinDataName(edit, QStringLiteral("title_edit"));
    EXPECT_EQ(PixelAt(*edit, {60, 9}), QColor(0x0e, 0x14, 0x16));
}

TEST(TSkinDataName, ChildrenSelectedThroughTheControlFollowItsName)
{
    QFrame panel;
    panel.setStyleSheet(QStringLiteral("QFrame[skinData=\"on\"] QLabel { color: rgb(1, 2, 3); }"
                                       "QFrame[skinData=\"off\"] QLabel { color: rgb(4, 5, 6); }"));
    auto* label = new QLabel(QStringLiteral("x"), &panel);
    panel.show();

    // The label is matched only through the frame's skinData attribute, so its palette changes
    // only if renaming the frame also repolishes the frame's children.
    SetSkinDataName(&panel, QStringLiteral("on"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    SetSkinDataName(&panel, QStringLiteral("off"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(4, 5, 6));
}

// Counts how often the controls it styles are polished.
class TPolishCounter : public QProxyStyle
{
public:
    using QProxyStyle::polish;
    // Counts every polish of a widget this style is set on, then lets the base style do the real
    // work.
    void polish(QWidget* widget) override
    {
        ++FCount;
        QProxyStyle::polish(widget);
    }
    int FCount = 0;
};

TEST(TSkinDataName, SettingTheSameNameAgainLeavesTheControlAlone)
{
    QLabel label;
    auto* style = new TPolishCounter;
    // QWidget::setStyle does not take ownership, so parenting the style to the label ties the
    // style's lifetime to the label.
    style->setParent(&label);
    label.setStyle(style);
    SetSkinDataName(&label, QStringLiteral("stdlabel"));
    const int polishedOnce = style->FCount;
    EXPECT_GT(polishedOnce, 0);
    // An equal name must not polish again, while a different name on the next call must.
    SetSkinDataName(&label, QStringLiteral("stdlabel"));
    EXPECT_EQ(style->FCount, polishedOnce);
    SetSkinDataName(&label, QStringLiteral("edit"));
    EXPECT_GT(style->FCount, polishedOnce);
}

TEST(TSkinDataName, AControlWithoutANameHasAnEmptyOne)
{
    QLabel label;
    EXPECT_EQ(SkinDataName(&label), QString());
}

} // namespace
