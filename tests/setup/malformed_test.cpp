// Built with AddressSanitizer and UndefinedBehaviorSanitizer: bad files must be refused or
// drawn without reading outside a buffer.
#include "bmp_builder.h"
#include "dib.h"
#include "nav_dc.h"
#include "nav_icons.h"
#include "nav_palette.h"
#include "qt_printers.h"
#include "window_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <utility>

namespace {

// Everything a caller may do with a bitmap that was accepted.
void UseBitmap(CGlobalBlock& block) {
    // A null handle ends the call at once. Every test can therefore pass in whatever the reader
    // returned without checking it first.
    if (!block) return;
    CPalette palette;
    CreateBitmapPalette(block, palette);
    QImage canvas(64, 64, QImage::Format_RGB32);
    QPainter painter(&canvas);
    CNavDC dc(painter);
    std::uint32_t width, height;
    {
        // The lock covers only the reading of the two sizes, and it ends before PaintBitmap is
        // given the block.
        CGlobalBlock::CLock lock(block);
        width = BitmapWidth(lock.Data());
        height = BitmapHeight(lock.Data());
    }
    // Sizes are clamped to the 64-pixel canvas before the cast, so a width above INT_MAX cannot
    // turn negative.
    const int w = static_cast<int>(std::min<std::uint32_t>(width, 64));
    const int h = static_cast<int>(std::min<std::uint32_t>(height, 64));
    PaintBitmap(dc, RECT{0, 0, w, h}, block, RECT{0, 0, w, h}, &palette);
    // The second paint squeezes the whole w×h source into 17×9 with no palette, so the scaling
    // path and the palette-less path both run.
    PaintBitmap(dc, RECT{0, 0, 17, 9}, block, RECT{0, 0, w, h}, nullptr);
}

// Writes value little-endian into four bytes starting at offset, which must leave offset + 3
// inside bytes. For example, 108 at 14 gives 6C 00 00 00 in the header-size field.
QByteArray WithU32(QByteArray bytes, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A file of the given layout; with rowBytes set, only that many bytes of pixel rows.
BmpSpec Spec(std::int32_t width, std::int32_t height, std::uint16_t bits, bool core = false,
             qint64 rowBytes = -1) {
    BmpSpec layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = bits;
    layout.core = core;
    layout.rowBytes = rowBytes;
    return layout;
}

struct RefusedCase {
    const char* name;
    QByteArray file;
};

QByteArray ValidEight() {
    return BuildBmp(Spec(5, 3, 8));
}

std::vector<RefusedCase> RefusedFiles() {
    std::vector<RefusedCase> cases;
    const auto add = [&](const char* name, QByteArray file) {
        cases.push_back({name, std::move(file)});
    };
    add("Empty", QByteArray());
    add("TenBytes", QByteArray("BM") + QByteArray(8, '\0'));
    add("NotStartingWithBM", QByteArray("MB") + ValidEight().mid(2));
    add("FileHeaderOnly", ValidEight().left(14));
    // 18 bytes keep the file header and the 4-byte header-size field but no header after it.
    add("InfoHeaderSizeOnly", ValidEight().left(18));
    add("TruncatedInfoHeader", ValidEight().left(14 + 30));
    add("TruncatedCoreHeader", BuildBmp(Spec(5, 3, 8, true)).left(14 + 8));
    // The header-size field claims 108, and then 124, the sizes of later header versions, while
    // only a 40-byte header follows.
    add("HeaderOf108Bytes", WithU32(ValidEight(), 14, 108));
    add("HeaderOf124Bytes", WithU32(ValidEight(), 14, 124));
    add("HeaderOfZeroBytes", WithU32(ValidEight(), 14, 0));
    add("HeaderLongerThanFile", WithU32(ValidEight(), 14, 0xFFFFFFFF));
    add("ColourTablePastEnd", ValidEight().left(14 + 40 + 500));
    // The header claims 65535 colours while only three table entries are written.
    add("ColoursUsedPastEnd", [] {
        BmpSpec s = Spec(5, 3, 8);
        s.colorsUsed = 0xFFFF;
        s.tableEntries = 3;
        return BuildBmp(s);
    }());
    // 20000 colours is more than the 256 that an 8-bit bitmap can index.
    add("TableTooLongForItsSize", [] {
        BmpSpec s = Spec(5, 3, 8);
        s.colorsUsed = 20000;
        return BuildBmp(s);
    }());
    add("RowsPastEnd", ValidEight().left(ValidEight().size() - 1));
    // With rowBytes 64, only 64 bytes of pixels follow. The huge sizes must be checked against
    // that without the row or image size overflowing; 0x7FFFFFFF pixels of 8 bits need about 2 GiB
    // for a single row.
    add("HugeWidth", BuildBmp(Spec(0x7FFFFFFF, 1, 8, false, 64)));
    add("HugeHeight", BuildBmp(Spec(1, 0x7FFFFFFF, 24, false, 64)));
    add("HugeBoth", BuildBmp(Spec(0x7FFFFFFF, 0x7FFFFFFF, 32, false, 64)));
    add("HugeBitCount", BuildBmp(Spec(1000, 1000, 0xFFFF, false, 64)));
    // A core header holds 16-bit sizes, so 0xFFFF is the largest size it can claim.
    add("CoreHugeSizes", BuildBmp(Spec(0xFFFF, 0xFFFF, 24, true, 64)));
    add("ZeroWidth", BuildBmp(Spec(0, 3, 8)));
    add("ZeroHeight", BuildBmp(Spec(5, 0, 8)));
    add("ZeroBitCount", BuildBmp(Spec(5, 3, 0)));
    add("NegativeWidth", WithU32(ValidEight(), 18, static_cast<std::uint32_t>(-5)));
    // Offset 22 is the height. INT_MIN has no positive counterpart, so it cannot be taken as a
    // top-down bitmap of 2147483648 rows.
    add("MostNegativeHeight", WithU32(ValidEight(), 22, 0x80000000u));
    add("TopDownRowsPastEnd", [] {
        BmpSpec s = Spec(5, 3, 8);
        s.topDown = true;
        // chopped(1) leaves the last top-down row one byte short.
        return BuildBmp(s).chopped(1);
    }());
    // A height of -0x7FFFFFFF on a 1×1 24-bit file claims 2147483647 top-down rows.
    add("TopDownHugeHeight",
        WithU32(BuildBmp(Spec(1, 1, 24)), 22, static_cast<std::uint32_t>(-0x7FFFFFFF)));
    add("CoreZeroHeight", BuildBmp(Spec(5, 0, 8, true)));
    return cases;
}

class RefusedBitmap : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedBitmap, GivesANullHandle) {
    CGlobalBlock block = ReadBmpBytes(GetParam().file);
    EXPECT_FALSE(block);
    UseBitmap(block);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedBitmap, ::testing::ValuesIn(RefusedFiles()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class UndrawableBitmap : public ::testing::TestWithParam<UndrawableKind> {};

// Kept, such a bitmap would be given room in the window and drawn as nothing.
TEST_P(UndrawableBitmap, GivesANullHandleLikeAnUnreadableOne) {
    CGlobalBlock block = ReadBmpBytes(BuildBmp(GetParam().layout));
    EXPECT_FALSE(block);
    UseBitmap(block);
}

INSTANTIATE_TEST_SUITE_P(Table, UndrawableBitmap, ::testing::ValuesIn(UndrawableKinds()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(OddBitmap, TopDownBitmapsAreReadAndPaintedWithinTheirRows) {
    // Each depth is tried at an odd 7×3, at 1×1, and at 70×65, which is larger than UseBitmap's
    // 64-pixel canvas and so goes through the clamp.
    for (const std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        for (const auto& [width, height] : {std::pair{7, 3}, std::pair{1, 1}, std::pair{70, 65}}) {
            BmpSpec layout = Spec(width, height, bits);
            layout.topDown = true;
            CGlobalBlock block = ReadBmpBytes(BuildBmp(layout));
            ASSERT_TRUE(block) << bits << " " << width << "x" << height;
            UseBitmap(block);
        }
    }
}

TEST(OddBitmap, PaintingOutsideTheBitmapStaysInside) {
    CGlobalBlock block = ReadBmpBytes(BuildBmp(Spec(5, 3, 4)));
    ASSERT_TRUE(block);
    QImage canvas(40, 40, QImage::Format_RGB32);
    QPainter painter(&canvas);
    CNavDC dc(painter);
    // The source starts ten pixels before the 5×3 bitmap in both directions.
    PaintBitmap(dc, RECT{0, 0, 30, 30}, block, RECT{-10, -10, 20, 20}, nullptr);
    // The source lies wholly past the bitmap.
    PaintBitmap(dc, RECT{0, 0, 30, 30}, block, RECT{100, 100, 130, 130}, nullptr);
    // The source sits at the lowest int coordinates.
    PaintBitmap(dc, RECT{0, 0, 3, 3}, block, RECT{INT_MIN, INT_MIN, INT_MIN + 3, INT_MIN + 3},
                nullptr);
    // Both rectangles are inverted, with right and bottom below left and top.
    PaintBitmap(dc, RECT{10, 10, 0, 0}, block, RECT{5, 5, 0, 0}, nullptr);
}

TEST(OddBitmap, EveryTruncationAndHeaderMutation) {
    // The seeds are 1-, 8- and 24-bit files with info headers, plus a 4-bit file with a core
    // header.
    const QByteArray seeds[] = {BuildBmp(Spec(9, 4, 1)), BuildBmp(Spec(9, 4, 8)),
                                BuildBmp(Spec(9, 4, 24)), BuildBmp(Spec(9, 4, 4, true))};
    std::mt19937 random(12345);
    for (const QByteArray& seed : seeds) {
        // Every prefix from empty to whole is read, and only the whole file may be accepted.
        for (int length = 0; length <= seed.size(); ++length) {
            CGlobalBlock block = ReadBmpBytes(seed.left(length));
            EXPECT_EQ(static_cast<bool>(block), length == seed.size());
            UseBitmap(block);
        }
        for (int round = 0; round < 3000; ++round) {
            QByteArray file = seed;
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < changes; ++i)
                file[14 + static_cast<int>(random() % 40)] = static_cast<char>(random());
            CGlobalBlock block = ReadBmpBytes(file);
            UseBitmap(block);
        }
    }
}

class MalformedText : public ::testing::Test, public WindowFixture {
  protected:
    // Builds the dialog for the test folder's program file and runs only OnInitDialog, so the
    // files are read without the window being shown.
    std::unique_ptr<CNavigatorDlg> Open(const QString& commandLine = QString()) {
        auto dlg = std::make_unique<CNavigatorDlg>(cd.ProgramFile(), commandLine);
        dlg->OnInitDialog();
        return dlg;
    }
};

// Every language group is six lines naming b.opt, and every button group is six lines. With 21, 22
// or 40 groups, only 20 of each are kept.
TEST_F(MalformedText, TwentyOneGroupsAndMoreAreCut) {
    for (const int groups : {21, 22, 40}) {
        QStringList lng{"<?lng"};
        for (int i = 0; i < groups; ++i)
            lng += {"t", "ti", "h", "", "", "b.opt"};
        cd.WriteLines("velmo.lng", lng);
        QStringList opt{"<?opt"};
        for (int i = 0; i < groups; ++i)
            opt += {"EXITUP", "x", "l", "p", "a", "d"};
        cd.WriteLines("b.opt", opt);
        const auto dlg = Open();
        EXPECT_EQ(dlg->m_nLanguages, 20);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(dlg->m_pLanguages[i].m_nButtons, 20);
    }
}

// The long first line still starts with the language tag. In b.opt, the 50000-character line is
// the normal icon's name and HELPUP is the hot icon. The 30000 characters with no line end are the
// label, so the group is short.
TEST_F(MalformedText, LinesOfThousandsOfCharacters) {
    const QString longLine(20000, u'x');
    cd.WriteLines("velmo.lng",
                  {"<?lng" + longLine, longLine, longLine, longLine, longLine, longLine, "b.opt"});
    cd.Write("b.opt", "<?opt\n" + QByteArray(50000, 'y') + "\nHELPUP\n" + QByteArray(30000, 'z'));
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_strTab, longLine);
    ASSERT_EQ(dlg->m_pLanguages[0].m_nButtons, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_pButtons[0].m_strLabel.size(), 30000);
    EXPECT_TRUE(dlg->m_pLanguages[0].m_pButtons[0].m_hIconNormal.isNull());
    dlg->show();
    Settle(*dlg);
    Render(*dlg);
}

TEST_F(MalformedText, PathsOverNineHundredNinetyNineCharacters) {
    const QString longName = QString(3000, u'/') + "velmo.lng";
    // The 2000-character icon name and the option path of more than 3000 characters are both too
    // long to open, so the language gets no icon and no buttons.
    cd.WriteLines("velmo.lng", {"<?lng", "t", "ti", "h", QString(2000, u'i'), "", longName});
    {
        const auto dlg = Open();
        ASSERT_EQ(dlg->m_nLanguages, 1);
        EXPECT_EQ(dlg->m_pLanguages[0].m_nButtons, 0);
        EXPECT_TRUE(dlg->m_pLanguages[0].m_hIcon.isNull());
    }
    // The same long name given as the language file leaves no languages. Likewise, 1200 extra
    // slashes make an icon path that otherwise works fail.
    EXPECT_EQ(Open(longName)->m_nLanguages, 0);
    EXPECT_TRUE(ExtractIcon(QString(1200, u'/') + cd.Path("normal.ico")).isNull());
    EXPECT_FALSE(ExtractIcon(cd.Path("normal.ico")).isNull());
}

TEST_F(MalformedText, EmptyGarbageAndNonFiles) {
    cd.Write("velmo.lng", QByteArray());
    EXPECT_EQ(Open()->m_nLanguages, 0);

    // 20000 random bytes follow each valid first line; the only check is that reading them ends
    // without a sanitizer report.
    std::mt19937 random(99);
    QByteArray garbage;
    for (int i = 0; i < 20000; ++i)
        garbage.append(static_cast<char>(random()));
    cd.Write("velmo.lng", "<?lng\n" + garbage);
    cd.Write("garbage.opt", "<?opt\n" + garbage);
    Open();

    // A folder named as the option file, with the test folder itself as the icon, gives no
    // buttons. The same folder named as the language file gives no languages.
    QDir(cd.Dir()).mkdir("folder.opt");
    cd.WriteLines("velmo.lng", {"<?lng", "t", "ti", "h", cd.Dir(), "", "folder.opt"});
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_nButtons, 0);
    EXPECT_EQ(Open("folder.opt")->m_nLanguages, 0);
}

// The FIFO serves first as the language's icon file and then as the language file. Opening a FIFO
// to read waits for a writer, so the test returns only if neither read waits on it.
TEST_F(MalformedText, PipeNamedAsAFileDoesNotBlock) {
    const QString fifo = cd.Path("pipe");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    cd.WriteLines("velmo.lng", {"<?lng", "t", "ti", "h", fifo, "", "pipe"});
    QElapsedTimer timer;
    timer.start();
    const auto dlg = Open();
    EXPECT_EQ(dlg->m_nLanguages, 1);
    EXPECT_TRUE(dlg->m_pLanguages[0].m_hIcon.isNull());
    EXPECT_EQ(Open("pipe")->m_nLanguages, 0);
}

TEST_F(MalformedText, BadPicturesInTheWindow) {
    for (const RefusedCase& bad : RefusedFiles()) {
        cd.Write("hollent.bmp", bad.file);
        cd.Write("back.bmp", bad.file);
        const auto dlg = Open();
        EXPECT_FALSE(dlg->m_hLogo) << bad.name;
        EXPECT_FALSE(dlg->m_hBackground) << bad.name;
    }
    cd.Write("hollent.bmp", BuildBmp(Spec(3, 2, 8)));
    cd.Write("back.bmp", BuildBmp(Spec(1, 1, 1)));
    const auto dlg = Show();
    // The tabs, not the 2-pixel logo, set the top of the layout.
    EXPECT_EQ(dlg->size(), QSize(3, QFontMetrics(CreateNavFont(15)).height() + 3 + 86));
    Render(*dlg);
}

// With two.opt removed, the second language has no button array. Button 2 of the first language is
// made hot, and the tab click then makes the buttonless language current. The render after the
// click runs while the hot index may still name a button of the old language.
TEST_F(MalformedText, HotButtonOfTheOldLanguageAfterATabClickWithoutMove) {
    QFile::remove(cd.Path("two.opt"));
    const auto dlg = Show();
    const CNavButton& last = dlg->m_pCurLanguage->m_pButtons[2];
    Move(*dlg, QPoint(last.m_rc.left + 16, 270));
    ASSERT_EQ(dlg->m_nHotButton, 2);
    const QPoint tab = dlg->m_pLanguages[1].m_rcTab.ToQRect().center();
    Click(*dlg, tab);
    ASSERT_EQ(dlg->m_pCurLanguage, &dlg->m_pLanguages[1]);
    ASSERT_EQ(dlg->m_pCurLanguage->m_pButtons, nullptr);
    Render(*dlg);
    // A move away from the buttons must set the hot index back to -1.
    Move(*dlg, QPoint(300, 300));
    EXPECT_EQ(dlg->m_nHotButton, -1);
    Render(*dlg);
}

} // namespace
