#pragma once

#include <functional>

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QString>

#include "ui/LumetraUiUtils.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TLumetraMasterForm;
class TSkinCaptionBar;

enum TUserStationFormMode
{
    fmAdding,
    fmEditing,
};

// Says whether a title and a stream address may be stored (editingStationIndex is the row being
// edited, -1 when adding); otherwise false with the reason in message.
using TCheckUserStationCallback = std::function<bool(const QString& title, const QString& streamURL,
                                                     int editingStationIndex, QString& message)>;

// The small modal window in which a person enters a station of their own: a title and a stream
// address. One window, made at start-up, serves every add and edit: the caller sets the mode (and,
// when editing, the row and the fields) and then ShowModal. The OK button (also Enter) asks the
// callback; a refused entry keeps the window open with its texts and shows the reason in the skinned
// error box centred over the window, 35 pixels below its top. Cancel (also Escape) closes it. Styled
// by the common skin; like the main window it draws its own caption (without buttons) above its client
// area. User-interface thread only.
class TLumetraUserStationForm : public QDialog, public IMessageHandler
{
    Q_OBJECT
public:
    // The client area, in pixels, below the caption.
    static constexpr QSize KClientSize{320, 129};

    explicit TLumetraUserStationForm(TLumetraMasterForm* masterForm, QWidget* parent = nullptr);

    TUserStationFormMode FormMode() const { return FFormMode; }
    // Makes the title field the active control and sets the caption; adding also empties both fields
    // and sets EditingStationIndex to -1.
    void SetFormMode(TUserStationFormMode mode);
    int EditingStationIndex() const { return FEditingStationIndex; }
    void SetEditingStationIndex(int index) { FEditingStationIndex = index; }

    // Shows the window modally, centred on the screen, checking entries with the callback; returns
    // QDialog::Accepted or QDialog::Rejected.
    int ShowModal(TCheckUserStationCallback callback);

    // Where the error box goes: centred horizontally over the window, 35 pixels below its top.
    QPoint ErrorDialogSetShowPos(const QSize& boxSize) const;

    // WM_LANGUAGE_CHANGED: the captions follow the language.
    void HandleMessage(TMessage& message) override;

    void OKButtonClick();
    void CancelButtonClick();

    TSkinCaptionBar* CaptionBar;
    // The client area that holds the controls.
    QWidget* Client;
    QLabel* NewStationTitleLabel;
    QLineEdit* TitleEdit;
    QLabel* NewStationStreamURLLabel;
    QLineEdit* StreamURLEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetCaption();

    TLumetraMasterForm* FMasterForm;
    TUserStationFormMode FFormMode = fmAdding;
    int FEditingStationIndex = -1;
    TCheckUserStationCallback Callback;
};
