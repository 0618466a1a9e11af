#include "ui/LumetraUiUtils.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

namespace {

void DeliverTo(QWidget* widget, TMessage& message)
{
    // A handler may close or delete widgets; only widgets still alive are reached.
    QList<QPointer<QWidget>> targets{widget};
    for (QWidget* child : widget->findChildren<QWidget*>())
        targets << child;
    for (const QPointer<QWidget>& target : targets)
        if (auto* handler = dynamic_cast<IMessageHandler*>(target.data()))
            handler->HandleMessage(message);
}

} // namespace

void BroadcastToForms(TMessage& message, QWidget* component)
{
    if (component) {
        DeliverTo(component, message);
        return;
    }
    QList<QPointer<QWidget>> forms;
    for (QWidget* form : QApplication::topLevelWidgets())
        forms << form;
    for (const QPointer<QWidget>& form : forms)
        if (form)
            DeliverTo(form, message);
}

QString BrowseForFolder(const QString& title, const QString& initialFolder, QWidget* owner)
{
    return QFileDialog::getExistingDirectory(owner, title, initialFolder, QFileDialog::ShowDirsOnly);
}

QString FitTextWithEllipsis(const QLabel& label, const QString& text)
{
    return label.fontMetrics().elidedText(text, Qt::ElideRight, label.contentsRect().width());
}

QRect KeepWindowInWorkArea(const QRect& window, const QRect& workArea)
{
    if (workArea.contains(window.topLeft()) && workArea.contains(window.bottomRight()))
        return window;
    QRect placed = window;
    placed.moveBottomRight(workArea.bottomRight());
    return placed;
}
