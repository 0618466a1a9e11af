/*
 * Collects the paths of required files and registry keys, then checks them in
 * IsApplicationIntegral. FProblem keeps the failing item for the caller, and ShowError shows the
 * localised message.
 */
#include "app/TIntegrityCheckerUnit.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QRandomGenerator>

#include "localization/LumetraLocalizationUnit.h"

void TIntegrityChecker::AddFile(const QString& filePath)
{
    FFileList << filePath;
}

void TIntegrityChecker::AddRegistrySection(HKEY rootKey, const QString& key)
{
    FRegistryList.push_back({rootKey, key});
}

bool TIntegrityChecker::IsApplicationIntegral()
{
    for (const QString& path : FFileList) {
        if (!QFileInfo(path).isFile()) {
            FProblem = path;
            return false;
        }
    }
    // A failing registry section does not stop this loop, so when several fail, FProblem ends up
    // holding the last failing key.
    bool integral = true;
    for (const TRegistrySectionRecord& section : FRegistryList) {
        try {
            TRegistry registry(section.RootKey);
            if (!registry.OpenKey(section.Key, false))
                throw ERegistryException("cannot open");
            // A random eight-digit upper-case hex value name, for example 00A3F1C2, is written and
            // deleted at once as a write probe. Any std::exception from opening, writing or
            // deleting marks the section as failed.
            const QString name =
                QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).toUpper();
            registry.WriteInteger(name, 0);
            registry.DeleteValue(name);
        } catch (const std::exception&) {
            FProblem = section.Key;
            integral = false;
        }
    }
    return integral;
}

void TIntegrityChecker::ShowError() const
{
    QMessageBox::critical(nullptr, QStringLiteral("Kolvena"),
                          LocalizationManager->GetText(QStringLiteral("IntegrityCheckingFailed_ErrorMessage")));
}
