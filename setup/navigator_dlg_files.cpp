/*
 * ReadLanguageFile checks the file's first line for "<?lng", then reads one group of six lines per
 * language, up to kMaxLanguages, and calls ReadOptionFile for each. ReadOptionFile checks for
 * "<?opt", reads six lines per button, up to kMaxButtons, and turns the icon texts into icons
 * through IconFor. It then calls PlaceButtons to give each button its rectangle. ReadOptionFile
 * fills whatever m_pCurLanguage points at, so ReadLanguageFile points it at each language before
 * the call, and at the first language when done.
 */
#include "navigator_dlg.h"

#include "nav_icons.h"
#include "nav_text_file.h"

// The dialog's reading of the language file and of each language's option file, and the rule
// that spreads a language's buttons across the window.

namespace {

using ReadResult = CNavTextFile::ReadResult;

// Only ASCII A to Z are folded, so "<?LNG" matches u"<?lng"; a line shorter than the prefix never
// matches.
bool StartsWithNoCase(const QString& line, QStringView prefix) {
    if (line.size() < prefix.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        const char16_t a = line[i].unicode();
        const char16_t b = prefix[i].unicode();
        const auto lower = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        };
        if (lower(a) != lower(b)) return false;
    }
    return true;
}

// A line missing at the end of the file is an empty value; only a read error fails.
bool ReadValue(CNavTextFile& file, QString& value) {
    QString line;
    switch (file.ReadString(line)) {
    case ReadResult::Line:
        value = line;
        return true;
    // So a group cut short by the end of the file is still counted, with its missing fields empty.
    case ReadResult::End:
        value.clear();
        return true;
    case ReadResult::Error:
        break;
    }
    return false;
}

} // namespace

// IconFor returns m_hKeyIcon[i] for the word at position i, so the icon array must keep this
// order.
const std::array<const char*, CNavigatorDlg::kKeyIcons> CNavigatorDlg::kKeyWords = {
    "EXITDOWN",       "EXITUP",       "MOVEUPDOWN",    "MOVEUPUP",    "MOVEDOWNDOWN", "MOVEDOWNUP",
    "MOVELEFTDOWN",   "MOVELEFTUP",   "MOVERIGHTDOWN", "MOVERIGHTUP", "WWWDOWN",      "WWWUP",
    "READMEDOWN",     "READMEUP",     "INSTALLDOWN",   "INSTALLUP",   "HELPDOWN",     "HELPUP",
    "MANAGEMENTDOWN", "MANAGEMENTUP", "EXPLOREDOWN",   "EXPLOREUP",   "CATALOGDOWN",  "CATALOGUP"};

QIcon CNavigatorDlg::IconFor(const QString& iconText) const {
    for (int i = 0; i < kKeyIcons; ++i)
        if (iconText == QLatin1String(kKeyWords[i])) return m_hKeyIcon[i];
    // The match above is exact and case-sensitive; any other text goes to ExtractIcon as it is.
    return ExtractIcon(iconText);
}

void CNavigatorDlg::ReadLanguageFile() {
    CNavTextFile file;
    if (!file.Open(m_strDir + m_strLangFile)) return;
    QString line;
    if (file.ReadString(line) != ReadResult::Line || !StartsWithNoCase(line, u"<?lng")) return;

    m_nLanguages = 0;
    // Each call drops the languages read before; groups past the twentieth are not read.
    m_pLanguages = std::make_unique<CNavLanguage[]>(kMaxLanguages);
    m_pCurLanguage = nullptr;
    while (m_nLanguages < kMaxLanguages) {
        if (file.ReadString(line) != ReadResult::Line) break;
        // This is set before the fields are read because ReadOptionFile, called below, stores the
        // buttons through m_pCurLanguage.
        m_pCurLanguage = &m_pLanguages[m_nLanguages];
        CNavLanguage& language = *m_pCurLanguage;
        language.m_strTab = line;
        // A read error ends the list without counting this group; the languages read before it
        // stay.
        if (!ReadValue(file, language.m_strTitle) || !ReadValue(file, language.m_strHeading) ||
            !ReadValue(file, language.m_strIconFile))
            break;
        language.m_hIcon = ExtractIcon(language.m_strIconFile);
        if (!ReadValue(file, language.m_strReserved) || !ReadValue(file, language.m_strOptionFile))
            break;
        ReadOptionFile(language.m_strOptionFile);
        ++m_nLanguages;
    }
    // A file with no complete group has no language to make current.
    m_pCurLanguage = m_nLanguages > 0 ? &m_pLanguages[0] : nullptr;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface passes the name by value
void CNavigatorDlg::ReadOptionFile(QString name) {
    if (!m_pCurLanguage) return;
    CNavTextFile file;
    if (!file.Open(m_strDir, name)) return;
    QString line;
    if (file.ReadString(line) != ReadResult::Line || !StartsWithNoCase(line, u"<?opt")) return;

    CNavLanguage& language = *m_pCurLanguage;
    language.m_nButtons = 0;
    language.m_pButtons = std::make_unique<CNavButton[]>(kMaxButtons);
    while (language.m_nButtons < kMaxButtons) {
        if (file.ReadString(line) != ReadResult::Line) break;
        CNavButton& button = language.m_pButtons[language.m_nButtons];
        button.m_strIconNormal = line;
        if (!ReadValue(file, button.m_strIconHot) || !ReadValue(file, button.m_strLabel) ||
            !ReadValue(file, button.m_strProgram) || !ReadValue(file, button.m_strArgs) ||
            !ReadValue(file, button.m_strDescription))
            break;
        button.m_hIconNormal = IconFor(button.m_strIconNormal);
        button.m_hIconHot = IconFor(button.m_strIconHot);
        ++language.m_nButtons;
    }
    PlaceButtons(language, RECT::FromQRect(rect()));
}

void CNavigatorDlg::PlaceButtons(CNavLanguage& language, const RECT& client) const {
    const int count = language.m_nButtons;
    if (count <= 0 || !language.m_pButtons) return;
    // The first button starts at 11 and the step spreads the rest toward the right edge. With a
    // client 400 wide, m_cxIcon 32 and 4 buttons, step is (400-32-0-22)/3 = 115, giving lefts 11,
    // 126, 241 and 356. A single button gets step 0.
    const int step = count >= 2 ? (client.right - m_cxIcon - client.left - 22) / (count - 1) : 0;
    for (int i = 0; i < count; ++i) {
        RECT& rc = language.m_pButtons[i].m_rc;
        rc.left = 11 + i * step;
        rc.right = i * step + m_cxIcon + 10;
    }
}
