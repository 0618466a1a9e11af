#pragma once

#include <QComboBox>

class TDynamicListPanel;

// The small bitrate chooser inside a station row. Items hold bitrates as decimal text ("-1" for an
// unknown bitrate) and show "128 kbps" or "н/д", right-aligned; with two or more items the shown
// value is underlined with a dotted line and the pointer becomes a hand. With fewer than two items
// it opens no list and a press acts as a click on its row. The wheel is left to the list. The text
// colour comes from the skin (the row's skin-data names "select_bitrate_..._combobox").
class TSelectBitrateComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TSelectBitrateComboBox(TDynamicListPanel* parentPanel);

    TDynamicListPanel* ParentPanel() const { return FParentPanel; }
    // Adds a bitrate given as decimal text.
    void AddBitrate(const QString& bitrate);
    // The chosen bitrate as decimal text; empty when none.
    QString ChosenText() const;
    // Selects the item of this bitrate; false when there is none.
    bool SelectBitrate(const QString& bitrate);
    static QString DisplayText(const QString& bitrate);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TDynamicListPanel* FParentPanel;
};
