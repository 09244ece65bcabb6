#include "nav_icons.h"

#include "nav_file.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace {

QIcon ReadIcon(QIODevice& device) {
    QImageReader reader(&device, "ico");
    const QImage image = reader.read();
    if (image.isNull()) return {};
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QIcon ExtractIcon(const QString& file) {
    QFile device;
    if (!OpenNavFile(device, file)) return {};
    return ReadIcon(device);
}

QIcon LoadIconResource(const QString& name) {
    QFile device(QStringLiteral(":/icons/") + name + QStringLiteral(".ico"));
    if (!device.open(QIODevice::ReadOnly)) return {};
    return ReadIcon(device);
}
