#pragma once

#include <functional>
#include <vector>

#include <QComboBox>
#include <QStringList>

#include "catalogue/TRadiostationParamsArrayUnit.h"

// A line of a filter box's drop-down list and the parameter it stands for.
struct TParamIndex
{
    int ParamIndex; // position in the parameter list; -1 for the all-values line
    int ItemIndex;  // line number in the drop-down list
};

// A filter box: one parameter list (not owned; the list of the visible tab gives it) shown as a first
// line for all values and one line "Value - Counter" per value. It keeps only the chosen index; a
// choice by the user is reported through OnActiveParamIndexChange, which the active list replaces
// when it binds the box. The skin-data name follows the list's filter variable and whether a value is
// chosen ("country_combobox" / "country_active_combobox", and so for genre, bitrate and time).
// User-interface thread only.
class TCustomRadiostationParamComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TCustomRadiostationParamComboBox(QWidget* owner, TCustomParamObjectArray* params = nullptr);

    // Replaces the lines with the full list (when a list is set) and selects line 0 when asked.
    void Initialize(bool setItemIndex);

    TCustomParamObjectArray* Params() const { return FParams; }
    // Stores the list and rebuilds the lines.
    void SetParams(TCustomParamObjectArray* params);
    int ActiveParamIndex() const { return FActiveParamIndex; }
    virtual void SetActiveParamIndex(int value);
    bool ShowCounterOnMainItem() const { return FShowCounterOnMainItem; }
    virtual void SetShowCounterOnMainItem(bool value);
    // Shows the chosen value in the closed box.
    virtual void Refresh() = 0;

    // The lines: the all-values caption, then each value that is to be included (all of them, or
    // those with a counter above 0 and the chosen one) as "Value - Counter". With rebuildIndexMap the
    // line map of the full list is rebuilt.
    QStringList BuildItems(bool includeAllValues, bool rebuildIndexMap);
    // Rebuilds the lines with the current counters and selects the chosen value's line.
    virtual void DropDownEvent();
    // The closed box's text: the all-values caption, or the chosen "Value" with " - Counter" when
    // ShowCounterOnMainItem is set.
    QString MainItemText() const;

    // Raised after a choice by the user has been applied; replaced, not added to.
    std::function<void()> OnActiveParamIndexChange;

    void showPopup() override;

protected:
    // A user's choice of a line of the list that is shown (the filtered one while narrowing).
    void ChooseLine(int line);
    virtual const std::vector<TParamIndex>& CurrentLineMap() const { return ParamsIndexes; }
    // Replaces the lines and selects one, keeping the edit text of an edit box.
    void ReplaceLines(const QStringList& lines, int selectedLine);
    bool IsOverButton(const QPoint& position) const;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    QString LineText(int paramIndex) const;

    std::vector<TParamIndex> ParamsIndexes;

private:
    void UpdateSkinDataName();

    TCustomParamObjectArray* FParams = nullptr;
    int FActiveParamIndex = -1;
    bool FShowCounterOnMainItem = true;
};

// A filter box without typing; a click on its button while a value is chosen goes back to all values
// without opening the list.
class TRadiostationParamFixedComboBox : public TCustomRadiostationParamComboBox
{
    Q_OBJECT
public:
    explicit TRadiostationParamFixedComboBox(QWidget* owner, TCustomParamObjectArray* params = nullptr);

    void SetActiveParamIndex(int value) override;
    void Refresh() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A filter box in which typing narrows the list to the values whose names begin with the text
// (without regard to case), each with its counter; leaving the box restores the chosen value's text.
class TRadiostationParamEditComboBox : public TCustomRadiostationParamComboBox
{
    Q_OBJECT
public:
    explicit TRadiostationParamEditComboBox(QWidget* owner, TCustomParamObjectArray* params = nullptr);

    void SetActiveParamIndex(int value) override;
    void SetShowCounterOnMainItem(bool value) override;
    // Writes the chosen value's text into the edit part when it differs, without narrowing.
    void Refresh() override;
    void DropDownEvent() override;
    void hidePopup() override;

    bool IsListBoxFiltered() const { return FIsListBoxFiltered; }
    // The edit part's text changed by typing.
    void EditChange(const QString& text);

protected:
    const std::vector<TParamIndex>& CurrentLineMap() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void CloseUp();
    void WriteEditText(const QString& text);

    bool FIsListBoxFiltered = false;
    bool FCloseUpQueued = false;
    std::vector<TParamIndex> FilteredParamsIndexes;
};
