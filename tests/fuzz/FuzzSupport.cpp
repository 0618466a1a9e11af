#include "FuzzSupport.h"

#include <memory>

#include <QFile>
#include <QtGlobal>
#include <QStringDecoder>

#include "support/TScopedUserEnvironment.h"

void PrepareFuzzUserEnvironment()
{
    // The units warn about every damaged input; millions of them would only slow the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Kept until the process ends; libFuzzer never returns from its main loop normally.
    static const auto environment = std::make_unique<TScopedUserEnvironment>();
}

void WriteFuzzFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(content) == content.size());
}

bool IsValidUtf8(const QByteArray& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder.decode(text);
    return !decoder.hasError();
}
