/*
 * Implements the hidden master form, which starts the audio engine and skins when it is built and
 * stops playback and frees the engine when it is destroyed. It keeps a name-to-text map for
 * standard dialog and edit menu texts: built-in defaults are set first, then the localised names
 * are overwritten on each language-change message. The message dialog helpers read button captions
 * from that map and pass them to the skinned message box.
 */
#include "ui/TLumetraMasterFormUnit.h"

#include <QApplication>
#include <QCloseEvent>

#include "audio/TAudioEngineUnit.h"
#include "audio/TAudioFileStreamUnit.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "core/LumetraMessages.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkin.h"
#include "platform/skin/TSkinnedMessageBox.h"

namespace {

// The localised entries; the others keep their built-in texts.
const char* const KLocalisedResourceStrings[] = {
    "EDIT_UNDO",   "EDIT_COPY",      "EDIT_CUT",       "EDIT_PASTE",
    "EDIT_DELETE", "EDIT_SELECTALL", "MSG_BTN_CANCEL", "MSG_CAP_CONFIRM",
};

} // namespace

// The radio thread and the file stream stop before the engine is freed, since they play through
// it.
TLumetraMasterForm::~TLumetraMasterForm()
{
    // Whatever still plays stops before the engine goes (the main window's close has stopped it
    // already unless the program ends another way).
    TRadioStreamThread::Finalize();
    TAudioFileStream::Stop();
    FinalizeAudioEngine();
}

TLumetraMasterForm::TLumetraMasterForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LumetraMasterForm"));
    // These are the built-in texts; of these names only MSG_BTN_OK, MSG_BTN_YES, MSG_BTN_NO and
    // MSG_CAP_ERROR are set, and none of them is in the localised list, so they keep these values.
    FResourceStrings = {
        {"MSG_BTN_OK", "OK"},
        {"MSG_BTN_YES", "&Yes"},
        {"MSG_BTN_NO", "&No"},
        {"MSG_CAP_ERROR", QString::fromUtf8("Ошибка")},
    };
    FormCreate();
}

void TLumetraMasterForm::FormCreate()
{
    // An output that cannot be opened raises "Can't initialize device": the start ends with the
    // crash reporter's message.
    InitializeAudioEngine();
    // The skins load after the engine has started, from the default skin folder.
    TSkin::Initialize(*qApp, TSkin::DefaultSkinFolder());
    // Sending itself a language-change message loads the first texts through the same path that
    // later language changes use.
    TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
    HandleMessage(message);
}

void TLumetraMasterForm::HandleMessage(TMessage& message)
{
    if (message.Msg == WM_LANGUAGE_CHANGED)
        LanguageChanged();
}

void TLumetraMasterForm::LanguageChanged()
{
    // Only the listed names are overwritten, each with the localisation manager's text for that
    // same name.
    for (const char* name : KLocalisedResourceStrings)
        FResourceStrings[QString::fromLatin1(name)] = LocalizationManager->GetText(QString::fromLatin1(name));
}

QMessageBox::StandardButton TLumetraMasterForm::MessageDialog(QMessageBox::Icon icon, const QString& caption,
                                                              const QString& text,
                                                              QMessageBox::StandardButtons buttons,
                                                              QWidget* owner,
                                                              TSkinnedMessageBox::TPlacement placement) const
{
    // A name missing from the map reads as an empty string, and the box keeps Qt's own caption for
    // an empty one.
    const TSkinnedMessageBox::TButtonCaptions captions = {
        {QMessageBox::Ok, ResourceString(QStringLiteral("MSG_BTN_OK"))},
        {QMessageBox::Cancel, ResourceString(QStringLiteral("MSG_BTN_CANCEL"))},
        {QMessageBox::Yes, ResourceString(QStringLiteral("MSG_BTN_YES"))},
        {QMessageBox::No, ResourceString(QStringLiteral("MSG_BTN_NO"))},
    };
    return TSkinnedMessageBox::Show(icon, caption, text, buttons, captions, owner, std::move(placement));
}

void TLumetraMasterForm::ShowMessageDialog(QMessageBox::Icon icon, const QString& caption,
                                           const QString& text, QWidget* owner) const
{
    // The box is made on the heap because open() returns at once; WA_DeleteOnClose frees it when
    // it is closed.
    auto* box =
        new TSkinnedMessageBox(icon, caption, text, QMessageBox::Ok,
                               {{QMessageBox::Ok, ResourceString(QStringLiteral("MSG_BTN_OK"))}}, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TLumetraMasterForm::closeEvent(QCloseEvent* event)
{
    // Accepting the close and quitting the application ends the message loop.
    event->accept();
    QApplication::quit();
}
