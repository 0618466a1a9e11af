/*
 * Gathers widget helpers shared by the forms: synchronous message delivery over widget trees, a
 * folder picker, text elision, text colour, animated state pictures, and the title search field's
 * look and binding, plus a rule that keeps a window inside the work area. The state picture and
 * the title edit both remember what they last applied, in a property or in the skin-data name, and
 * return early when asked for the same thing again.
 */
#include "ui/LumetraUiUtils.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QSignalBlocker>

#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinPictures.h"

namespace {

void DeliverTo(QWidget* widget, TMessage& message)
{
    // A handler may close or delete widgets; only widgets still alive are reached.
    QList<QPointer<QWidget>> targets{widget};
    // The list is fixed before any delivery, so widgets that handlers create during the broadcast
    // are not reached; the widget comes first, then its descendants in findChildren order.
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
        // With a component, only that component's tree receives the message, not the other
        // windows.
        DeliverTo(component, message);
        return;
    }
    // Top-level windows are captured as guarded pointers first, so one closed by a handler is
    // skipped instead of being dereferenced.
    QList<QPointer<QWidget>> forms;
    for (QWidget* form : QApplication::topLevelWidgets())
        forms << form;
    for (const QPointer<QWidget>& form : forms)
        if (form)
            DeliverTo(form, message);
}

QString BrowseForFolder(const QString& title, const QString& initialFolder, QWidget* owner)
{
    // ShowDirsOnly hides files in the picker.
    return QFileDialog::getExistingDirectory(owner, title, initialFolder, QFileDialog::ShowDirsOnly);
}

QString FitTextWithEllipsis(const QLabel& label, const QString& text)
{
    // The width is the contents rectangle, so margins and frame are excluded from the room the
    // text gets.
    return label.fontMetrics().elidedText(text, Qt::ElideRight, label.contentsRect().width());
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    // Only WindowText is compared, yet three roles are set so that labels, edits and button text
    // all take the colour.
    if (widget->palette().color(QPalette::WindowText) == color)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

void ShowStatePicture(QLabel* label, const QString& picture)
{
    // Visibility is applied on every call, even when the name is unchanged.
    label->setVisible(!picture.isEmpty());
    // Returning here keeps a running animation from restarting when the same state is shown again.
    if (label->property("pictureName").toString() == picture)
        return;
    label->setProperty("pictureName", picture);
    // The old movie is deleted later, once the label has been given the new one.
    if (QMovie* old = label->movie())
        old->deleteLater();
    // SkinMovie gives null for a non-animation name, so such a name leaves the label visible but
    // with no movie.
    QMovie* movie = picture.isEmpty() ? nullptr : SkinMovie(picture, label);
    label->setMovie(movie);
    if (movie)
        movie->start();
}

void ApplyTitleEditSkin(QLineEdit* edit)
{
    // An empty field gives "title_edit" and any text gives "title_active_edit".
    const QString name =
        edit->text().isEmpty() ? QStringLiteral("title_edit") : QStringLiteral("title_active_edit");
    // Returning early leaves the selection and caret alone while the look is unchanged.
    if (SkinDataName(edit) == name)
        return;
    SetSkinDataName(edit, name);
    edit->deselect();
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
}

std::vector<QMetaObject::Connection> BindTitleEdit(QLineEdit* edit, QObject* receiver, const QString& text,
                                                   const std::function<void(const QString&)>& onChange)
{
    // The receiver is the connection's context, so the binding also ends when the receiver is
    // destroyed.
    std::vector<QMetaObject::Connection> bindings{
        QObject::connect(edit, &QLineEdit::textChanged, receiver, onChange)};
    // The first action is taken to be the clear button; clearing emits textChanged, which reaches
    // onChange like any other edit.
    if (!edit->actions().isEmpty())
        bindings.push_back(
            QObject::connect(edit->actions().constFirst(), &QAction::triggered, edit, &QLineEdit::clear));
    {
        // With signals blocked, setText does not call onChange, so the explicit call below makes
        // exactly one call with the initial text.
        const QSignalBlocker blocker(edit);
        edit->setText(text);
    }
    onChange(edit->text());
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    return bindings;
}

QRect KeepWindowInWorkArea(const QRect& window, const QRect& workArea)
{
    // For a QRect, these two corners inside the area mean all four are. For example, a window at
    // (1800, 900) sized 400 x 300 in a work area at (0, 0) sized 1920 x 1040 has bottom-right
    // (2199, 1199), so it moves until its bottom-right is (1919, 1039), with top-left (1520, 740).
    if (workArea.contains(window.topLeft()) && workArea.contains(window.bottomRight()))
        return window;
    QRect placed = window;
    placed.moveBottomRight(workArea.bottomRight());
    return placed;
}
