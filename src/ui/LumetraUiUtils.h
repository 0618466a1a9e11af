#pragma once

#include <QRect>
#include <QString>

#include "platform/messages/TMessageWindow.h"

class QLabel;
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

// The window's rectangle kept inside the work area: unchanged when all four corners lie inside it,
// otherwise moved (same size) to the work area's bottom-right corner.
QRect KeepWindowInWorkArea(const QRect& window, const QRect& workArea);
