#pragma once

#include <functional>
#include <vector>

#include <QMetaObject>
#include <QRect>
#include <QString>

#include "platform/messages/TMessageWindow.h"

class QColor;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

// A form or control that takes window messages delivered by BroadcastToForms. Runs on the
// user-interface thread.
class IMessageHandler
{
public:
    virtual ~IMessageHandler() = default;
    virtual void HandleMessage(TMessage& message) = 0;
};

// Delivers the message synchronously to the component and every widget below it that handles
// messages; with no component, to every top-level window of the application and their widgets.
void BroadcastToForms(TMessage& message, QWidget* component = nullptr);

// The desktop's folder picker, opened on the initial folder; the chosen folder, or an empty string
// when cancelled.
QString BrowseForFolder(const QString& title, const QString& initialFolder, QWidget* owner);

// The text as it fits the label's width, shortened with an ellipsis at the end when it does not.
QString FitTextWithEllipsis(const QLabel& label, const QString& text);

// The colour of a row control's text (label, edit or button text); nothing changes when it is already so.
void SetTextColor(QWidget* widget, const QColor& color);
// A row's state picture: the named animated picture of the skin, started, in the label, or no picture
// and the label hidden for an empty name; the name it shows already leaves its animation running. The
// label's property "pictureName" names the picture shown.
void ShowStatePicture(QLabel* label, const QString& picture);

// The title search field below the lists, shared by the lists: its look follows its text (skin
// "title_active_edit" while it holds text, "title_edit" when empty); when the look changes, the
// selection is cleared and the caret goes to the end.
void ApplyTitleEditSkin(QLineEdit* edit);
// Binds the title search field to a list's filter: the field shows Text without raising OnChange, then
// OnChange gets it and every later text (on Receiver's behalf), the field's first action, when it has
// one (its clear button), empties it, and the caret goes to the end. The connections undo the binding.
std::vector<QMetaObject::Connection> BindTitleEdit(QLineEdit* edit, QObject* receiver, const QString& text,
                                                   const std::function<void(const QString&)>& onChange);

// The window's rectangle kept inside the work area: unchanged when all four corners lie inside it,
// otherwise moved (same size) to the work area's bottom-right corner.
QRect KeepWindowInWorkArea(const QRect& window, const QRect& workArea);
