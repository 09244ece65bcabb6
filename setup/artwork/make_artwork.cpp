// Draws the navigator's built-in icons and the demo CD's pictures:
//   make_artwork <icon folder> <demo CD folder>
// The results are committed; run it again (target setup_artwork) after changing a drawing.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

// Writes the low 16 bits low byte first; bits above 16 are dropped.
void PutU16(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Writes all four bytes low byte first, so 0x01020304 becomes 04 03 02 01.
void PutU32(QByteArray& out, quint32 value) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Writes the 40-byte bitmap info header, in order: header size, width, height, one plane, bit
// count, no compression, image byte count, horizontal and vertical resolution, then two zero
// fields for the colours used and the colours that matter.
void PutInfoHeader(QByteArray& out, int width, int height, int bitCount, quint32 imageSize) {
    PutU32(out, 40);
    PutU32(out, static_cast<quint32>(width));
    PutU32(out, static_cast<quint32>(height));
    PutU16(out, 1);
    PutU16(out, bitCount);
    PutU32(out, 0);
    PutU32(out, imageSize);
    PutU32(out, 3780);
    PutU32(out, 3780);
    PutU32(out, 0);
    PutU32(out, 0);
}

// 256 colours, with the table padded to 256 entries.
QImage ToIndexed(const QImage& image) {
    // Going through RGB32 drops alpha before the picture is dithered down to at most 256 palette
    // colours.
    QImage indexed = image.convertToFormat(QImage::Format_RGB32)
                         .convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    QVector<QRgb> table = indexed.colorTable();
    // The writers below always emit a 1024-byte table of 256 four-byte entries, and WriteBitmap8
    // fixes its pixel offset on that, so a shorter table is filled with black.
    while (table.size() < 256)
        table.append(qRgb(0, 0, 0));
    indexed.setColorTable(table);
    return indexed;
}

void PutColorTable(QByteArray& out, const QImage& indexed) {
    // Each entry is written blue, green, red, then a zero byte.
    for (const QRgb rgb : indexed.colorTable()) {
        out.append(static_cast<char>(qBlue(rgb)));
        out.append(static_cast<char>(qGreen(rgb)));
        out.append(static_cast<char>(qRed(rgb)));
        out.append('\0');
    }
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Fails both when the file cannot be opened and on a short write, and reports the path on
    // stderr either way.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool WriteIcon(const QString& path, const QImage& argb) {
    // Pixels that are less than half opaque turn solid black, so where the mask lets the screen
    // show through, XOR with black leaves it unchanged, and those pixels do not take palette slots
    // with stray colours.
    QImage opaque = argb.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x)
            if (qAlpha(opaque.pixel(x, y)) < 128) opaque.setPixel(x, y, qRgb(0, 0, 0));
    const QImage indexed = ToIndexed(opaque);
    // Assumes a 32 by 32 picture; no other size is scaled or checked.
    const int size = 32;
    // 32 rows of 32 one-byte indexes need no row padding: 1024 bytes of colour data. The mask has
    // one bit per pixel, 4 bytes per row, so 128 bytes, and the image is 1152 bytes in all.
    const quint32 xorBytes = size * size;
    const quint32 andBytes = size * 4;

    QByteArray image;
    // The header height is twice the icon height because the colour rows are followed by the mask
    // rows.
    PutInfoHeader(image, size, 2 * size, 8, xorBytes + andBytes);
    PutColorTable(image, indexed);
    // Rows are stored bottom row first.
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x)
            image.append(static_cast<char>(indexed.pixelIndex(x, y)));
    // The mask is read from the untouched argb picture, so it shows the real transparency and not
    // the blackened copy.
    for (int y = size - 1; y >= 0; --y) {
        quint32 bits = 0;
        for (int x = 0; x < size; ++x)
            if (qAlpha(argb.pixel(x, y)) < 128) bits |= 0x80000000u >> x;
        image.append(static_cast<char>(bits >> 24));
        image.append(static_cast<char>(bits >> 16));
        image.append(static_cast<char>(bits >> 8));
        image.append(static_cast<char>(bits));
    }

    // The file starts with a 6-byte directory header (reserved zero, type 1, one image), followed
    // by one 16-byte entry. That is why the image data starts at offset 22.
    QByteArray out;
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, 1);
    // Width and height of 32, then zero colour count and reserved bytes, one plane, 8 bits, and
    // the image's byte count and offset.
    out.append(static_cast<char>(size));
    out.append(static_cast<char>(size));
    out.append('\0');
    out.append('\0');
    PutU16(out, 1);
    PutU16(out, 8);
    PutU32(out, static_cast<quint32>(image.size()));
    PutU32(out, 22);
    out.append(image);
    return WriteFile(path, out);
}

bool WriteBitmap8(const QString& path, const QImage& picture) {
    const QImage indexed = ToIndexed(picture);
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives a stride of 8, while 560 needs
    // no padding.
    const int stride = (indexed.width() + 3) / 4 * 4;
    QByteArray rows;
    for (int y = indexed.height() - 1; y >= 0; --y) {
        for (int x = 0; x < indexed.width(); ++x)
            rows.append(static_cast<char>(indexed.pixelIndex(x, y)));
        rows.append(QByteArray(stride - indexed.width(), '\0'));
    }
    QByteArray out("BM");
    // 14-byte file header, 40-byte info header and the 256-entry table of 1024 bytes. For the 560
    // by 250 logo this gives 1078 + 140000 = 141078 bytes in all.
    const quint32 offset = 14 + 40 + 1024;
    PutU32(out, offset + static_cast<quint32>(rows.size()));
    PutU32(out, 0);
    PutU32(out, offset);
    PutInfoHeader(out, indexed.width(), indexed.height(), 8, static_cast<quint32>(rows.size()));
    PutColorTable(out, indexed);
    out.append(rows);
    return WriteFile(path, out);
}

bool WriteBitmap24(const QString& path, const QImage& picture) {
    // Three bytes per pixel, rounded up to 4. The 64-pixel background gives 192 bytes per row,
    // 7680 bytes of rows, and a 7734-byte file with the 54-byte headers.
    const int stride = (picture.width() * 3 + 3) / 4 * 4;
    QByteArray rows;
    for (int y = picture.height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = picture.pixel(x, y);
            // Pixels are stored blue, green, red, with no colour table.
            rows.append(static_cast<char>(qBlue(rgb)));
            rows.append(static_cast<char>(qGreen(rgb)));
            rows.append(static_cast<char>(qRed(rgb)));
        }
        rows.append(QByteArray(stride - picture.width() * 3, '\0'));
    }
    QByteArray out("BM");
    PutU32(out, 54 + static_cast<quint32>(rows.size()));
    PutU32(out, 0);
    PutU32(out, 54);
    PutInfoHeader(out, picture.width(), picture.height(), 24, static_cast<quint32>(rows.size()));
    out.append(rows);
    return WriteFile(path, out);
}

using Symbol = std::function<void(QPainter&)>;

// A rounded tile with a symbol; the hot state is lit, the normal state sunk.
QImage DrawIcon(const QColor& base, bool hot, const Symbol& symbol) {
    // The corners outside the rounded tile stay transparent and become masked in the written icon.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 32);
    // The hot tile fades from a lighter top to the base colour and gets a gold rim. The normal
    // tile goes from slightly to much darker, with a dark rim.
    const QColor top = hot ? base.lighter(150) : base.darker(110);
    fill.setColorAt(0, top);
    fill.setColorAt(1, hot ? base : base.darker(160));
    p.setPen(QPen(hot ? QColor(255, 204, 0) : base.darker(200), 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    // Every symbol starts with a thick white round-capped pen and a white fill. Symbols that want
    // only outlines clear the brush themselves.
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    symbol(p);
    return image;
}

// Draws an arrow about the tile centre that points up at 0 degrees. Qt turns clockwise on screen,
// so 90 points right and 270 points left.
void Arrow(QPainter& p, qreal angle) {
    // Saving and restoring the transform lets a caller keep drawing in untransformed tile
    // coordinates afterwards, as INSTALL does with its base line.
    p.save();
    p.translate(16, 16);
    p.rotate(angle);
    p.drawPolygon(QPolygonF({QPointF(0, -10), QPointF(8, 0), QPointF(3, 0), QPointF(3, 9),
                             QPointF(-3, 9), QPointF(-3, 0), QPointF(-8, 0)}));
    p.restore();
}

// One tile per word, written as both a normal and a hot icon.
struct Drawing {
    const char* word;
    QColor base;
    Symbol symbol;
};

QImage DrawLogo() {
    QImage image(560, 250, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 250);
    sky.setColorAt(0, QColor(120, 0, 0));
    sky.setColorAt(1, QColor(40, 0, 0));
    p.fillRect(image.rect(), sky);
    // A translucent gold glow that fades to nothing, laid over the dark red gradient.
    QRadialGradient glow(440, 70, 160);
    glow.setColorAt(0, QColor(255, 204, 0, 90));
    glow.setColorAt(1, QColor(255, 204, 0, 0));
    p.fillRect(image.rect(), glow);
    p.setPen(QPen(QColor(255, 204, 0, 160), 2));
    // Six gold lines fan from the bottom edge toward the upper right.
    for (int i = 0; i < 6; ++i)
        p.drawLine(300 + 40 * i, 250, 520, 20 + 8 * i);
    // The font is asked for by name; if it is missing, Qt picks a substitute and the text metrics
    // may change.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 204, 0));
    p.drawText(QRect(24, 20, 520, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("HOLLENT"));
    font.setPixelSize(18);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(255, 255, 240));
    p.drawText(QRect(28, 96, 520, 24), Qt::AlignLeft, QStringLiteral("Installation CD-ROM"));
    return image;
}

QImage DrawBackground() {
    QImage image(64, 40, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(90, 0, 0));
    p.setPen(QColor(110, 10, 10));
    // Lines at 45 degrees, 8 pixels apart. Starting 40 pixels left of the edge lets lines that
    // begin off the tile still cross its left part.
    for (int x = -40; x < 64; x += 8)
        p.drawLine(x, 40, x + 40, 0);
    return image;
}

QImage DrawFlag(const QColor& a, const QColor& b, const QColor& c) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Three 7-pixel bands fill y 6 to 26, with a 1-pixel dark border around them.
    p.fillRect(QRect(2, 6, 28, 7), a);
    p.fillRect(QRect(2, 13, 28, 7), b);
    p.fillRect(QRect(2, 20, 28, 7), c);
    p.setPen(QColor(40, 40, 40));
    p.drawRect(QRect(2, 6, 27, 20));
    return image;
}

QImage DrawCrossFlag(const QColor& field, const QColor& cross) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(2, 6, 28, 21), field);
    // A 5-pixel vertical and a 5-pixel horizontal band cross near the middle of the field.
    p.fillRect(QRect(13, 6, 5, 21), cross);
    p.fillRect(QRect(2, 14, 28, 5), cross);
    p.setPen(QColor(40, 40, 40));
    p.drawRect(QRect(2, 6, 27, 20));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is made, so that no display is needed. The application
    // object is still needed to draw text with fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exits with 2 on a usage error, 1 when any file failed to write, and 0 otherwise.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_artwork <icon folder> <demo CD folder>\n");
        return 2;
    }
    const QDir icons(QString::fromLocal8Bit(argv[1]));
    const QDir cd(QString::fromLocal8Bit(argv[2]));

    const QColor red(170, 30, 30), blue(30, 70, 160), green(30, 120, 60), grey(90, 90, 100),
        gold(170, 120, 0), violet(100, 40, 130);
    const Drawing drawings[] = {
        {"EXIT", red,
         [](QPainter& p) {
             p.drawLine(10, 10, 22, 22);
             p.drawLine(22, 10, 10, 22);
         }},
        {"MOVEUP", blue, [](QPainter& p) { Arrow(p, 0); }},
        {"MOVEDOWN", blue, [](QPainter& p) { Arrow(p, 180); }},
        {"MOVELEFT", blue, [](QPainter& p) { Arrow(p, 270); }},
        {"MOVERIGHT", blue, [](QPainter& p) { Arrow(p, 90); }},
        {"WWW", green,
         [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(16, 16), 10, 10);
             p.drawEllipse(QPointF(16, 16), 4, 10);
             p.drawLine(6, 16, 26, 16);
         }},
        {"README", grey,
         [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(9, 6, 14, 20));
             for (int y = 11; y <= 21; y += 5)
                 p.drawLine(12, y, 20, y);
         }},
        {"INSTALL", gold,
         [](QPainter& p) {
             Arrow(p, 180);
             p.drawLine(7, 27, 25, 27);
         }},
        {"HELP", violet,
         [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             // Arc angles are in sixteenths of a degree; the negative span runs clockwise from the
             // left side.
             p.drawArc(QRectF(10, 6, 12, 11), 180 * 16, -270 * 16);
             p.drawLine(QPointF(16, 17), QPointF(16, 20));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(16, 25), 1.2, 1.2);
         }},
        {"MANAGEMENT", grey,
         [](QPainter& p) {
             for (int i = 0; i < 3; ++i) {
                 const int x = 9 + 7 * i;
                 p.drawLine(x, 7, x, 25);
                 // Three vertical sliders with their knobs at different heights.
                 p.drawRect(QRectF(x - 2.5, 9 + 5 * i, 5, 4));
             }
         }},
        {"EXPLORE", green,
         [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(14, 14), 6.5, 6.5);
             // A wider pen than the tile default, for the lens handle.
             p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(19, 19, 25, 25);
         }},
        {"CATALOG", gold,
         [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(7, 8, 8, 16));
             p.drawRect(QRectF(17, 8, 8, 16));
         }},
    };

    bool ok = true;
    // The normal tile is written with the DOWN suffix and the hot tile with UP.
    for (const Drawing& d : drawings) {
        const QString word = QLatin1String(d.word);
        // Combining with &= keeps writing the remaining files after a failure, while still
        // remembering the failure for the exit code.
        ok &= WriteIcon(icons.filePath("IDI_" + word + "DOWN.ico"),
                        DrawIcon(d.base, false, d.symbol));
        ok &= WriteIcon(icons.filePath("IDI_" + word + "UP.ico"), DrawIcon(d.base, true, d.symbol));
    }
    const Symbol disc = [](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 16), 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 3, 3);
    };
    // Both use the disc symbol on a hot tile, in two shades of red.
    ok &= WriteIcon(icons.filePath("IDR_NAVIGATOR_ICON.ico"), DrawIcon(red, true, disc));
    ok &= WriteIcon(icons.filePath("IDI_VELMO.ico"), DrawIcon(QColor(120, 0, 0), true, disc));

    ok &= WriteBitmap8(cd.filePath("hollent.bmp"), DrawLogo());
    ok &= WriteBitmap24(cd.filePath("back.bmp"), DrawBackground());
    ok &= WriteIcon(cd.filePath("english.ico"), DrawCrossFlag(Qt::white, QColor(200, 20, 30)));
    ok &= WriteIcon(cd.filePath("deutsch.ico"),
                    DrawFlag(Qt::black, QColor(220, 0, 0), QColor(255, 204, 0)));
    ok &= WriteIcon(cd.filePath("francais.ico"),
                    DrawFlag(QColor(0, 50, 150), Qt::white, QColor(230, 30, 40)));
    const Symbol book = [](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 7, 16, 18));
        p.drawLine(16, 7, 16, 25);
    };
    ok &= WriteIcon(cd.filePath("manual.ico"), DrawIcon(blue, false, book));
    ok &= WriteIcon(cd.filePath("manualhot.ico"), DrawIcon(blue, true, book));
    return ok ? 0 : 1;
}
