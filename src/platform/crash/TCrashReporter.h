#pragma once

#include <exception>
#include <functional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

// The top-level reporter for exceptions that escape the start-up: it writes a text report, shows the
// message and gives the exit code. Class-level state, set up by the start-up code on the main thread
// before RunGuarded; every hook runs on the thread that calls RunGuarded.
//
// Every text it shows or writes is asked for through the translation hook by these keys:
// mtDialog_Caption, mtDialog_ErrorMsgCaption (shown); mtLog_AppHeader, mtLog_AppName,
// mtLog_AppVersionNumber, mtLog_ExcHeader, mtLog_ExcDate, mtLog_ExcType, mtLog_ExcMessage,
// mtLog_CustInfoHeader (written). The report is "crash-<yyyyMMdd-HHmmss>.txt" (with "-2", "-3"... when
// that name is taken), UTF-8.
class TCrashReporter
{
public:
    TCrashReporter() = delete;

    // What the hooks learn about the exception. Exception is null for one not derived from std::exception.
    struct TExceptionInfo
    {
        const std::exception* Exception = nullptr;
        QString TypeName;
        QString Message;
    };

    using TCustomEntries = QList<std::pair<QString, QString>>;

    // Gives the text of a key; the default gives the key itself.
    using TTranslateHook = std::function<QString(const QString& key)>;
    // Appends (name, value) entries to the report's custom section.
    using TCustomEntriesHook = std::function<void(const TExceptionInfo&, TCustomEntries&)>;
    // Appends paths of files to attach; the reporter copies each beside the report as
    // "<report name>-<n>-<file name>" and lists the copy in the custom section. A file that cannot be
    // copied is left out.
    using TAttachFilesHook = std::function<void(const TExceptionInfo&, QStringList&)>;
    // Shows the message to the user; the default writes it to the standard error stream.
    using TShowHook = std::function<void(const QString& caption, const QString& text)>;

    // Exit code returned when an exception was caught (internal software error).
    static constexpr int CrashExitCode = 70;

    static void SetTranslateHook(TTranslateHook hook);
    static void AddCustomEntriesHook(TCustomEntriesHook hook);
    static void AddAttachFilesHook(TAttachFilesHook hook);
    static void SetShowHook(TShowHook hook);
    // Folder that receives the reports, created when missing; the temp folder while none is set.
    static void SetReportFolder(const QString& folder);
    // Returns the reporter to its initial state: no hooks, no report folder.
    static void Reset();

    // Runs the body and returns its result. An exception escaping it (of any type) is reported, shown
    // and answered with CrashExitCode; nothing escapes RunGuarded. A hook that throws, or a report that
    // cannot be written, never keeps the message from being shown.
    static int RunGuarded(const std::function<int()>& body);
};
