/*
 * A bitrate chooser for a station row. Each item keeps the bitrate's decimal text as its data and
 * shows a formatted label. It paints only the current label, right-aligned, plus a dotted
 * underline. It acts as a real chooser only with two or more items; with fewer, a left press goes
 * to the parent panel's PanelClick and other presses are ignored. Wheel turns are always ignored,
 * so they reach the widgets beneath.
 */
#include "ui/lists/TSelectBitrateComboBoxUnit.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "ui/lists/TDynamicListBoxUnit.h"

TSelectBitrateComboBox::TSelectBitrateComboBox(TDynamicListPanel* parentPanel)
    : QComboBox(parentPanel), FParentPanel(parentPanel)
{
    setEditable(false);
    setFocusPolicy(Qt::NoFocus);
}

QString TSelectBitrateComboBox::DisplayText(const QString& bitrate)
{
    // "-1" gets the fixed placeholder label; any other value, such as "128", becomes "128 kbps".
    return bitrate == QLatin1String("-1") ? QString::fromUtf8("н/д") : bitrate + QStringLiteral(" kbps");
}

void TSelectBitrateComboBox::AddBitrate(const QString& bitrate)
{
    addItem(DisplayText(bitrate), bitrate);
}

QString TSelectBitrateComboBox::ChosenText() const
{
    return currentData().toString();
}

bool TSelectBitrateComboBox::SelectBitrate(const QString& bitrate)
{
    // findData returns -1 when no item holds this text, and the current item is then left
    // unchanged.
    const int index = findData(bitrate);
    if (index >= 0)
        setCurrentIndex(index);
    return index >= 0;
}

void TSelectBitrateComboBox::showPopup()
{
    if (count() < 2)
        return;
    QComboBox::showPopup();
    // Opened below the chooser, the list starts right under it (above it when the screen ends).
    const int below = mapToGlobal(QPoint(0, height())).y();
    // Only a popup that is a separate window and was placed at or below the chooser's bottom edge
    // is moved. A popup Qt flipped above the chooser keeps its place.
    if (QWidget* popup = view()->window(); popup != window() && popup->y() >= below - 1)
        popup->move(popup->x(), below);
}

void TSelectBitrateComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QString text = currentText();
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text);
    // The text ends 2 pixels before the right edge. For example, a width of 80 and a text 50 wide
    // give left = 28.
    const int left = width() - textWidth - 2;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    if (count() < 2)
        return;
    const int y = height() - 2;
    QList<QPoint> dots;
    // Two of every three pixels are drawn. With left = 28 and width 80, points run from x = 31 to
    // 79 and skip 33, 36, … 78.
    for (int x = left + 3; x < width(); ++x)
        if (x % 3 != 0)
            dots.append(QPoint(x, y));
    painter.drawPoints(dots.constData(), static_cast<int>(dots.size()));
}

void TSelectBitrateComboBox::enterEvent(QEnterEvent* event)
{
    setCursor(count() >= 2 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QComboBox::enterEvent(event);
}

void TSelectBitrateComboBox::mousePressEvent(QMouseEvent* event)
{
    if (count() < 2) {
        // An ignored event passes on to the parent row, so only a left press is turned into a row
        // click here.
        if (event->button() == Qt::LeftButton)
            FParentPanel->PanelClick();
        else
            event->ignore();
        return;
    }
    QComboBox::mousePressEvent(event);
}

void TSelectBitrateComboBox::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
