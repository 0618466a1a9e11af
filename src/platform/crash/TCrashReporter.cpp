/*
 * Turns an exception that escapes the guarded start-up body into a report file, a message for the
 * user and a fixed exit code. RunGuarded catches it, and ReportCurrentException, still inside that
 * handler, describes it, writes the report and shows the message. The report gathers custom
 * entries and attachments from the registered hooks, picks a fresh file name and writes translated
 * text as UTF-8. All hooks and the folder live in one shared state object filled by the static
 * setters. Each step is guarded, so a throwing hook or failed write drops only its own part.
 */
#include "platform/crash/TCrashReporter.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/shell/TApplicationVersion.h"
#include "platform/shell/TShellFolders.h"

namespace {

using TExceptionInfo = TCrashReporter::TExceptionInfo;

constexpr int MaxReportNameTries = 100;

struct TReporterState
{
    TCrashReporter::TTranslateHook Translate;
    QList<TCrashReporter::TCustomEntriesHook> CustomEntriesHooks;
    QList<TCrashReporter::TAttachFilesHook> AttachFilesHooks;
    TCrashReporter::TShowHook Show;
    QString ReportFolder;
};

TReporterState& State()
{
    // The function-local static is built on first use, so it is ready whenever a setter or the
    // reporter first reaches it.
    static TReporterState state;
    return state;
}

QString Translate(const QString& key)
{
    // A translation hook that throws is ignored, and the key itself is used instead.
    try {
        if (State().Translate)
            return State().Translate(key);
    } catch (...) {
    }
    return key;
}

QString Demangle(const char* name)
{
    int status = -1;
    // __cxa_demangle returns a malloc'd buffer, freed here by std::free; on failure status is
    // nonzero and the raw mangled name is kept.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : name);
}

// Must run inside a handler of the exception; the info points into the exception object, which lives
// as long as that handler.
TExceptionInfo DescribeCurrentException()
{
    TExceptionInfo info;
    const std::type_info* type = abi::__cxa_current_exception_type();
    info.TypeName = type ? Demangle(type->name()) : QStringLiteral("...");
    try {
        // Rethrowing the exception in flight is the only way to reach it as std::exception; any
        // other type leaves Message empty.
        throw;
    } catch (const std::exception& exception) {
        info.Exception = &exception;
        info.Message = QString::fromUtf8(exception.what());
    } catch (...) {
    }
    return info;
}

template <typename THook, typename TResult>
TResult Collect(const QList<THook>& hooks, const TExceptionInfo& info)
{
    TResult result;
    for (const THook& hook : hooks) {
        try {
            // All hooks append to one shared result. A hook that throws keeps whatever it appended
            // before throwing, and the remaining hooks still run.
            hook(info, result);
        } catch (...) {
        }
    }
    return result;
}

QString ApplicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QFileInfo(TShellFolders::GetExecutablePath()).fileName() : name;
}

QString ReportFolder()
{
    return State().ReportFolder.isEmpty() ? TShellFolders::GetTempFolder() : State().ReportFolder;
}

// Opens a new report file that no earlier report has; returns its path without ".txt", or empty.
QString OpenNewReport(const QString& folder, const QDateTime& time, QFile& file)
{
    const QString stem = folder + "/crash-" + time.toString("yyyyMMdd-HHmmss");
    for (int attempt = 1; attempt <= MaxReportNameTries; ++attempt) {
        const QString base = attempt == 1 ? stem : stem + "-" + QString::number(attempt);
        file.setFileName(base + ".txt");
        // NewOnly fails when the name exists, so an earlier report is never overwritten. The next
        // try adds "-2", then "-3", up to MaxReportNameTries names.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return base;
        // A failure on a name that does not exist is not a collision (no permission, for
        // instance), so trying further names would not help.
        if (!file.exists())
            return {};
    }
    return {};
}

void AttachCopies(const QString& base, const QStringList& files, TCrashReporter::TCustomEntries& entries)
{
    for (int index = 0; index < files.size(); ++index) {
        const QString copy =
            base + "-" + QString::number(index + 1) + "-" + QFileInfo(files[index]).fileName();
        // The listed value is only the copy's file name, since it sits beside the report; a copy
        // that fails is not listed.
        if (QFile::copy(files[index], copy))
            entries.append({files[index], QFileInfo(copy).fileName()});
    }
}

QString BuildReport(const TExceptionInfo& info, const QDateTime& time,
                    const TCrashReporter::TCustomEntries& entries)
{
    QString text;
    const auto line = [&text](const QString& name, const QString& value) {
        text += "  " + name + ": " + value + "\n";
    };
    text += Translate("mtLog_AppHeader") + "\n";
    line(Translate("mtLog_AppName"), ApplicationName());
    line(Translate("mtLog_AppVersionNumber"), GetApplicationVersion().ToString());
    text += "\n" + Translate("mtLog_ExcHeader") + "\n";
    line(Translate("mtLog_ExcDate"), time.toString("yyyy-MM-dd HH:mm:ss"));
    line(Translate("mtLog_ExcType"), info.TypeName);
    line(Translate("mtLog_ExcMessage"), info.Message);
    if (!entries.isEmpty()) {
        text += "\n" + Translate("mtLog_CustInfoHeader") + "\n";
        for (const auto& [name, value] : entries)
            line(name, value);
    }
    return text;
}

void WriteReport(const TExceptionInfo& info)
{
    // The hooks run before the folder is created, so they run even when no report can be written.
    auto entries = Collect<TCrashReporter::TCustomEntriesHook, TCrashReporter::TCustomEntries>(
        State().CustomEntriesHooks, info);
    const auto attachments =
        Collect<TCrashReporter::TAttachFilesHook, QStringList>(State().AttachFilesHooks, info);
    const QString folder = ReportFolder();
    if (!QDir().mkpath(folder))
        return;
    const QDateTime time = QDateTime::currentDateTime();
    QFile file;
    const QString base = OpenNewReport(folder, time, file);
    if (base.isEmpty())
        return;
    AttachCopies(base, attachments, entries);
    // The file opened by OpenNewReport is still open in this QFile and is closed when it goes out
    // of scope.
    file.write(BuildReport(info, time, entries).toUtf8());
}

void WriteToStandardError(const QString& caption, const QString& text)
{
    std::fputs((caption + "\n" + text + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void Show(const TExceptionInfo& info) noexcept
{
    // Falls back to the type name when there is no message, as for an exception not derived from
    // std::exception.
    const QString& message = info.Message.isEmpty() ? info.TypeName : info.Message;
    try {
        const QString caption = Translate("mtDialog_Caption");
        const QString text = Translate("mtDialog_ErrorMsgCaption") + "\n\n" + message;
        // A throwing Show hook falls through to the standard error stream, so the message is still
        // written.
        try {
            if (State().Show) {
                State().Show(caption, text);
                return;
            }
        } catch (...) {
        }
        WriteToStandardError(caption, text);
    } catch (...) {
        // This is the last resort when even the translated texts could not be built: only the bare
        // message is written.
        try {
            std::fputs((message + "\n").toUtf8().constData(), stderr);
        } catch (...) {
        }
    }
}

int ReportCurrentException() noexcept
{
    TExceptionInfo info;
    // Each step is guarded on its own, so a failure in describing or writing never skips showing.
    // An exception that could not be described is shown with empty fields.
    try {
        info = DescribeCurrentException();
    } catch (...) {
    }
    try {
        WriteReport(info);
    } catch (...) {
    }
    Show(info);
    return TCrashReporter::CrashExitCode;
}

} // namespace

void TCrashReporter::SetTranslateHook(TTranslateHook hook)
{
    State().Translate = std::move(hook);
}

void TCrashReporter::AddCustomEntriesHook(TCustomEntriesHook hook)
{
    State().CustomEntriesHooks.append(std::move(hook));
}

void TCrashReporter::AddAttachFilesHook(TAttachFilesHook hook)
{
    State().AttachFilesHooks.append(std::move(hook));
}

void TCrashReporter::SetShowHook(TShowHook hook)
{
    State().Show = std::move(hook);
}

void TCrashReporter::SetReportFolder(const QString& folder)
{
    State().ReportFolder = folder;
}

void TCrashReporter::Reset()
{
    State() = TReporterState();
}

int TCrashReporter::RunGuarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (...) {
        // The report runs inside this handler, because DescribeCurrentException must rethrow the
        // exception to inspect it.
        return ReportCurrentException();
    }
}
