/*
 * Checks the program-starting helpers. FormatArgs puts the CD folder in place of a %s, and
 * SplitCommandLine splits text by Windows command-line rules. FindProgram looks in the current
 * directory before PATH, and StartProgram runs a copied recorder whose recorded argument list
 * WaitForRecord returns. ProcessTest makes each test's own folder current, then restores that
 * folder and PATH afterwards.
 */
#include "nav_cd.h"
#include "process_start.h"
#include "qt_printers.h"
#include "record_file.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* name;
    const char* format;
    const char* expected;
};

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, PutsTheDirectoryForTheOneString) {
    EXPECT_EQ(FormatArgs(GetParam().format, "/cd/"), GetParam().expected);
}

// In these cases %% becomes % and only the first %s is replaced. If some other specification such
// as %d or %-20s appears, every %% pair stays as written, and still only the first plain %s is
// replaced.
INSTANTIATE_TEST_SUITE_P(
    Table, Format,
    ::testing::Values(FormatCase{"OneString", "-d %sdata", "-d /cd/data"},
                      FormatCase{"NoString", "plain", "plain"}, FormatCase{"Empty", "", ""},
                      FormatCase{"PercentPairIsOnePercent", "100%% %s", "100% /cd/"},
                      FormatCase{"PairBeforeS", "%%s %s", "%s /cd/"},
                      FormatCase{"OtherSpecificationsStayLiteral", "%d %s %x %n", "%d /cd/ %x %n"},
                      FormatCase{"SecondStringStaysLiteral", "%s and %s", "/cd/ and %s"},
                      FormatCase{"WidthMakesItLiteral", "%-20s%s", "%-20s/cd/"},
                      FormatCase{"LonePercentAtTheEnd", "%s 50%", "/cd/ 50%"},
                      FormatCase{"LiteralModeKeepsPairs", "%% %d %s", "%% %d /cd/"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct SplitCase {
    const char* name;
    const char* text;
    QStringList expected;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, AsAWindowsCommandLine) {
    EXPECT_EQ(SplitCommandLine(GetParam().text), GetParam().expected);
}

// Under Windows rules, 2n backslashes before a quote give n backslashes, and the quote opens or
// closes a group. An odd count makes the quote literal. Backslashes elsewhere stay as they are,
// and a doubled quote inside quotes gives one quote.
INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"BlanksOnly", "  \t ", {}},
                      SplitCase{"BlanksSeparate", " a  b\tc ", {"a", "b", "c"}},
                      SplitCase{"QuotesGroup", "\"a b\" c", {"a b", "c"}},
                      SplitCase{"QuotesInsideAWord", "x\"a b\"y", {"xa by"}},
                      SplitCase{"EmptyQuotes", "\"\" a", {"", "a"}},
                      SplitCase{"UnclosedQuote", "\"a b", {"a b"}},
                      SplitCase{"EscapedQuote", "a\\\"b", {"a\"b"}},
                      SplitCase{"EvenBackslashesThenQuote", "\"a\\\\\" b", {"a\\", "b"}},
                      SplitCase{"BackslashesWithoutQuote", "C:\\dir\\ x", {"C:\\dir\\", "x"}},
                      SplitCase{"DoubledQuoteInQuotes", "\"a\"\"b\"", {"a\"b"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class ProcessTest : public ::testing::Test {
  protected:
    ProcessTest() : previous(QDir::currentPath()) { QDir::setCurrent(cd.Dir()); }
    // Runs before the members are destroyed, so the earlier folder is current again before cd's
    // temporary folder is removed. PATH goes back to what path captured when the fixture was
    // built.
    ~ProcessTest() override {
        QDir::setCurrent(previous);
        qputenv("PATH", path);
    }

    NavCd cd;
    QString previous;
    QByteArray path = qgetenv("PATH");
};

// A recorder reachable only through PATH is found until one is copied into the current directory.
// After that the current directory wins, and ./navrec resolves there too.
TEST_F(ProcessTest, CurrentDirectoryBeforePath) {
    NavCd other;
    CopyRecorder(other.Dir(), "navrec");
    qputenv("PATH", (other.Dir() + ":" + QString::fromLocal8Bit(path)).toLocal8Bit());
    EXPECT_EQ(FindProgram("navrec"), other.Path("navrec"));
    CopyRecorder(cd.Dir(), "navrec");
    EXPECT_EQ(FindProgram("navrec"), cd.Path("navrec"));
    EXPECT_EQ(FindProgram("./navrec"), cd.Path("navrec"));
    EXPECT_EQ(FindProgram("no-such-program-here"), "");
    EXPECT_EQ(FindProgram(""), "");
}

TEST_F(ProcessTest, StartsWithoutShellAndSplitsTheArguments) {
    CopyRecorder(cd.Dir(), "navrec");
    // $HOME and ;ls must reach the program unchanged, where a shell would have expanded the first
    // and run the second as a command. The quoted path and "two words" each stay one argument.
    ASSERT_TRUE(StartProgram("navrec", "\"" + cd.Path("out") + "\" \"two words\" $HOME ;ls"));
    EXPECT_EQ(WaitForRecord(cd.Path("out")),
              QStringList({"navrec", cd.Path("out"), "two words", "$HOME", ";ls"}));
}

struct ArgZeroCase {
    const char* name;
    const char* written; // "@" stands for the test's folder
    const char* copyAs;  // where the recorder lies in the test's folder
    bool onPath;         // the recorder's folder is on PATH rather than current
};

class ArgZero : public ProcessTest, public ::testing::WithParamInterface<ArgZeroCase> {};

// The recorder lies in the test's folder, or, with onPath, in a separate folder placed first on
// PATH; "@" in written becomes that folder. However the lookup finds it, argument zero must be the
// name exactly as written, backslashes and capitals included.
TEST_P(ArgZero, IsTheNameAsWritten) {
    NavCd elsewhere;
    const NavCd& home = GetParam().onPath ? elsewhere : cd;
    QDir().mkpath(home.Path("tools"));
    CopyRecorder(home.Dir(), GetParam().copyAs);
    if (GetParam().onPath)
        qputenv("PATH", (elsewhere.Dir() + ":" + QString::fromLocal8Bit(path)).toLocal8Bit());
    const QString written = QString(GetParam().written).replace("@", home.Dir());
    ASSERT_TRUE(StartProgram(written, "\"" + cd.Path("out") + "\""));
    EXPECT_EQ(WaitForRecord(cd.Path("out")), QStringList({written, cd.Path("out")}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgZero,
    ::testing::Values(ArgZeroCase{"CurrentDirectory", "navrec", "navrec", false},
                      ArgZeroCase{"Path", "navrec", "navrec", true},
                      ArgZeroCase{"Relative", "./tools/navrec", "tools/navrec", false},
                      ArgZeroCase{"Absolute", "@tools/navrec", "tools/navrec", false},
                      ArgZeroCase{"Backslash", "tools\\navrec", "tools/navrec", false},
                      ArgZeroCase{"OtherCase", "Tools\\NavRec", "tools/navrec", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ProcessTest, MissingProgramIsNotStarted) {
    EXPECT_FALSE(StartProgram("no-such-program-here", "x"));
}

} // namespace
