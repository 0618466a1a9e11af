#include "app/KolvenaStartup.h"

#include <chrono>
#include <thread>

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMessageBox>

#include "app/TIntegrityCheckerUnit.h"
#include "app/TLumetraInstallerUnit.h"
#include "catalogue/ELMExceptionUnit.h"
#include "catalogue/TCatalogueReplacementUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "localization/LumetraStartLanguage.h"
#include "platform/crash/TCrashReporter.h"
#include "platform/instance/TInstanceChannel.h"
#include "platform/instance/TNamedMutex.h"
#include "ui/LumetraUiUtils.h"
#include "ui/lists/TLumetraUserStationsListBoxUnit.h"
#include "ui/windows/TLumetraAboutFormUnit.h"
#include "ui/windows/TLumetraMainFormUnit.h"
#include "ui/windows/TLumetraSettingsFormUnit.h"
#include "ui/windows/TLumetraUpdateDBFormUnit.h"
#include "ui/windows/TLumetraUpdateOfferDialogUnit.h"
#include "ui/windows/TLumetraUserStationFormUnit.h"
#include "ui/TLumetraMasterFormUnit.h"

Q_LOGGING_CATEGORY(lcStartup, "kolvena.startup")

namespace {

const QString KMutexName = QStringLiteral("KolvenaH6ANI5388Z");
const QString KMainFormClass = QStringLiteral("TLumetraMainForm");

QString FirstArgument(int argc, char** argv)
{
    return argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
}

bool IsInstallerStart(const QString& argument)
{
    return argument.compare(QStringLiteral("-install"), Qt::CaseInsensitive) == 0;
}

// Waits, without a time limit, until no previous instance holds the mutex.
void WaitForPreviousInstance()
{
    while (TNamedMutex::Exists(KMutexName))
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

void InstallCrashReporterHooks(const QString& firstArgument)
{
    TCrashReporter::SetReportFolder(TLumetraPathManager::GetUserDataFolderPath());
    if (IsInstallerStart(firstArgument))
        return;
    InstallCorruptedFileCrashHooks();
    TCrashReporter::SetTranslateHook(&TranslateCrashReporterText);
}

// The files the program cannot work without, in the order they are checked.
void AddRequiredFiles(TIntegrityChecker& checker)
{
    checker.AddFile(TLumetraPathManager::GetStationsDBFilePath());
    checker.AddFile(TLumetraPathManager::GetFavouritesDBFilePath());
    checker.AddFile(TLumetraPathManager::GetHistoryDBFilePath());
    checker.AddFile(TLumetraPathManager::GetUserStationsDBFilePath());
    checker.AddFile(TLumetraPathManager::GetGenreDBFilePath());
    checker.AddFile(TLumetraPathManager::GetCountryDBFilePath());
}

bool CheckIntegrity()
{
    TIntegrityChecker checker;
    AddRequiredFiles(checker);
    if (checker.IsApplicationIntegral())
        return true;
    qCWarning(lcStartup).noquote() << "A required file is missing:" << checker.Problem();
    checker.ShowError();
    return false;
}

// The stored choice; on a first start, the language of the person's locale.
std::uint32_t StartLanguageLCID()
{
    if (TLumetraRegistrySettings::IsRegistryParamExists(TLumetraRegistrySettings::ActiveLCIDName))
        return static_cast<std::uint32_t>(TLumetraRegistrySettings::ActiveLCID());
    return FirstStartLCID(*LocalizationManager, QLocale::system());
}

// Language files that were not used are named once per start, in the chosen language (the manager has
// logged them already).
void ReportRejectedLanguages()
{
    QStringList lines;
    for (const TRejectedLocalization& rejected : LocalizationManager->RejectedLocalizations())
        lines.append(rejected.Source + ": " + rejected.Reason);
    if (lines.isEmpty())
        return;
    QMessageBox::warning(nullptr, QStringLiteral("Kolvena"),
                         LocalizationManager->GetText(QStringLiteral("LanguageFileRejected_ErrorMessage")) +
                             "\n\n" + lines.join('\n'));
}

// The update check shows its offers over the windows while they exist.
class TUpdateOfferOwner
{
public:
    TUpdateOfferOwner(TLumetraUpdateOfferDialog* dialog, QWidget* owner) : FDialog(dialog)
    {
        if (FDialog)
            FDialog->SetOwner(owner);
    }
    ~TUpdateOfferOwner()
    {
        if (FDialog)
            FDialog->SetOwner(nullptr);
    }

private:
    TLumetraUpdateOfferDialog* const FDialog;
};

int RunWindows(const TNamedMutex& mutex, const std::shared_ptr<TLumetraUpdateOfferDialog>& updateOfferDialog)
{
    SetBroadcastToFormsHook([](TMessage& message) { BroadcastToForms(message); });
    TLumetraMasterForm masterForm;
    const TUpdateOfferOwner offerOwner(updateOfferDialog.get(), &masterForm);
    TLumetraAboutForm aboutForm;
    TLumetraUserStationForm userStationForm(&masterForm);
    TLumetraSettingsForm settingsForm(&masterForm);
    TLumetraUpdateDBForm updateDBForm;
    updateDBForm.PromptWhenOutdated();
    // An update from the start-up prompt that succeeded has started the new instance already.
    if (updateDBForm.IsRestarting()) {
        SetBroadcastToFormsHook(nullptr);
        return 0;
    }
    TLumetraMainForm mainForm(&masterForm);
    mainForm.AboutForm = &aboutForm;
    mainForm.SettingsForm = &settingsForm;
    mainForm.SetUpdateDBForm(&updateDBForm);
    mainForm.UserStationsListBox->UserStationForm = &userStationForm;
    mainForm.SetUpdateOfferDialog(updateOfferDialog);
    QObject::connect(&updateDBForm, &TLumetraUpdateDBForm::TerminateRequested, &mainForm,
                     &TLumetraMainForm::CloseProgram);
    TInstanceListener listener(mainForm.MessageHandle(), {WM_SHOW_MAIN_FORM});
    listener.Listen(mutex, KMainFormClass);
    mainForm.show();
    qCInfo(lcStartup) << "main window created";
    const int exitCode = QApplication::exec();
    SetBroadcastToFormsHook(nullptr);
    return exitCode;
}

int RunOrdinaryStart(const std::shared_ptr<TLumetraUpdateOfferDialog>& updateOfferDialog)
{
    TNamedMutex mutex;
    if (TNamedMutex::Exists(KMutexName) || !mutex.Create(KMutexName)) {
        const bool handedOver = PostToRunningInstance(KMutexName, KMainFormClass, WM_SHOW_MAIN_FORM, 0, 0);
        qCInfo(lcStartup) << "another instance runs;" << (handedOver ? "its window was asked to show" : "it has no window yet");
        return 0;
    }

    // A package installs the program for every user at once: a person's first start (no user data folder
    // yet) prepares that person's data as the installer start does.
    if (!QFileInfo::exists(TLumetraPathManager::GetUserDataFolderPath())) {
        qCInfo(lcStartup) << "first start: preparing the user data folder";
        RunInstallerStart();
    }
    // A catalogue update killed while it replaced the files is finished or undone before they are read.
    RecoverInterruptedCatalogueUpdate();
    LocalizationManager = std::make_unique<TLumetraLocalizationManager>();
    const std::uint32_t language = StartLanguageLCID();
    LocalizationManager->SetActiveLCID(language);
    qCInfo(lcStartup).noquote() << QStringLiteral("interface language %1%2")
                                       .arg(language)
                                       .arg(LocalizationManager->ActiveLocalizationIndex() < 0
                                                ? " (built-in texts)"
                                                : "");
    ReportRejectedLanguages();
    const int exitCode = CheckIntegrity() ? RunWindows(mutex, updateOfferDialog) : 1;
    LocalizationManager.reset();
    return exitCode;
}

} // namespace

int RunKolvena(int argc, char** argv, const std::shared_ptr<TLumetraUpdateOfferDialog>& updateOfferDialog)
{
    const QString firstArgument = FirstArgument(argc, argv);
    TLumetraRegistrySettings::Initialize();
    InstallCrashReporterHooks(firstArgument);
    if (firstArgument == QLatin1String("-reboot"))
        WaitForPreviousInstance();
    if (IsInstallerStart(firstArgument)) {
        return TCrashReporter::RunGuarded([] {
            RunInstallerStart();
            return 0;
        });
    }
    // The application object outlives the guarded part, so a start-up error can still be shown.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvena"));
    // Names the installed kolvena.desktop, whose icon the desktop shows for the window.
    QApplication::setDesktopFileName(QStringLiteral("kolvena"));
    QApplication::setQuitOnLastWindowClosed(false);
    TCrashReporter::SetShowHook([](const QString& caption, const QString& text) {
        qCCritical(lcStartup).noquote() << caption + ":" << text; // also for a terminal or a log
        QMessageBox::critical(nullptr, caption, text);
    });
    return TCrashReporter::RunGuarded([&updateOfferDialog] { return RunOrdinaryStart(updateOfferDialog); });
}
