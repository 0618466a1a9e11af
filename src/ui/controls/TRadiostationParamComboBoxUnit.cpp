#include "ui/controls/TRadiostationParamComboBoxUnit.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>

#include "platform/skin/TSkinDataName.h"

namespace {

// The skin-data name depends on the filter kind and on whether a value is chosen; a kind not
// listed here gives an empty name.
const char* SkinDataNameOf(TRadiostationParam filterVariable, bool chosen)
{
    switch (filterVariable) {
    case ftCountry:
        return chosen ? "country_active_combobox" : "country_combobox";
    case ftGenre:
        return chosen ? "genre_active_combobox" : "genre_combobox";
    case ftBitrate:
        return chosen ? "bitrate_active_combobox" : "bitrate_combobox";
    case ftTime:
        return chosen ? "time_active_combobox" : "time_combobox";
    }
    return "";
}

// Minimum width of the drop-down list, in pixels, so long lines are not cut to the box's width.
constexpr int KDropDownWidth = 200;

} // namespace

TCustomRadiostationParamComboBox::TCustomRadiostationParamComboBox(QWidget* owner, TCustomParamObjectArray* params)
    : QComboBox(owner), FParams(params)
{
    view()->setMinimumWidth(KDropDownWidth);
    setMaxVisibleItems(16);
    // activated comes only from a choice made in the list, not from setCurrentIndex, so rebuilding
    // lines does not change the active index.
    connect(this, qOverload<int>(&QComboBox::activated), this, &TCustomRadiostationParamComboBox::ChooseLine);
}

void TCustomRadiostationParamComboBox::Initialize(bool setItemIndex)
{
    if (!FParams)
        return;
    ReplaceLines(BuildItems(false, true), setItemIndex ? 0 : currentIndex());
}

void TCustomRadiostationParamComboBox::SetParams(TCustomParamObjectArray* params)
{
    FParams = params;
    // New params rebuild the lines at once; null params empty the box.
    DropDownEvent();
}

QString TCustomRadiostationParamComboBox::LineText(int paramIndex) const
{
    const TCountedParamObject& param = FParams->Param(paramIndex);
    // For example, value "Jazz" with counter 12 gives "Jazz - 12".
    return param.Value + QStringLiteral(" - ") + QString::number(param.Counter);
}

// With counters [3, 0, 5] and no active value, the lines are the total caption, "A - 3" and "C -
// 5", and the map becomes {-1, 0}, {0, 1}, {2, 2}.
QStringList TCustomRadiostationParamComboBox::BuildItems(bool includeAllValues, bool rebuildIndexMap)
{
    QStringList lines;
    if (rebuildIndexMap)
        ParamsIndexes.clear();
    lines << FParams->GetTotalItemCaption();
    if (rebuildIndexMap)
        ParamsIndexes.push_back({-1, 0});
    for (int i = 0; i < FParams->Count(); ++i) {
        // Values with no count are left out, unless includeAllValues is set or the value is the
        // active one, which always stays selectable.
        if (!includeAllValues && FParams->Param(i).Counter <= 0 && i != FActiveParamIndex)
            continue;
        if (rebuildIndexMap)
            ParamsIndexes.push_back({i, static_cast<int>(lines.size())});
        lines << LineText(i);
    }
    return lines;
}

void TCustomRadiostationParamComboBox::ReplaceLines(const QStringList& lines, int selectedLine)
{
    // Signals are blocked so that clearing, adding and selecting lines emit nothing.
    const QSignalBlocker blocker(this);
    QLineEdit* edit = lineEdit();
    // In the editable box, setCurrentIndex would overwrite the typed text, so the text and caret
    // are saved and put back, with the edit's own signals blocked too.
    const QString text = edit ? edit->text() : QString();
    const int cursor = edit ? edit->cursorPosition() : 0;
    clear();
    addItems(lines);
    setCurrentIndex(selectedLine);
    if (edit && edit->text() != text) {
        const QSignalBlocker editBlocker(edit);
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

void TCustomRadiostationParamComboBox::DropDownEvent()
{
    if (!FParams) {
        ReplaceLines({}, -1);
        return;
    }
    const QStringList lines = BuildItems(false, true);
    int selected = 0;
    for (const TParamIndex& entry : ParamsIndexes)
        if (FActiveParamIndex != -1 && entry.ParamIndex == FActiveParamIndex)
            selected = entry.ItemIndex;
    ReplaceLines(lines, selected);
}

void TCustomRadiostationParamComboBox::showPopup()
{
    // The lines are rebuilt before each opening, so the counts are current.
    DropDownEvent();
    QComboBox::showPopup();
}

void TCustomRadiostationParamComboBox::ChooseLine(int line)
{
    // When the line has no map entry the active index stays unchanged, but the callback still
    // runs.
    for (const TParamIndex& entry : CurrentLineMap()) {
        if (entry.ItemIndex == line) {
            SetActiveParamIndex(entry.ParamIndex);
            break;
        }
    }
    if (OnActiveParamIndexChange)
        OnActiveParamIndexChange();
}

void TCustomRadiostationParamComboBox::SetActiveParamIndex(int value)
{
    FActiveParamIndex = value;
    UpdateSkinDataName();
}

void TCustomRadiostationParamComboBox::SetShowCounterOnMainItem(bool value)
{
    FShowCounterOnMainItem = value;
}

void TCustomRadiostationParamComboBox::UpdateSkinDataName()
{
    // The skin name is updated only when params are present.
    if (FParams)
        SetSkinDataName(this, QString::fromLatin1(SkinDataNameOf(FParams->FilterVariable(), FActiveParamIndex != -1)));
}

QString TCustomRadiostationParamComboBox::MainItemText() const
{
    if (!FParams)
        return {};
    // An index of -1, or one outside the array, shows the total caption.
    if (FActiveParamIndex < 0 || FActiveParamIndex >= FParams->Count())
        return FParams->GetTotalItemCaption();
    return FShowCounterOnMainItem ? LineText(FActiveParamIndex) : FParams->Param(FActiveParamIndex).Value;
}

bool TCustomRadiostationParamComboBox::IsOverButton(const QPoint& position) const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, position, this) == QStyle::SC_ComboBoxArrow;
}

void TCustomRadiostationParamComboBox::mousePressEvent(QMouseEvent* event)
{
    // Clicking the arrow while a value other than the total is selected resets the box to the
    // total line and chooses it; in the fixed box the click stops there, so the list does not
    // open.
    if (IsOverButton(event->position().toPoint()) && currentIndex() > 0) {
        ReplaceLines(FParams ? BuildItems(false, true) : QStringList(), 0);
        ChooseLine(0);
        if (!isEditable())
            return;
    }
    QComboBox::mousePressEvent(event);
}

void TCustomRadiostationParamComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    // Only enabled-state changes are handled; they turn the active country and genre names back
    // into the plain ones.
    if (event->type() != QEvent::EnabledChange)
        return;
    const QString name = SkinDataName(this);
    if (name == QLatin1String("country_active_combobox"))
        SetSkinDataName(this, QStringLiteral("country_combobox"));
    else if (name == QLatin1String("genre_active_combobox"))
        SetSkinDataName(this, QStringLiteral("genre_combobox"));
}

TRadiostationParamFixedComboBox::TRadiostationParamFixedComboBox(QWidget* owner, TCustomParamObjectArray* params)
    : TCustomRadiostationParamComboBox(owner, params)
{
    setEditable(false);
}

void TRadiostationParamFixedComboBox::SetActiveParamIndex(int value)
{
    TCustomRadiostationParamComboBox::SetActiveParamIndex(value);
    // The painted text comes from MainItemText rather than from the current item, so a repaint is
    // needed.
    update();
}

void TRadiostationParamFixedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Clearing currentText keeps the style from drawing the item text under the text painted
    // below.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The text starts two pixels in and is elided to the edit field's width.
    const QRect textRect(2, field.top(), field.right() - 2, field.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(MainItemText(), Qt::ElideRight, textRect.width()));
}

TRadiostationParamEditComboBox::TRadiostationParamEditComboBox(QWidget* owner, TCustomParamObjectArray* params)
    : TCustomRadiostationParamComboBox(owner, params)
{
    setEditable(true);
    // With no completer and NoInsert, typing neither completes nor adds lines; textEdited fires
    // only for the person's typing, which drives the filter.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TRadiostationParamEditComboBox::EditChange);
    lineEdit()->installEventFilter(this);
    view()->installEventFilter(this);
}

const std::vector<TParamIndex>& TRadiostationParamEditComboBox::CurrentLineMap() const
{
    // While filtered, line numbers refer to the filtered lines, which have no total line.
    return FIsListBoxFiltered ? FilteredParamsIndexes : ParamsIndexes;
}

void TRadiostationParamEditComboBox::SetActiveParamIndex(int value)
{
    TCustomRadiostationParamComboBox::SetActiveParamIndex(value);
    // The edit text follows the newly active value.
    Refresh();
}

void TRadiostationParamEditComboBox::SetShowCounterOnMainItem(bool value)
{
    TCustomRadiostationParamComboBox::SetShowCounterOnMainItem(value);
    Refresh();
}

void TRadiostationParamEditComboBox::WriteEditText(const QString& text)
{
    // Unchanged text is not rewritten, so the caret and selection stay where they are.
    if (lineEdit()->text() == text)
        return;
    const QSignalBlocker blocker(lineEdit());
    lineEdit()->setText(text);
}

void TRadiostationParamEditComboBox::Refresh()
{
    if (Params())
        WriteEditText(MainItemText());
}

void TRadiostationParamEditComboBox::DropDownEvent()
{
    // While filtered, the filtered lines stay in place instead of being rebuilt, for example when
    // showPopup runs.
    if (!FIsListBoxFiltered)
        TCustomRadiostationParamComboBox::DropDownEvent();
}

void TRadiostationParamEditComboBox::EditChange(const QString& text)
{
    if (!Params())
        return;
    // Empty text marks the list as filtered so that the close handling then rebuilds the full
    // list, directly when there are no lines, or through hidePopup's queued call.
    if (text.isEmpty()) {
        FIsListBoxFiltered = true;
        if (count() == 0)
            CloseUp();
        else
            hidePopup();
        return;
    }
    // The prefix match ignores case, so "ro" matches "Rock" and "Romance" but not "Pop Rock".
    const QString prefix = text.toLower();
    QStringList matches;
    for (int i = 0; i < Params()->Count(); ++i) {
        if (!Params()->Param(i).Value.toLower().startsWith(prefix))
            continue;
        // The filtered map is cleared only on the first match, so when nothing matches the
        // previous one is kept.
        if (matches.isEmpty())
            FilteredParamsIndexes.clear();
        FilteredParamsIndexes.push_back({i, static_cast<int>(matches.size())});
        matches << LineText(i);
    }
    if (!matches.isEmpty()) {
        FIsListBoxFiltered = true;
        // The first match is selected, and the base showPopup opens the list without the
        // override's rebuild.
        ReplaceLines(matches, 0);
        if (!view()->isVisible())
            QComboBox::showPopup();
        return;
    }
    // With no prefix match, the text is looked for as a whole line among all lines, counted or
    // not: the total caption just closes the list, no line empties it, and any other line changes
    // nothing.
    const QStringList all = BuildItems(true, false);
    const qsizetype line = all.indexOf(text);
    if (line == 0)
        hidePopup();
    else if (line < 0) {
        ReplaceLines({}, -1);
        hidePopup();
    }
}

void TRadiostationParamEditComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // The list's own choice of a line (activated) comes after it is hidden; the close handling runs
    // after that, while the lines it chose from are still in place.
    if (FCloseUpQueued)
        return;
    // The flag keeps repeated hides in one pass from queueing the close handling twice; the zero
    // timer runs it after the events already pending.
    FCloseUpQueued = true;
    QTimer::singleShot(0, this, [this] {
        FCloseUpQueued = false;
        CloseUp();
    });
}

void TRadiostationParamEditComboBox::CloseUp()
{
    // The edit text must equal a whole line exactly, counter included, so "Rock - 4" matches a
    // line but "Rock" alone does not.
    const int line = findText(lineEdit()->text(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (line >= 0)
        ChooseLine(line);
    // The filter is dropped only after the choice, so ChooseLine reads the map that matches the
    // lines the person chose from.
    if (FIsListBoxFiltered) {
        FIsListBoxFiltered = false;
        DropDownEvent();
    }
}

namespace {

// The box's own list opening and closing moves the focus too (as a pop-up and as a window
// activation); only focus changes by the person or the program count.
bool IsOwnListFocusChange(const QComboBox& box, const QFocusEvent* event)
{
    // An open list, a pop-up or a window activation marks the focus change as the box's own.
    return box.view()->isVisible() || event->reason() == Qt::PopupFocusReason ||
           event->reason() == Qt::ActiveWindowFocusReason;
}

} // namespace

void TRadiostationParamEditComboBox::focusInEvent(QFocusEvent* event)
{
    if (IsOwnListFocusChange(*this, event)) {
        TCustomRadiostationParamComboBox::focusInEvent(event);
        return;
    }
    // Real focus entry drops any filter, rebuilds the full list and resets the edit text to the
    // active value.
    FIsListBoxFiltered = false;
    DropDownEvent();
    Refresh();
    TCustomRadiostationParamComboBox::focusInEvent(event);
}

void TRadiostationParamEditComboBox::focusOutEvent(QFocusEvent* event)
{
    // Leaving the box puts back the active value's text, discarding any partly typed prefix.
    if (!IsOwnListFocusChange(*this, event))
        Refresh();
    TCustomRadiostationParamComboBox::focusOutEvent(event);
}

bool TRadiostationParamEditComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // A left or right click in the edit toggles the list, and the click then still goes on to the
    // base handler.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton) {
            if (view()->isVisible())
                hidePopup();
            else
                showPopup();
        }
    } else if (watched == view() && event->type() == QEvent::KeyPress) {
        // While the list is open, typing goes on in the edit part.
        auto* key = static_cast<QKeyEvent*>(event);
        // Up and Down are not forwarded, so they keep moving through the list.
        const bool editing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
                             key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                             (!key->text().isEmpty() && key->text().at(0).isPrint());
        if (editing) {
            QCoreApplication::sendEvent(lineEdit(), event);
            // Returning true keeps the list from also handling the key.
            return true;
        }
    }
    return TCustomRadiostationParamComboBox::eventFilter(watched, event);
}
