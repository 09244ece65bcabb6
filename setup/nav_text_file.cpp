#include "nav_text_file.h"

#include "nav_file.h"

#include <QStringDecoder>

namespace {

// Windows-1252 at 0x80 to 0x9F; the five unassigned bytes keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString DecodeNavText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    text.clear();
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text.append(byte >= 0x80 && byte < 0xA0 ? QChar(kCp1252High[byte - 0x80]) : QChar(byte));
    }
    return text;
}

bool CNavTextFile::Open(const QString& path) {
    m_bEnded = false;
    return OpenNavFile(m_file, path);
}

bool CNavTextFile::Open(const QString& dir, const QString& name) {
    m_bEnded = false;
    return OpenCdFile(m_file, dir, name);
}

CNavTextFile::ReadResult CNavTextFile::ReadString(QString& line) {
    if (!m_file.isOpen()) return ReadResult::Error;
    if (m_bEnded) return ReadResult::End;
    QByteArray bytes = m_file.readLine();
    if (bytes.isEmpty()) {
        return m_file.error() == QFileDevice::NoError ? ReadResult::End : ReadResult::Error;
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
    line = DecodeNavText(bytes);
    return ReadResult::Line;
}
