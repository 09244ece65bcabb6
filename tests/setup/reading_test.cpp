#include "bmp_builder.h"
#include "nav_cd.h"
#include "navigator_dlg.h"
#include "qt_printers.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList LanguageGroup(const QString& tab, const QString& optionFile,
                          const QString& iconFile = QString()) {
    return {tab, tab + " title", tab + " heading", iconFile, "reserved " + tab, optionFile};
}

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
    cd.WriteLines("velmo.lng", QStringList{GetParam().line} + LanguageGroup("One", "one.opt"));
    cd.WriteLines("one.opt",
                  QStringList{QString(GetParam().line).replace("lng", "opt", Qt::CaseInsensitive)} +
                      ButtonGroup("A"));
    const auto dlg = Open();
    EXPECT_EQ(dlg->m_nLanguages, GetParam().accepted ? 1 : 0);
    EXPECT_EQ(dlg->m_pCurLanguage != nullptr, GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_EQ(dlg->m_pCurLanguage->m_nButtons, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LanguageFirstLine,
    ::testing::Values(FirstLineCase{"Exact", "<?lng", true},
                      FirstLineCase{"CapitalsWithMoreText", "<?LNG version=1.0 ?>", true},
                      FirstLineCase{"MixedCaseGluedText", "<?LnGxyz", true},
                      FirstLineCase{"LeadingBlank", " <?lng", false},
                      FirstLineCase{"NoQuestionMark", "<lng", false},
                      FirstLineCase{"Shorter", "<?ln", false}, FirstLineCase{"Empty", "", false},
                      FirstLineCase{"OtherKind", "<?opt", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingTest, OptionFileNeedsItsOwnFirstLine) {
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "a.opt") +
                                   LanguageGroup("B", "b.opt") + LanguageGroup("C", "c.opt"));
    cd.WriteLines("a.opt", QStringList{"<?OPT and more"} + ButtonGroup("x"));
    cd.WriteLines("b.opt", QStringList{" <?opt"} + ButtonGroup("x"));
    cd.WriteLines("c.opt", QStringList{"<?lng"} + ButtonGroup("x"));
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 3);
    EXPECT_EQ(dlg->m_pLanguages[0].m_nButtons, 1);
    EXPECT_EQ(dlg->m_pLanguages[1].m_nButtons, 0);
    EXPECT_EQ(dlg->m_pLanguages[1].m_pButtons, nullptr);
    EXPECT_EQ(dlg->m_pLanguages[2].m_nButtons, 0);
}

TEST_F(ReadingTest, ShortLastGroupCountsWithEmptyLines) {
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
    EXPECT_EQ(dlg->m_pCurLanguage, &dlg->m_pLanguages[0]);
    EXPECT_EQ(dlg->windowTitle(), "One title");
}

TEST_F(ReadingTest, FieldsKeepBlanksAndLoseOnlyTheLineEnd) {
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

TEST_F(ReadingTest, TextIsUtf8WhereValidElseWindows1252) {
    cd.Write("velmo.lng", QByteArray("<?lng\nFran\xc3\xa7"
                                     "ais\nSchlie\xdf"
                                     "en \x80\n") +
                              "h\nico\nr\none.opt\n");
    const auto dlg = Open();
    ASSERT_EQ(dlg->m_nLanguages, 1);
    EXPECT_EQ(dlg->m_pLanguages[0].m_strTab, QString::fromUtf8("Français"));
    EXPECT_EQ(dlg->m_pLanguages[0].m_strTitle, QString::fromUtf8("Schließen €"));
}

struct IconCase {
    const char* name;
    const char* line;
    int keyIcon;     // position in the key-word table, or -1
    bool fileExists; // an icon file of that name lies in the current directory
};

class ButtonIcon : public ReadingTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(ButtonIcon, KeyWordOrIconFile) {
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
    EXPECT_EQ(button.m_hIconHot.cacheKey(), dlg->m_hKeyIcon[17].cacheKey());
    if (GetParam().keyIcon >= 0) {
        EXPECT_FALSE(dlg->m_hKeyIcon[GetParam().keyIcon].isNull());
        EXPECT_EQ(button.m_hIconNormal.cacheKey(), dlg->m_hKeyIcon[GetParam().keyIcon].cacheKey());
    } else {
        EXPECT_EQ(button.m_hIconNormal.isNull(), !GetParam().fileExists);
        for (const QIcon& key : dlg->m_hKeyIcon)
            EXPECT_NE(button.m_hIconNormal.cacheKey(), key.cacheKey());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ButtonIcon,
    ::testing::Values(IconCase{"ExitUpIsBuiltIn", "EXITUP", 1, false},
                      IconCase{"FirstKeyWord", "EXITDOWN", 0, false},
                      IconCase{"LastKeyWord", "CATALOGUP", 23, false},
                      IconCase{"LowerCaseIsAFileName", "exitup", -1, false},
                      IconCase{"TrailingBlankIsAFileName", "EXITUP ", -1, false},
                      IconCase{"LowerCaseFileIsRead", "exitup", -1, true},
                      IconCase{"MissingFileLeavesNoIcon", "nothing.ico", -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadingTest, EveryKeyWordHasItsBuiltInIcon) {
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
    a.m_pButtons[1].m_strLabel = "changed";
    EXPECT_EQ(b.m_pButtons[1].m_strLabel, "y");
}

TEST_F(ReadingTest, MissingFilesLeaveTheirElementsOut) {
    {
        const auto dlg = Open();
        EXPECT_EQ(dlg->m_nLanguages, 0);
        EXPECT_EQ(dlg->m_pCurLanguage, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Hollent CD-ROM Navigator");
    }
    cd.WriteLines("velmo.lng", QStringList{"<?lng"} + LanguageGroup("A", "missing.opt"));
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
    EXPECT_NE(dlg->m_pLanguages[0].m_pButtons, nullptr);
}

TEST_F(ReadingTest, CommandLineNamesTheLanguageFileUntrimmed) {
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
        return QString(length - cd.Dir().size() - 9, u'/') + "velmo.lng";
    };
    EXPECT_EQ(Open(nameForPathOf(999))->m_nLanguages, 1);
    EXPECT_EQ(Open(nameForPathOf(1000))->m_nLanguages, 0);
}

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
    language.m_pButtons = std::make_unique<CNavButton[]>(CNavigatorDlg::kMaxButtons);
    dlg.PlaceButtons(language, RECT{0, 0, GetParam().clientWidth, 336});
    for (int i = 0; i < GetParam().buttons; ++i) {
        EXPECT_EQ(language.m_pButtons[i].m_rc.left, GetParam().lefts[i]) << i;
        EXPECT_EQ(language.m_pButtons[i].m_rc.right, GetParam().lefts[i] + 31) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(PlacementCase{"SixIn572", 6, 572, {11, 114, 217, 320, 423, 526}},
                      PlacementCase{"OneWithoutDivision", 1, 572, {11}},
                      PlacementCase{"TwoEndAtTheEdges", 2, 560, {11, 517}},
                      PlacementCase{"StepTruncates", 3, 100, {11, 34, 57}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
