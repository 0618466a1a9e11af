#include "ui/TLumetraMainFormUnit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include "core/LumetraMessages.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/shell/TApplicationVersion.h"

Q_LOGGING_CATEGORY(lcMainForm, "kolvena.mainform")

TLumetraMainForm::TLumetraMainForm(QWidget* masterForm, QWidget* parent)
    : QWidget(parent), FMasterForm(masterForm), FProgramNameLabel(new QLabel(this)),
      FMessageWindow(std::make_unique<TMessageWindow>([this](TMessage& message) { HandleMessage(message); }))
{
    setObjectName(QStringLiteral("LumetraMainForm"));
    setWindowTitle(QStringLiteral("Kolvena"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FProgramNameLabel);
    resize(360, 514);
    TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
    HandleMessage(message);
}

TLumetraMainForm::~TLumetraMainForm() = default;

void TLumetraMainForm::HandleMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_SHOW_MAIN_FORM:
        ShowMainForm();
        break;
    case WM_LANGUAGE_CHANGED:
        LanguageChanged();
        break;
    default:
        break;
    }
}

void TLumetraMainForm::ShowMainForm()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    qCInfo(lcMainForm) << "main window shown on request of another start";
}

void TLumetraMainForm::LanguageChanged()
{
    FProgramNameLabel->setText(LocalizationManager->GetText(QStringLiteral("About_FullProgramName_Text")) + " " +
                               LocalizationManager->GetText(QStringLiteral("About_Version_Text")) + " " +
                               GetApplicationVersion().ToString());
}

void TLumetraMainForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (FMasterForm)
        FMasterForm->close();
}
