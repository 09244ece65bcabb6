// Draws the about and welcome pictures as 8-bit Windows bitmaps of 471 x 471 pixels:
//   make_pictures <pictures folder>
// The results are committed; run it again (target about_artwork) after changing a drawing.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Both pictures are square with this edge in pixels, and the title bands span the whole width.
constexpr int side = 471;

// At most 256 colours, dithered where the drawing has more; the table is padded to 256.
QImage indexed_256(const QImage& picture) {
    QImage indexed = picture.convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    auto table = indexed.colorTable();
    // The header always declares 256 colours and puts the pixels after a table of that many
    // entries, so a shorter table is filled with black to keep that offset true.
    while (table.size() < 256)
        table.append(qRgb(0, 0, 0));
    indexed.setColorTable(table);
    return indexed;
}

// Appends the lowest `bytes` bytes of value, least significant first: 1078 in four bytes gives 36
// 04 00 00.
void little_endian(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// File header, 40-byte information header, 256 colours, rows bottom up padded to four bytes.
QByteArray bitmap_file(const QImage& picture) {
    const QImage indexed = indexed_256(picture);
    // Rows are padded to a multiple of four bytes: (471 + 3) / 4 * 4 = 472, one zero byte per row.
    const int stride = (indexed.width() + 3) / 4 * 4;
    // 14-byte file header, 40-byte information header and 256 four-byte colours: the pixels start
    // at 1078.
    const quint32 pixels_at = 14 + 40 + 256 * 4;
    const quint32 pixel_bytes = static_cast<quint32>(stride * indexed.height());

    QByteArray out("BM");
    // The file size: 1078 + 472 * 471 = 223390 bytes for a 471 x 471 picture.
    little_endian(out, pixels_at + pixel_bytes, 4);
    little_endian(out, 0, 4);
    little_endian(out, pixels_at, 4);
    little_endian(out, 40, 4);
    little_endian(out, static_cast<quint32>(indexed.width()), 4);
    // A positive height tells readers that the rows are stored bottom up.
    little_endian(out, static_cast<quint32>(indexed.height()), 4);
    little_endian(out, 1, 2);
    little_endian(out, 8, 2);
    // No compression, then the size of the pixel data.
    little_endian(out, 0, 4);
    little_endian(out, pixel_bytes, 4);
    // Resolution in pixels per metre; 3780 is about 96 per inch.
    little_endian(out, 3780, 4);
    little_endian(out, 3780, 4);
    little_endian(out, 256, 4);
    little_endian(out, 0, 4);
    // Each colour is written blue, green, red, then a zero byte.
    for (QRgb rgb : indexed.colorTable()) {
        out.append(static_cast<char>(qBlue(rgb)));
        out.append(static_cast<char>(qGreen(rgb)));
        out.append(static_cast<char>(qRed(rgb)));
        out.append('\0');
    }
    // The last row of the image goes first, each followed by its padding.
    for (int y = indexed.height() - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(indexed.constScanLine(y)), indexed.width());
        out.append(QByteArray(stride - indexed.width(), '\0'));
    }
    return out;
}

// A tree of taps: a trunk from the head end that splits twice.
void draw_network(QPainter& p, const QColor& line, const QColor& node) {
    p.setPen(QPen(line, 4, Qt::SolidLine, Qt::RoundCap));
    const QPointF head(235, 250), left(120, 330), right(350, 330);
    const QPointF leaves[] = {{70, 410}, {150, 410}, {300, 410}, {400, 410}};
    p.drawLine(head, left);
    p.drawLine(head, right);
    // Leaves 0 and 1 hang from the left branch, 2 and 3 from the right.
    for (int i = 0; i < 4; ++i)
        p.drawLine(i < 2 ? left : right, leaves[i]);
    // The circles are drawn after all lines so that they cover the line ends.
    p.setPen(QPen(line.darker(150), 2));
    p.setBrush(node);
    p.drawEllipse(head, 16, 16);
    p.drawEllipse(left, 11, 11);
    p.drawEllipse(right, 11, 11);
    for (const auto& leaf : leaves)
        p.drawEllipse(leaf, 8, 8);
}

void draw_title(QPainter& p, const QString& title, const QString& line, const QColor& colour) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(46);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    // A bold title in a band from y 50 to 110, then a smaller line below it.
    p.drawText(QRect(0, 50, side, 60), Qt::AlignCenter, title);
    font.setPixelSize(18);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(0, 120, side, 30), Qt::AlignCenter, line);
}

QImage about_picture() {
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, side);
    sky.setColorAt(0, QColor(0, 51, 102));
    sky.setColorAt(1, QColor(0, 0, 51));
    p.fillRect(image.rect(), sky);
    draw_title(p, QStringLiteral("Tap Manager"),
               QStringLiteral("Addressable taps of the cable network"), QColor(255, 255, 255));
    draw_network(p, QColor(255, 204, 0), QColor(255, 255, 153));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(QColor(204, 204, 204));
    // The hint sits in the bottom band, under the lowest circles at y 410.
    p.drawText(QRect(0, 440, side, 24), Qt::AlignCenter, QStringLiteral("Click to close"));
    return image;
}

QImage welcome_picture() {
    QImage image(side, side, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The corners, about 332 pixels from the centre, fall just past the radius and take the outer
    // colour.
    QRadialGradient glow(235, 235, 330);
    glow.setColorAt(0, QColor(255, 255, 255));
    glow.setColorAt(1, QColor(153, 204, 255));
    p.fillRect(image.rect(), glow);
    draw_title(p, QStringLiteral("Tap Manager"), QStringLiteral("Starting, please wait"),
               QColor(0, 51, 102));
    draw_network(p, QColor(0, 102, 153), QColor(255, 153, 0));
    return image;
}

bool write(const QDir& folder, const char* name, const QImage& picture) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    const QByteArray bytes = bitmap_file(picture);
    QFile file(path);
    // A short write counts as a failure as much as a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application exists, so that text can be drawn with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <pictures folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The welcome picture is not drawn when the about picture could not be written.
    const bool ok = write(folder, "about.bmp", about_picture()) &&
                    write(folder, "welcome.bmp", welcome_picture());
    // 0 when both files were written, 1 when one failed, 2 for a wrong command line.
    return ok ? 0 : 1;
}
