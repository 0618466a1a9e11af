/*
 * Maps skin picture names to paths in the Qt resource and builds pixmaps, multi-size icons and
 * movies from those paths. A name listed in KIcons or KTrayPictures has one PNG per size, named
 * "<name>_<size>.png"; any other name has a single file, a GIF for the names in KAnimations and a
 * PNG otherwise. SizesOf decides which kind a name is, and SkinPicturePath, SkinIcon and
 * TrayPicture all go through it, so a name's kind rests only on membership in those lists.
 * KSkinPictures is a separate fixed table that SkinPictures hands out.
 */
#include "platform/skin/TSkinPictures.h"

#include <algorithm>
#include <vector>

#include <QFile>
#include <QMovie>

namespace {

// Width and height are the largest size for the multi-size names; this table is not consulted by
// the path or icon lookups, so a new picture must be added both here and to the matching name
// list.
constexpr TSkinPictureInfo KSkinPictures[] = {
    {"DefaultIcon", 256, 256},
    {"PlayingIcon", 256, 256},
    {"RecordingIcon", 256, 256},
    {"TrayIdle", 32, 32},
    {"TrayPlaying", 32, 32},
    {"TrayRecording", 32, 32},
    {"PlayingPicture", 11, 11},
    {"PlayingSelectedPicture", 11, 11},
    {"RecPicture", 11, 11},
    {"RecSelectedPicture", 11, 11},
    {"EditClearButton", 12, 12},
};

// Sizes must stay ascending: SkinPicturePath takes the last entry as the natural size, so
// "DefaultIcon" resolves to ":/skin/pictures/DefaultIcon_256.png".
constexpr int KIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int KTraySizes[] = {16, 22, 24, 32};

const char* const KAnimations[] = {"PlayingPicture", "PlayingSelectedPicture", "RecPicture", "RecSelectedPicture"};
const char* const KIcons[] = {"DefaultIcon", "PlayingIcon", "RecordingIcon"};
const char* const KTrayPictures[] = {"TrayIdle", "TrayPlaying", "TrayRecording"};

template <typename Names>
bool IsOneOf(const QString& name, const Names& names)
{
    // The comparison is exact and case-sensitive, so "trayidle" matches no list.
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == QLatin1String(n); });
}

// An empty result means a single-file picture, which covers animations, plain glyphs and unknown
// names alike.
std::vector<int> SizesOf(const QString& name)
{
    if (IsOneOf(name, KIcons))
        return {std::begin(KIconSizes), std::end(KIconSizes)};
    if (IsOneOf(name, KTrayPictures))
        return {std::begin(KTraySizes), std::end(KTraySizes)};
    return {};
}

// For example, "TrayIdle" with 22 gives ":/skin/pictures/TrayIdle_22.png".
QString SizedPicturePath(const QString& name, int size)
{
    return QStringLiteral(":/skin/pictures/%1_%2.png").arg(name).arg(size);
}

} // namespace

QString SkinPicturePath(const QString& name)
{
    const std::vector<int> sizes = SizesOf(name);
    if (!sizes.empty())
        return SizedPicturePath(name, sizes.back());
    // "RecPicture" gives ":/skin/pictures/RecPicture.gif"; an unknown "Foo" still gives
    // ":/skin/pictures/Foo.png", whether or not that file exists.
    const QString extension = IsOneOf(name, KAnimations) ? QStringLiteral("gif") : QStringLiteral("png");
    return QStringLiteral(":/skin/pictures/%1.%2").arg(name, extension);
}

QPixmap SkinPixmap(const QString& name)
{
    return QPixmap(SkinPicturePath(name));
}

QIcon SkinIcon(const QString& name)
{
    const std::vector<int> sizes = SizesOf(name);
    // The existence check makes an unknown name give an empty icon rather than an icon bound to a
    // missing file; multi-size icons are built without such a check, one file per listed size, and
    // Qt picks among them by requested size.
    if (sizes.empty())
        return QFile::exists(SkinPicturePath(name)) ? QIcon(SkinPicturePath(name)) : QIcon();
    QIcon icon;
    for (int size : sizes)
        icon.addFile(SizedPicturePath(name, size), QSize(size, size));
    return icon;
}

QIcon TrayPicture(int index)
{
    const int count = static_cast<int>(std::size(KTrayPictures));
    // An out-of-range index falls back to the first tray picture, so 5 or -1 both give "TrayIdle".
    return SkinIcon(QLatin1String(KTrayPictures[index >= 0 && index < count ? index : 0]));
}

QMovie* SkinMovie(const QString& name, QObject* parent)
{
    if (!IsOneOf(name, KAnimations))
        return nullptr;
    // The "gif" format is named explicitly rather than guessed from content; the parent owns the
    // movie, and it is returned unstarted.
    auto* movie = new QMovie(SkinPicturePath(name), QByteArray("gif"), parent);
    // CacheAll keeps every decoded frame, so later loops of the small animations reuse them
    // instead of decoding again.
    movie->setCacheMode(QMovie::CacheAll);
    return movie;
}

std::span<const TSkinPictureInfo> SkinPictures()
{
    // The span views a static array and stays valid for the whole run.
    return KSkinPictures;
}
