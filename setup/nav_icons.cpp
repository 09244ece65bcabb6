#include "nav_icons.h"

#include "nav_file.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

namespace {

// An icon file may hold several images; like Windows, take the one nearest to the system icon
// size, and of those the one with the most colours, whatever their order in the file.
QIcon ReadIcon(QIODevice& device) {
    QImageReader reader(&device, "ico");
    QImage best;
    int bestDistance = 0;
    int bestDepth = 0;
    const int count = std::max(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        const QImage image = reader.read();
        if (image.isNull()) continue;
        const int distance =
            std::abs(image.width() - kSystemIconSize) + std::abs(image.height() - kSystemIconSize);
        const int depth = image.text(QStringLiteral("_q_icoOrigDepth")).toInt();
        if (best.isNull() || distance < bestDistance ||
            (distance == bestDistance && depth > bestDepth)) {
            best = image;
            bestDistance = distance;
            bestDepth = depth;
        }
    }
    if (best.isNull()) return {};
    return QIcon(QPixmap::fromImage(best));
}

} // namespace

QIcon ExtractIcon(const QString& file) {
    QFile device;
    if (!OpenCdFile(device, QString(), file)) return {};
    return ReadIcon(device);
}

QIcon LoadIconResource(const QString& name) {
    QFile device(QStringLiteral(":/icons/") + name + QStringLiteral(".ico"));
    if (!device.open(QIODevice::ReadOnly)) return {};
    return ReadIcon(device);
}
