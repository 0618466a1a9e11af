#include "ui/windows/TSkinSpeedButtonUnit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace {

// Counts the paint events of the object it watches.
class TPaintCounter : public QObject
{
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return QObject::eventFilter(watched, event);
    }
};

// A pressed button that leaves its group (the end of a recording, a stop) is drawn up again at once,
// not only when the mouse next passes over it.
TEST(TSkinSpeedButton, LeavingItsGroupRepaintsAPressedButton)
{
    TSkinSpeedButton button;
    button.resize(38, 31);
    button.SetState(7, true);
    TPaintCounter painted;
    button.installEventFilter(&painted);
    button.show();
    ASSERT_TRUE(QTest::qWaitFor([&painted] { return painted.Count > 0; }, 5000)) << "never drawn";
    QCoreApplication::processEvents();
    painted.Count = 0;

    button.SetState(0, false);
    EXPECT_FALSE(button.Down());
    EXPECT_TRUE(QTest::qWaitFor([&painted] { return painted.Count > 0; }, 5000));
}

} // namespace
