// Makes the program's pictures from the artwork sources: every line of the manifest names an output
// file, how it is drawn, its size and the colours it is drawn in.
//
//   kolvena-skin-artwork MANIFEST SVG_FOLDER OUTPUT_FOLDER
//
// Manifest lines (a line starting with # is a comment):
//   <output.png> svg:<file.svg> <width> <height> [colour ...]   the SVG drawn at that size; the tokens
//        @1, @2, ... in its text are replaced by the colours first
//   <output.gif> anim:equalizer <width> <height> <background> <bars>   bouncing bars, looping
//   <output.gif> anim:blink <width> <height> <background> <on> <off>   a dot that blinks, looping

#include <cstdio>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "TGifWriter.h"

namespace {

struct TArtwork
{
    QString Output;
    QString Kind;
    QSize Size;
    QStringList Colours;
};

QImage RenderSvg(const QString& path, const QSize& size, const QStringList& colours)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    for (qsizetype i = colours.size(); i >= 1; --i)
        text.replace(QStringLiteral("@%1").arg(i), colours.at(i - 1));
    QSvgRenderer renderer(text.toUtf8());
    if (!renderer.isValid())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage Frame(const QSize& size, const QColor& background)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(background);
    return frame;
}

// Three bars rising and falling out of step, like a level meter.
QList<QImage> EqualizerFrames(const QSize& size, const QColor& background, const QColor& bars)
{
    static const int KHeights[][3] = {{3, 7, 5}, {5, 9, 3}, {7, 6, 4}, {9, 4, 6},
                                      {6, 3, 8}, {4, 5, 9}, {3, 8, 7}, {5, 6, 5}};
    QList<QImage> frames;
    for (const auto& heights : KHeights) {
        QImage frame = Frame(size, background);
        QPainter painter(&frame);
        for (int bar = 0; bar < 3; ++bar) {
            const int height = heights[bar] * (size.height() - 1) / 10;
            const int x = 1 + bar * 4 * size.width() / 11;
            painter.fillRect(x, size.height() - 1 - height, 2, height, bars);
            painter.fillRect(x, size.height() - 1 - height, 2, 1, bars.lighter(130));
        }
        frames << frame;
    }
    return frames;
}

// A round dot: lit for half the period, fading out and in around a dim pause.
QList<QImage> BlinkFrames(const QSize& size, const QColor& background, const QColor& on, const QColor& off)
{
    static const double KLevels[] = {1.0, 1.0, 1.0, 1.0, 1.0, 0.6, 0.25, 0.0, 0.0, 0.4};
    QList<QImage> frames;
    for (double level : KLevels) {
        QColor colour;
        colour.setRgbF(off.redF() + (on.redF() - off.redF()) * level, off.greenF() + (on.greenF() - off.greenF()) * level,
                       off.blueF() + (on.blueF() - off.blueF()) * level);
        QImage frame = Frame(size, background);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(1.5, 1.5, size.width() - 3.0, size.height() - 3.0));
        frames << frame;
    }
    return frames;
}

bool Make(const TArtwork& art, const QString& svgFolder, const QString& outputFolder)
{
    const QString output = QDir(outputFolder).filePath(art.Output);
    QDir().mkpath(QFileInfo(output).path());
    if (art.Kind.startsWith(QLatin1String("svg:"))) {
        const QImage image = RenderSvg(QDir(svgFolder).filePath(art.Kind.mid(4)), art.Size, art.Colours);
        return !image.isNull() && image.save(output, "PNG");
    }
    QList<QImage> frames;
    int delay = 10;
    if (art.Kind == QLatin1String("anim:equalizer") && art.Colours.size() == 2) {
        frames = EqualizerFrames(art.Size, QColor(art.Colours[0]), QColor(art.Colours[1]));
        delay = 12;
    } else if (art.Kind == QLatin1String("anim:blink") && art.Colours.size() == 3) {
        frames = BlinkFrames(art.Size, QColor(art.Colours[0]), QColor(art.Colours[1]), QColor(art.Colours[2]));
    }
    const QByteArray gif = WriteLoopingGif(frames, delay);
    QFile file(output);
    return !gif.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(gif) == gif.size();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: kolvena-skin-artwork MANIFEST SVG_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    QFile manifest(QString::fromLocal8Bit(argv[1]));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    int failures = 0;
    int lineNumber = 0;
    while (!manifest.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(manifest.readLine()).simplified();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u' ');
        if (fields.size() < 4) {
            std::fprintf(stderr, "%s:%d: too few fields\n", argv[1], lineNumber);
            ++failures;
            continue;
        }
        const TArtwork art{fields[0], fields[1], QSize(fields[2].toInt(), fields[3].toInt()), fields.mid(4)};
        if (!Make(art, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]))) {
            std::fprintf(stderr, "%s:%d: cannot make %s\n", argv[1], lineNumber, qPrintable(art.Output));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
