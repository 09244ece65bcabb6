#include "nav_text_file.h"

#include "nav_file.h"

#include <QStringDecoder>

#include <utility>

namespace {

// Windows-1252 at 0x80 to 0x9F; the five unassigned bytes keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// One whole line: a sequence cut short by the line's end is invalid, not kept for more bytes.
QString DecodeUtf8(const QByteArray& bytes, bool* valid = nullptr) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                  QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (valid) *valid = !utf8.hasError();
    return text;
}

} // namespace

QString DecodeNavText(const QByteArray& bytes) {
    bool valid = false;
    QString text = DecodeUtf8(bytes, &valid);
    if (valid) return text;
    text.clear();
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte >= 0x80 && byte < 0xA0 ? QChar(kCp1252High[byte - 0x80]) : QChar(byte));
    }
    return text;
}

bool CNavTextFile::Open(const QString& path) {
    Restart();
    return OpenNavFile(m_file, path);
}

bool CNavTextFile::Open(const QString& dir, const QString& name) {
    Restart();
    return OpenCdFile(m_file, dir, name);
}

void CNavTextFile::Restart() {
    m_bEnded = false;
    m_bFirstLine = true;
    m_bUtf8 = false;
}

CNavTextFile::ReadResult CNavTextFile::ReadString(QString& line) {
    if (!m_file.isOpen()) return ReadResult::Error;
    if (m_bEnded) return ReadResult::End;
    QByteArray bytes = m_file.readLine();
    if (bytes.isEmpty()) {
        return m_file.error() == QFileDevice::NoError ? ReadResult::End : ReadResult::Error;
    }
    // Windows editors mark a file saved as UTF-8 with a byte-order mark; the mark is no text.
    if (std::exchange(m_bFirstLine, false) && bytes.startsWith(kUtf8Bom)) {
        m_bUtf8 = true;
        bytes.remove(0, qsizetype{sizeof kUtf8Bom} - 1);
    }
    // Editors on Windows may end a text file with Ctrl-Z; what follows it is not text.
    if (const qsizetype eof = bytes.indexOf('\x1A'); eof >= 0) {
        m_bEnded = true;
        if (eof == 0) return ReadResult::End;
        bytes.truncate(eof);
    }
    if (bytes.endsWith('\n')) {
        bytes.chop(1);
        if (bytes.endsWith('\r')) bytes.chop(1);
    }
    line = m_bUtf8 ? DecodeUtf8(bytes) : DecodeNavText(bytes);
    return ReadResult::Line;
}
