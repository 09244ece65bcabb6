/*
 * Tests how the navigator dialog reads its language file and each language's option file. The
 * language file is velmo.lng next to the program file unless the command line names another. Areas
 * covered are first-line tags, six-line groups, limits, line ends, Ctrl-Z, byte-order marks and
 * encodings, icon choice, Windows-style names and button placement. LanguageGroup and ButtonGroup
 * build the groups, and ReadingTest::Open builds a dialog for the test's own folder and runs
 * OnInitDialog without showing it. Tests that resolve icon files make the test folder current and
 * restore it before asserting.
 */
#include "bmp_builder.h"
#include "nav_cd.h"
#include "nav_dc.h"
#include "nav_icons.h"
#include "navigator_dlg.h"
#include "process_start.h"
#include "qt_printers.h"
#include "record_file.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Six lines in the reader's order: tab, title, heading, icon file (empty by default), reserved
// line and option file.
QStringList LanguageGroup(const QString& tab, const QString& optionFile,
                          const QString& iconFile = QString()) {
    return {tab, tab + " title", tab + " heading", iconFile, "reserved " + tab, optionFile};
}

// Six lines in the reader's order: normal icon, hot icon, label, program, arguments and
// description. The default icons EXITDOWN and EXITUP are key words, so no icon file is needed.
QStringList ButtonGroup(const QString& label, const QString& normal = "EXITDOWN",
                        const QString& hot = "EXITUP") {
    return {normal, hot, label, "prog-" + label, "%s " + label, "about " + label};
}

class ReadingTest : public ::testing::Test {
  protected:
    std::unique_ptr<CNavigatorDlg> Open(const QString& commandLine = QString()) {
        auto dlg = std::make_unique<CNavigatorDlg>(cd.ProgramFile(), commandLine);
        dlg->OnInitDialog();
        return dlg;
    }

    NavCd cd;
};

struct FirstLineCase {
    const char* name;
    const char* line;
    bool accepted;
};

class LanguageFirstLine : public ReadingTest,
                          public ::testing::WithParamInterface<FirstLineCase> {};

TEST_P(LanguageFirstLine, DecidesWhetherLanguagesAreRead) {
    // The option file's first line is the case's line with lng replaced by opt in any case, so
    // both files face the same check. For example, <?LNG version=1.0 ?> becomes <?opt version=1.0
    // ?>.
    cd.WriteLines("velmo.lng", QStringList{GetParam().line} + LanguageGroup("One", "one.opt"));
    cd.WriteLines("one.opt",
                  QStringList{QString(GetParam().line).replace("lng", "opt", Qt::CaseInsensitive)} +
                      ButtonGroup("A"));
    const auto dlg = Open();
    EXPECT_EQ(dlg->m_nLanguages, GetParam().accepted ? 1 : 0);
    // A current language exists exactly when a language was read.
    EXPECT_EQ(dlg->m_pCurLanguage != nullptr, GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(dlg->m_pCurLanguage->m_nButtons, 1);
    }
}

// A line is accepted when it starts with <?lng in any mix of capitals, whatever follows. A leading
// blank, a shorter tag or the other kind of tag is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageFirstLine,
    ::testing::Values(FirstLineCase{"Exact", "<?lng", true},
                      FirstLineCase{"CapitalsWithMoreText", "<?LNG version=1.0 ?>", true},
                      FirstLineCase{"MixedCaseGluedText", "<?LnGxyz", true},
                      FirstLineCase{"LeadingBlank", " <?lng", false},
                      FirstLineCase{"NoQuestionMark", "<lng", false},
                      FirstLineCase{"Shorter", "<?ln", false}, FirstLineCase{"Empty", "", false},
                      FirstLineCase{"OtherKind", "<?opt", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ReadingTest, OptionFileNeedsItsOwnFirstLine) {
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "a.opt") +
                                   LanguageGroup("B", "b.opt") + LanguageGroup("C", "c.opt"));
    cd.WriteLines("a.opt", QStringList{"<?OPT and more"} + ButtonGroup("x"));
    cd.WriteLines("b.opt", QStringList{" <?opt"} + ButtonGroup("x"));
    // An option file that starts with the language tag is refused, just like one with a leading
    // blank.
    cd.WriteLines("c.opt", QStringList{"<?lng"} + ButtonGroup("x"));
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 3);
    EXPECT_EQ(dlg->m_pLanguages[0].m_nButtons, 1);
    EXPECT_EQ(dlg->m_pLanguages[1].m_nButtons, 0);
    // A refused option file leaves no button array at all, unlike an accepted file without groups,
    // which gets an empty array.
    EXPECT_EQ(dlg->m_pLanguages[1].m_pButtons, nullptr);
    EXPECT_EQ(dlg->m_pLanguages[2].m_nButtons, 0);
}

TEST_F(ReadingTest, ShortLastGroupCountsWithEmptyLines) {
    // The second language stops after its heading, and one.opt's second button stops after its
    // label. Both still count, with the missing lines read as empty.
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("One", "one.opt") +
                                   QStringList{"Two", "Two title", "Two heading"});
    cd.WriteLines("one.opt", QStringList{"<?opt"} + ButtonGroup("A") +
                                 QStringList{"EXITDOWN", "EXITUP", "Short"});
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 2);
    const CNavLanguage& two = dlg->m_pLanguages[1];
    EXPECT_EQ(two.m_strTab, "Two");
    EXPECT_EQ(two.m_strHeading, "Two heading");
    EXPECT_EQ(two.m_strIconFile, "");
    EXPECT_EQ(two.m_strReserved, "");
    EXPECT_EQ(two.m_strOptionFile, "");
    EXPECT_EQ(two.m_nButtons, 0);

    const CNavLanguage& one = dlg->m_pLanguages[0];
    ASSERT_EQ(one.m_nButtons, 2);
    EXPECT_EQ(one.m_pButtons[1].m_strLabel, "Short");
    EXPECT_EQ(one.m_pButtons[1].m_strProgram, "");
    EXPECT_EQ(one.m_pButtons[1].m_strDescription, "");
    // The first language is current, so its title line becomes the window title.
    EXPECT_EQ(dlg->m_pCurLanguage, &dlg->m_pLanguages[0]);
    EXPECT_EQ(dlg->windowTitle(), "One title");
}

TEST_F(ReadingTest, FieldsKeepBlanksAndLoseOnlyTheLineEnd) {
    // CR LF ends are removed, but blanks at either end of a field stay. The empty line after the
    // heading gives an empty icon name.
    cd.Write("velmo.lng", "<?lng\r\n  Tab  \r\nTitle\r\n Heading \r\n\r\nres\r\none.opt\r\n");
    cd.Write("one.opt", "<?opt\nEXITDOWN\nEXITUP\n Label \nprog\n-a \"%s\"\ndesc with trail  \n");
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    const CNavLanguage& lang = dlg->m_pLanguages[0];
    EXPECT_EQ(lang.m_strTab, "  Tab  ");
    EXPECT_EQ(lang.m_strHeading, " Heading ");
    EXPECT_EQ(lang.m_strIconFile, "");
    EXPECT_EQ(lang.m_strReserved, "res");
    ASSERT_EQ(lang.m_nButtons, 1);
    const CNavButton& button = lang.m_pButtons[0];
    EXPECT_EQ(button.m_strLabel, " Label ");
    EXPECT_EQ(button.m_strProgram, "prog");
    EXPECT_EQ(button.m_strArgs, "-a \"%s\"");
    EXPECT_EQ(button.m_strDescription, "desc with trail  ");
}

// Each line is decoded on its own. The first is valid UTF-8. The second holds 0xDF before a letter
// and then 0x80, which is invalid as UTF-8, so it is read as Windows-1252, where those bytes are ß
// and €.
TEST_F(ReadingTest, TextIsUtf8WhereValidElseWindows1252) {
    cd.Write("velmo.lng", QByteArray("<?lng\nFran\xc3\xa7"
                                     "ais\nSchlie\xdf"
                                     "en \x80\n") +
                              "Caf\xe9\nico\nr\none.opt\n");
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_strTab, QString::fromUtf8("Français"));
    EXPECT_EQ(dlg->m_pLanguages[0].m_strTitle, QString::fromUtf8("Schließen €"));
    // A line that ends in what could begin a UTF-8 sequence is not UTF-8 either.
    EXPECT_EQ(dlg->m_pLanguages[0].m_strHeading, QString::fromUtf8("Café"));
}

struct IconCase {
    const char* name;
    const char* line;
    int keyIcon;     // position in the key-word table, or -1
    bool fileExists; // an icon file of that name lies in the current directory
};

class ButtonIcon : public ReadingTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(ButtonIcon, KeyWordOrIconFile) {
    // Icon files are looked up from the current directory, so the test folder is made current. It
    // is restored before any ASSERT could end the test early.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cd.Dir());
    if (GetParam().fileExists) cd.Write(GetParam().line, BuildSolidIcon(qRgb(1, 2, 3)));
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "a.opt"));
    cd.WriteLines("a.opt", QStringList{"<?opt"} + ButtonGroup("b", GetParam().line, "HELPUP"));
    const auto dlg = Open();
    QDir::setCurrent(previous);

    ASSERT_EQ(dlg->m_nLanguages, 1);
    ASSERT_EQ(dlg->m_pLanguages[0].m_nButtons, 1);
    const CNavButton& button = dlg->m_pLanguages[0].m_pButtons[0];
    // The hot icon is always HELPUP, key word 17. Equal cache keys show that the button shares the
    // built-in icon's data.
    EXPECT_EQ(button.m_hIconHot.cacheKey(), dlg->m_hKeyIcon[17].cacheKey());
    if (GetParam().keyIcon >= 0) {
        EXPECT_FALSE(dlg->m_hKeyIcon[GetParam().keyIcon].isNull());
        EXPECT_EQ(button.m_hIconNormal.cacheKey(), dlg->m_hKeyIcon[GetParam().keyIcon].cacheKey());
    } else {
        // Without a key word the icon can come only from a file. It is therefore null when no such
        // file exists, and it never equals a built-in icon.
        EXPECT_EQ(button.m_hIconNormal.isNull(), !GetParam().fileExists);
        for (const QIcon& key : dlg->m_hKeyIcon)
            EXPECT_NE(button.m_hIconNormal.cacheKey(), key.cacheKey());
    }
}

// Key words match only exactly, so lower case or a trailing blank turns the line into a file name.
// EXITDOWN is entry 0 and CATALOGUP is entry 23.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonIcon,
    ::testing::Values(IconCase{"ExitUpIsBuiltIn", "EXITUP", 1, false},
                      IconCase{"FirstKeyWord", "EXITDOWN", 0, false},
                      IconCase{"LastKeyWord", "CATALOGUP", 23, false},
                      IconCase{"LowerCaseIsAFileName", "exitup", -1, false},
                      IconCase{"TrailingBlankIsAFileName", "EXITUP ", -1, false},
                      IconCase{"LowerCaseFileIsRead", "exitup", -1, true},
                      IconCase{"MissingFileLeavesNoIcon", "nothing.ico", -1, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ReadingTest, EveryKeyWordHasItsBuiltInIcon) {
    // No files are written, so the built-in icons and the window icon need nothing from disk.
    const auto dlg = Open();
    for (int i = 0; i < CNavigatorDlg::kKeyIcons; ++i)
        EXPECT_FALSE(dlg->m_hKeyIcon[i].isNull()) << CNavigatorDlg::kKeyWords[i];
    EXPECT_FALSE(dlg->m_hIcon.isNull());
}

TEST_F(ReadingTest, LanguageIconIsTheFirstIconOfItsFileAsWritten) {
    cd.Write("lang.ico", BuildSolidIcon(qRgb(200, 0, 0)));
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "", cd.Path("lang.ico")) +
                                   LanguageGroup("B", "", "lang.ico"));
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 2);
    EXPECT_FALSE(dlg->m_pLanguages[0].m_hIcon.isNull());
    // Not joined to the program's folder: the current directory is elsewhere.
    EXPECT_TRUE(dlg->m_pLanguages[1].m_hIcon.isNull());
}

TEST_F(ReadingTest, OnlyTwentyLanguagesAndTwentyButtons) {
    // 25 languages all share many.opt, which holds 25 buttons. Only the first 20 of each are kept,
    // so L19 and B19 are the last ones read.
    QStringList lng{"<?lng"};
    for (int i = 0; i < 25; ++i)
        lng += LanguageGroup(QString("L%1").arg(i), "many.opt");
    cd.WriteLines("velmo.lng", lng);
    QStringList opt{"<?opt"};
    for (int i = 0; i < 25; ++i)
        opt += ButtonGroup(QString("B%1").arg(i));
    cd.WriteLines("many.opt", opt);
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 20);
    EXPECT_EQ(dlg->m_pLanguages[19].m_strTab, "L19");
    EXPECT_EQ(dlg->m_pLanguages[19].m_nButtons, 20);
    EXPECT_EQ(dlg->m_pLanguages[0].m_pButtons[19].m_strLabel, "B19");
}

TEST_F(ReadingTest, SameOptionFileGivesEachLanguageItsOwnButtons) {
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "same.opt") +
                                   LanguageGroup("B", "same.opt"));
    cd.WriteLines("same.opt", QStringList{"<?opt"} + ButtonGroup("x") + ButtonGroup("y"));
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 2);
    const CNavLanguage& a = dlg->m_pLanguages[0];
    const CNavLanguage& b = dlg->m_pLanguages[1];
    ASSERT_EQ(a.m_nButtons, 2);
    ASSERT_EQ(b.m_nButtons, 2);
    EXPECT_NE(a.m_pButtons.get(), b.m_pButtons.get());
    EXPECT_EQ(b.m_pButtons[1].m_strLabel, "y");
    // m_pButtons is a unique_ptr, so its elements can be changed through the const reference. b's
    // label staying "y" shows that each language read its own copy.
    a.m_pButtons[1].m_strLabel = "changed";
    EXPECT_EQ(b.m_pButtons[1].m_strLabel, "y");
}

TEST_F(ReadingTest, MissingFilesLeaveTheirElementsOut) {
    {
        // With no velmo.lng there are no languages and no current language, and the window keeps
        // its fixed title.
        const auto dlg = Open();
        EXPECT_EQ(dlg->m_nLanguages, 0);
        EXPECT_EQ(dlg->m_pCurLanguage, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Hollent CD-ROM Navigator");
    }
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "missing.opt"));
    // A missing option file leaves the language with no button array.
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_nButtons, 0);
    EXPECT_EQ(dlg->m_pLanguages[0].m_pButtons, nullptr);
}

TEST_F(ReadingTest, HeaderOnlyLanguageFileMakesNoLanguageCurrent) {
    cd.WriteLines("velmo.lng", {"<?lng"});
    const auto dlg = Open();
    EXPECT_EQ(dlg->m_nLanguages, 0);
    EXPECT_EQ(dlg->m_pCurLanguage, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Hollent CD-ROM Navigator");
}

TEST_F(ReadingTest, OptionFileWithoutGroupsHasNoButtons) {
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "empty.opt"));
    cd.WriteLines("empty.opt", {"<?opt"});
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_nButtons, 0);
    // An accepted option file without groups still gets a button array, holding zero buttons.
    EXPECT_NE(dlg->m_pLanguages[0].m_pButtons, nullptr);
}

TEST_F(ReadingTest, CommandLineNamesTheLanguageFileUntrimmed) {
    // The command line is used as the file name, blanks included. So " other.lng " is found and
    // "other.lng" is not, while with no command line velmo.lng is read.
    cd.WriteLines(" other.lng ", QStringList{"<?lng"} + LanguageGroup("Other", ""));
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("Default", ""));
    EXPECT_EQ(Open(" other.lng ")->m_pLanguages[0].m_strTab, "Other");
    EXPECT_EQ(Open()->m_pLanguages[0].m_strTab, "Default");
    EXPECT_EQ(Open("other.lng")->m_nLanguages, 0);
}

TEST_F(ReadingTest, PathOfMoreThan999CharactersCannotBeOpened) {
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", ""));
    // Repeated slashes name the same file with a path of any length.
    const auto nameForPathOf = [this](qsizetype length) {
        // Dir() ends in a slash and velmo.lng has nine characters, so the path is exactly length
        // characters long. For example, with a 7-character folder, a length of 999 takes 983
        // slashes.
        return QString(length - cd.Dir().size() - 9, u'/') + "velmo.lng";
    };
    EXPECT_EQ(Open(nameForPathOf(999))->m_nLanguages, 1);
    EXPECT_EQ(Open(nameForPathOf(1000))->m_nLanguages, 0);
}

// The colour that an icon shows in the middle when the window draws it.
QRgb DrawnColour(const QIcon& icon) {
    // A white 32×32 canvas, whose centre pixel tells which of the icon's images was drawn.
    QImage canvas(32, 32, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        CNavDC dc(painter);
        dc.DrawIcon(0, 0, icon, 32, 32);
    }
    return canvas.pixel(16, 16);
}

struct IconSizeCase {
    const char* name;
    QVector<IconImage> images;
    QRgb shown;
};

constexpr QRgb kSmall = qRgb(200, 0, 0);
constexpr QRgb kRight = qRgb(0, 150, 0);
constexpr QRgb kFewColours = qRgb(0, 0, 150);

class IconSize : public ReadingTest, public ::testing::WithParamInterface<IconSizeCase> {};

TEST_P(IconSize, ShowsTheImageOfTheSystemSize) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cd.Dir());
    // The same file serves as the language icon and as both button icons, and it is also read
    // directly with ExtractIcon. All four must show the same image.
    cd.Write("sizes.ico", BuildIconFile(GetParam().images));
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "a.opt", "sizes.ico"));
    cd.WriteLines("a.opt", QStringList{"<?opt"} + ButtonGroup("b", "sizes.ico", "sizes.ico"));
    const QIcon direct = ExtractIcon("sizes.ico");
    const auto dlg = Open();
    QDir::setCurrent(previous);

    EXPECT_EQ(DrawnColour(direct), GetParam().shown);
    ASSERT_EQ(dlg->m_nLanguages, 1);
    EXPECT_EQ(DrawnColour(dlg->m_pLanguages[0].m_hIcon), GetParam().shown);
    ASSERT_EQ(dlg->m_pLanguages[0].m_nButtons, 1);
    EXPECT_EQ(DrawnColour(dlg->m_pLanguages[0].m_pButtons[0].m_hIconNormal), GetParam().shown);
    EXPECT_EQ(DrawnColour(dlg->m_pLanguages[0].m_pButtons[0].m_hIconHot), GetParam().shown);
}

// The 32-pixel entry is chosen wherever it stands, and of two 32-pixel entries the one given 24
// rather than 8. When no entry is 32, the nearest size wins: 40 is 8 away, against 16 for both 16
// and 64.
INSTANTIATE_TEST_SUITE_P(
    Table, IconSize,
    ::testing::Values(
        IconSizeCase{"SmallFirst", {{16, 24, kSmall}, {32, 24, kRight}}, kRight},
        IconSizeCase{"SmallLast", {{32, 24, kRight}, {16, 24, kSmall}}, kRight},
        IconSizeCase{
            "BetweenSmallAndLarge", {{16, 24, kSmall}, {32, 24, kRight}, {48, 24, kSmall}}, kRight},
        IconSizeCase{"MoreColoursOfTheSameSize", {{32, 8, kFewColours}, {32, 24, kRight}}, kRight},
        IconSizeCase{
            "NearestWhenNoneFits", {{16, 24, kSmall}, {40, 24, kRight}, {64, 8, kSmall}}, kRight},
        IconSizeCase{"OnlyImage", {{16, 8, kSmall}}, kSmall}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct CtrlZCase {
    const char* name;
    QByteArray tail; // after the last line's text
};

class CtrlZ : public ReadingTest, public ::testing::WithParamInterface<CtrlZCase> {};

// Lines joined by CR LF, the last one followed by the case's tail.
QByteArray WindowsText(const QStringList& lines, const QByteArray& tail) {
    return lines.join("\r\n").toUtf8() + tail;
}

TEST_P(CtrlZ, EndsTheLanguageAndTheOptionFile) {
    // A Ctrl-Z byte, 0x1A, ends the text. The last fields, one.opt and "about A", must come
    // through without it, even when it is glued to them.
    cd.Write("velmo.lng",
             WindowsText(QStringList{"<?lng"} + LanguageGroup("One", "one.opt"), GetParam().tail));
    cd.Write("one.opt", WindowsText(QStringList{"<?opt"} + ButtonGroup("A"), GetParam().tail));
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_strOptionFile, "one.opt");
    ASSERT_EQ(dlg->m_pLanguages[0].m_nButtons, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_pButtons[0].m_strDescription, "about A");
}

// Twice puts a bare LF before the marks. GroupAfterItIsNotRead shows that a whole group after the
// mark is ignored, leaving one language.
INSTANTIATE_TEST_SUITE_P(
    Table, CtrlZ,
    ::testing::Values(
        CtrlZCase{"AloneOnTheLastLine", "\r\n\x1A"}, CtrlZCase{"GluedToTheLastLine", "\x1A"},
        CtrlZCase{"FollowedByALineEnd", "\r\n\x1A\r\n"}, CtrlZCase{"Twice", "\n\x1A\x1A"},
        CtrlZCase{"GroupAfterItIsNotRead", "\r\n\x1A\r\nTwo\r\nt\r\nh\r\ni\r\nr\r\none.opt\r\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct BomCase {
    const char* name;
    QByteArray language; // the language file's bytes
    QByteArray options;  // one.opt's bytes
    const char* tab;     // the language's tab text, as UTF-8
    const char* label;   // its button's label, as UTF-8
};

class ByteOrderMark : public ReadingTest, public ::testing::WithParamInterface<BomCase> {
  protected:
    // UTF-8 that keeps a leading mark, which QString::fromUtf8 would drop.
    static QString Utf8(const char* text) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8.decode(QByteArray(text));
    }
};

// Windows editors save UTF-8 with a byte-order mark; it is no part of the first line.
TEST_P(ByteOrderMark, FileIsReadAsUtf8) {
    // A leading mark is skipped, so the first line still counts as the tag and the first button's
    // normal icon still reads EXITDOWN.
    cd.Write("velmo.lng", GetParam().language);
    cd.Write("one.opt", GetParam().options);
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    const CNavLanguage& lang = dlg->m_pLanguages[0];
    EXPECT_EQ(lang.m_strTab, Utf8(GetParam().tab));
    EXPECT_EQ(lang.m_strOptionFile, "one.opt");
    ASSERT_EQ(lang.m_nButtons, 1);
    EXPECT_EQ(lang.m_pButtons[0].m_strIconNormal, "EXITDOWN");
    EXPECT_EQ(lang.m_pButtons[0].m_strLabel, Utf8(GetParam().label));
}

const QByteArray kBom = "\xEF\xBB\xBF";

// LanguageFileOnly and OptionFileOnly show that each file's mark is judged on its own.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteOrderMark,
    ::testing::Values(
        BomCase{"BothFilesCrLf",
                kBom + WindowsText(QStringList{"<?lng"} + LanguageGroup("Fran\u00e7ais", "one.opt"),
                                   "\r\n"),
                kBom + WindowsText(QStringList{"<?opt"} + ButtonGroup("\u00dcber"), "\r\n"),
                "Fran\u00e7ais", "\u00dcber"},
        BomCase{"LanguageFileOnly", kBom + "<?lng\nOne\nt\nh\ni\nr\none.opt\n",
                "<?opt\nEXITDOWN\nu\nA\np\na\nd\n", "One", "A"},
        BomCase{"OptionFileOnly", "<?lng\nOne\nt\nh\ni\nr\none.opt\n",
                kBom + "<?opt\nEXITDOWN\nu\nA\np\na\nd\n", "One", "A"},
        // Declared UTF-8, a byte that is not is shown as the replacement character, not taken
        // for another code page.
        BomCase{"InvalidByteInAUtf8File", kBom + "<?lng\nGro\xdf\nt\nh\ni\nr\none.opt\n",
                kBom + "<?opt\nEXITDOWN\nu\n\xe2\x82\xac\np\na\nd\n", "Gro\ufffd", "\u20ac"},
        // Only the file's first bytes are a mark; one further on is text, as without a mark.
        BomCase{"MarkInsideTheFileIsText", "<?lng\n\xEF\xBB\xBFOne\nt\nh\ni\nr\none.opt\n",
                "<?opt\nEXITDOWN\nu\nA\np\na\nd\n", "\ufeffOne", "A"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct NameCase {
    const char* name;
    const char* written;
    QStringList files; // relative paths, created in this order
    int found;         // index of the file that the name must find, -1 for none
};

// Names that an author wrote on Windows, for option files (next to the program), icon files
// and programs (from the current directory).
class WindowsName : public ::testing::TestWithParam<NameCase> {
  protected:
    // Creates the folders of a relative file path inside cd. A name with no slash needs none.
    static void MakeFolders(const NavCd& cd, const QString& file) {
        const qsizetype slash = file.lastIndexOf(u'/');
        if (slash > 0) {
            ASSERT_TRUE(QDir().mkpath(cd.Path(file.left(slash))));
        }
    }
};

TEST_P(WindowsName, AsWrittenThenBackslashesThenAnyCase) {
    const NameCase& c = GetParam();
    const QColor colours[] = {qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0)};

    // Three folders get the same files: option files next to the program file, and icons and
    // programs, which are looked up from the current directory, switched to each folder in turn.
    NavCd options;
    options.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", c.written));
    NavCd icons;
    NavCd programs;
    QStringList programPaths;
    for (qsizetype i = 0; i < c.files.size(); ++i) {
        const QString& file = c.files[i];
        MakeFolders(options, file);
        MakeFolders(icons, file);
        MakeFolders(programs, file);
        // File i gets the label "file i", the i-th colour and a recorder copy, so each lookup
        // shows which file it found.
        options.WriteLines(file, QStringList{"<?opt"} + ButtonGroup(QString("file%1").arg(i)));
        icons.Write(file, BuildSolidIcon(colours[i].rgb()));
        programPaths += CopyRecorder(programs.Dir(), file);
    }

    CNavigatorDlg dlg(options.ProgramFile(), QString());
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.m_nLanguages, 1);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(icons.Dir());
    const QIcon icon = ExtractIcon(c.written);
    QDir::setCurrent(programs.Dir());
    const QString program = FindProgram(c.written);
    QDir::setCurrent(previous);

    if (c.found < 0) {
        EXPECT_EQ(dlg.m_pLanguages[0].m_nButtons, 0);
        EXPECT_TRUE(icon.isNull());
        EXPECT_EQ(program, "");
        return;
    }
    EXPECT_EQ(dlg.m_pLanguages[0].m_nButtons, 1);
    // The guard reads the label only when the button exists, because a failed EXPECT does not stop
    // the test.
    if (dlg.m_pLanguages[0].m_nButtons == 1) {
        EXPECT_EQ(dlg.m_pLanguages[0].m_pButtons[0].m_strLabel, QString("file%1").arg(c.found));
    }
    EXPECT_EQ(DrawnColour(icon), colours[c.found].rgb());
    EXPECT_EQ(program, programPaths[c.found]);
}

// A name is tried as written, then with backslashes as slashes, then in any case. Each part must
// match whole, so "re" does not find "rec". Files are created in order, so found = 1 names the
// later of two.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsName,
    ::testing::Values(
        NameCase{"Backslash", "tools\\rec", {"tools/rec"}, 0},
        NameCase{"OtherCase", "English.OPT", {"english.opt"}, 0},
        NameCase{"BackslashAndCase", "Tools\\Sub\\REC", {"tools/sub/rec"}, 0},
        NameCase{"CaseOfTheFolderOnly", "TOOLS/rec", {"tools/rec"}, 0},
        NameCase{"AsWrittenWinsOverCase", "English.OPT", {"english.opt", "English.OPT"}, 1},
        NameCase{"AsWrittenWinsOverBackslash", "tools\\rec", {"tools/rec", "tools\\rec"}, 1},
        NameCase{"BackslashWinsOverCase", "Tools\\rec", {"tools/rec", "Tools/rec"}, 1},
        NameCase{"LeadingDotFolder", ".\\Tools\\rec", {"tools/rec"}, 0},
        NameCase{"NoSuchFile", "tools\\other", {"tools/rec"}, -1},
        NameCase{"PartLonger", "tools\\re", {"tools/rec"}, -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct PlacementCase {
    const char* name;
    int buttons;
    int clientWidth;
    std::vector<int> lefts;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, SpreadsIconsBetweenElevenPixelMargins) {
    CNavigatorDlg dlg("/cd/setup", "");
    dlg.InitMetrics();
    CNavLanguage language;
    language.m_nButtons = GetParam().buttons;
    // The array has room for kMaxButtons, though only the first `buttons` entries are placed.
    language.m_pButtons = std::make_unique<CNavButton[]>(CNavigatorDlg::kMaxButtons);
    dlg.PlaceButtons(language, RECT{0, 0, GetParam().clientWidth, 336});
    for (int i = 0; i < GetParam().buttons; ++i) {
        EXPECT_EQ(language.m_pButtons[i].m_rc.left, GetParam().lefts[i]) << i;
        // Each icon spans 32 columns, so its right edge is left + 31.
        EXPECT_EQ(language.m_pButtons[i].m_rc.right, GetParam().lefts[i] + 31) << i;
    }
}

// Left edges step by (width − 22 − 32) / (n − 1), truncated. Six buttons in 572 step 518 / 5 =
// 103, giving 11, 114 and so on. Two in 560 put the second at 517, so its 32 columns end 11 pixels
// from the edge. Three in 100 step 46 / 2 = 23. A single button sits at 11 with no division.
INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(PlacementCase{"SixIn572", 6, 572, {11, 114, 217, 320, 423, 526}},
                      PlacementCase{"OneWithoutDivision", 1, 572, {11}},
                      PlacementCase{"TwoEndAtTheEdges", 2, 560, {11, 517}},
                      PlacementCase{"StepTruncates", 3, 100, {11, 34, 57}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
