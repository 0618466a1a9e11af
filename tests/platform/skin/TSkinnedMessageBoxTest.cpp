/*
 * Checks a message box subclass through its public Qt interface. Each button and the text label
 * carry a skin name, and a caption given in the map replaces a button's standard text. The text is
 * shown as plain text even when it contains markup. The static Show places the box at the point a
 * caller's function returns for the box's size.
 */
#include "platform/skin/TSkinnedMessageBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "platform/skin/TSkinDataName.h"

namespace {

TEST(TSkinnedMessageBox, ButtonsAndTextCarryTheCommonSkinNamesAndTheGivenCaptions)
{
    // Only Cancel is given a caption, so Ok keeps its standard text and is checked below only for
    // not being empty.
    TSkinnedMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"),
                           QStringLiteral("Изменения не будут сохранены, продолжить?"),
                           QMessageBox::Ok | QMessageBox::Cancel, {{QMessageBox::Cancel, QStringLiteral("Отмена")}});
    ASSERT_EQ(box.buttons().size(), 2);
    for (QAbstractButton* button : box.buttons())
        EXPECT_EQ(SkinDataName(button), QStringLiteral("button"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    EXPECT_FALSE(box.button(QMessageBox::Ok)->text().isEmpty());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(SkinDataName(label), QStringLiteral("stdlabel"));
    EXPECT_EQ(box.checkBox(), nullptr);
}

TEST(TSkinnedMessageBox, TheTextIsShownAsPlainText)
{
    TSkinnedMessageBox box(QMessageBox::Critical, QStringLiteral("Ошибка"), QStringLiteral("<b>http://a</b>"),
                           QMessageBox::Ok, {});
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
}

TEST(TSkinnedMessageBox, ThePlacementPutsTheBoxWhereItSays)
{
    QSize sizeSeen;
    QPoint shownAt;
    // Scheduled before Show because Show does not return until the box closes. The zero-delay
    // timer fires inside the box's modal loop, reads the position and clicks Ok, which ends that
    // loop so Show returns Ok.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TSkinnedMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownAt = box->pos();
        box->button(QMessageBox::Ok)->click();
    });
    const QMessageBox::StandardButton pressed = TSkinnedMessageBox::Show(
        QMessageBox::Critical, QStringLiteral("Ошибка"), QStringLiteral("text"), QMessageBox::Ok,
        {{QMessageBox::Ok, QStringLiteral("OK")}}, nullptr, [&](const QSize& size) {
            sizeSeen = size;
            return QPoint(40, 35);
        });
    EXPECT_EQ(pressed, QMessageBox::Ok);
    // The placement function was called with the box's size, and the point it returned, (40, 35),
    // became the box's position.
    EXPECT_TRUE(sizeSeen.isValid());
    EXPECT_EQ(shownAt, QPoint(40, 35));
}

} // namespace
