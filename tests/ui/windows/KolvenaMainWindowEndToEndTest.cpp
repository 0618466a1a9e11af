// The real program under a virtual display (Xvfb), driven and watched from outside with xdotool.

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QThread>

#include "support/TScopedUserEnvironment.h"
#include "support/TTestEnvironment.h"

void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.width() << " x " << rect.height() << " at (" << rect.x() << ", " << rect.y() << ")";
}

namespace {

const QSize KScreenSize(1280, 1024);

// The display the test's Xvfb serves, ":N".
QString VirtualDisplay;

// Starts Xvfb on the first free display number from a base taken from the process id; the display is
// ready when its socket exists. Returns the server, or null when none could be started.
std::unique_ptr<QProcess> StartVirtualDisplay()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = 100 + (static_cast<int>(QCoreApplication::applicationPid()) + attempt * 37) % 800;
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        auto server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->start(QStringLiteral("Xvfb"),
                      {QStringLiteral(":%1").arg(number), "-screen", "0",
                       QStringLiteral("%1x%2x24").arg(KScreenSize.width()).arg(KScreenSize.height()),
                       "-nolisten", "tcp"});
        if (!server->waitForStarted(5000))
            return nullptr;
        QElapsedTimer timer;
        timer.start();
        while (server->state() == QProcess::Running && timer.elapsed() < 10000) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
                VirtualDisplay = QStringLiteral(":%1").arg(number);
                return server;
            }
            QThread::msleep(50);
        }
        server->kill();
        server->waitForFinished(5000);
    }
    return nullptr;
}

// Runs a tool to its end (bounded) and gives its standard output.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", VirtualDisplay);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The real program in the test's private user environment, on the virtual display.
class TKolvenaOnDisplay
{
public:
    explicit TKolvenaOnDisplay(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", VirtualDisplay);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LOGGING_RULES", "kolvena.*.info=true");
        environment.insert("KOLVENA_UPDATE_HOST", "127.0.0.1:1"); // the update check finds no server at once
        FProcess.setProcessEnvironment(environment);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena", arguments);
        EXPECT_TRUE(FProcess.waitForStarted(5000));
    }

    ~TKolvenaOnDisplay()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    bool WaitForExit(int timeoutMs = 20000)
    {
        const bool ended = FProcess.waitForFinished(timeoutMs);
        FLog += QString::fromUtf8(FProcess.readAll());
        return ended && FProcess.exitCode() == 0;
    }

    QString Log()
    {
        FLog += QString::fromUtf8(FProcess.readAll());
        return FLog;
    }

private:
    QProcess FProcess;
    QString FLog;
};

// The geometry of the program's visible main window, asked from the display until it shows (bounded);
// an empty rectangle when it never does.
QRect WaitForMainWindow()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        const QString ids = RunTool(
            "xdotool", {"search", "--onlyvisible", "--name", QStringLiteral("^Kolvena [0-9]+\\.[0-9]+$")});
        if (!ids.isEmpty()) {
            QRect geometry;
            for (const QString& line :
                 RunTool("xdotool", {"getwindowgeometry", "--shell", ids.split('\n').first()}).split('\n')) {
                const QString value = line.section('=', 1);
                if (line.startsWith("X="))
                    geometry.moveLeft(value.toInt());
                else if (line.startsWith("Y="))
                    geometry.moveTop(value.toInt());
                else if (line.startsWith("WIDTH="))
                    geometry.setWidth(value.toInt());
                else if (line.startsWith("HEIGHT="))
                    geometry.setHeight(value.toInt());
            }
            if (!geometry.isEmpty())
                return geometry;
        }
        QThread::msleep(200);
    }
    return {};
}

// Waits (bounded) until the program shows the number of windows.
bool WaitForVisibleWindows(int count)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        const QString ids = RunTool("xdotool", {"search", "--onlyvisible", "--class", "kolvena"});
        if (ids.split('\n', Qt::SkipEmptyParts).size() >= count)
            return true;
        QThread::msleep(100);
    }
    return false;
}

// A picture of the whole display in the test's output folder, for a failed step.
QString SaveScreenshot(const QString& name)
{
    const QString folder = QDir::currentPath() + "/output/KolvenaMainWindowEndToEndTest";
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    return path;
}

// On a first start (no settings) the window is 373 x 514 in the bottom-right corner of the screen's
// work area (the whole screen of a display without panels).
TEST(KolvenaMainWindow, FirstStartPlacesTheWindowAtTheBottomRight)
{
    ASSERT_FALSE(VirtualDisplay.isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();

    TKolvenaOnDisplay kolvena({});
    const QRect geometry = WaitForMainWindow();
    const QRect expected(KScreenSize.width() - 373, KScreenSize.height() - 514, 373, 514);
    EXPECT_EQ(geometry, expected) << "screenshot: " << SaveScreenshot("first-start").toStdString() << "\n"
                                  << kolvena.Log().toStdString();
}

// The caption's system-menu button opens the system menu; its last item, "Quit", ends the program.
TEST(KolvenaMainWindow, SystemMenuQuitEndsTheProgram)
{
    ASSERT_FALSE(VirtualDisplay.isEmpty()) << "Xvfb could not be started";
    TScopedUserEnvironment environment;
    TKolvenaOnDisplay install({"-install"});
    ASSERT_TRUE(install.WaitForExit()) << install.Log().toStdString();

    TKolvenaOnDisplay kolvena({});
    const QRect geometry = WaitForMainWindow();
    ASSERT_FALSE(geometry.isEmpty()) << "screenshot: " << SaveScreenshot("quit-no-window").toStdString();
    // The system-menu button sits at the caption's left, 3 pixels in, 18 pixels square.
    RunTool("xdotool", {"mousemove", QString::number(geometry.x() + 12), QString::number(geometry.y() + 11),
                        "click", "1"});
    // The open menu (a second visible window of the program) has the keyboard: up from no item is
    // the last item.
    ASSERT_TRUE(WaitForVisibleWindows(2)) << "screenshot: " << SaveScreenshot("quit-no-menu").toStdString();
    RunTool("xdotool", {"key", "Up", "Return"});
    EXPECT_TRUE(kolvena.WaitForExit()) << "screenshot: " << SaveScreenshot("quit").toStdString() << "\n"
                                       << kolvena.Log().toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    PrepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    const std::unique_ptr<QProcess> server = GTEST_FLAG_GET(list_tests) ? nullptr : StartVirtualDisplay();
    if (server) {
        // This process takes its screenshots from the same display.
        qputenv("DISPLAY", VirtualDisplay.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QGuiApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (server) {
        server->terminate();
        if (!server->waitForFinished(5000))
            server->kill();
    }
    return result;
}
