/*
 * Reads and writes INI profile entries by reading the whole file, splitting it into lines that
 * keep their own endings, and scanning section headers and key=value lines with case-insensitive
 * names. A lookup returns the first matching key under any header of the wanted section. A write
 * looks only in the first section of that name. It changes the entry in place, inserts a new line,
 * or appends a new section, then writes every line back with its ending unchanged.
 */
#include "platform/profile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace pb {

namespace {

struct line {
    std::string text;   // without its line ending
    std::string ending; // "\n", "\r\n" or "" for a last line without one
};

std::string trim(const std::string& s) {
    auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

bool same_name(const std::string& a, const std::string& b) {
    // std::tolower takes unsigned char values, so the casts keep bytes above 127 from turning
    // negative.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> read_bytes(const std::string& file) {
    QFile f(QString::fromStdString(file));
    // A missing or unreadable file gives nothing, which a lookup treats as no entry.
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    auto bytes = f.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Example: "a\r\nb" gives {"a", "\r\n"} and {"b", ""}. A final newline adds no empty line, and
// empty input gives no lines at all.
std::vector<line> split_lines(const std::string& bytes) {
    std::vector<line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto nl = bytes.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back({bytes.substr(start), ""});
            break;
        }
        // The nl > start test keeps an empty line from looking back into the line before it.
        const bool crlf = nl > start && bytes[nl - 1] == '\r';
        const auto end = crlf ? nl - 1 : nl;
        lines.push_back({bytes.substr(start, end - start), crlf ? "\r\n" : "\n"});
        start = nl + 1;
    }
    return lines;
}

std::optional<std::string> section_name(const std::string& text) {
    auto t = trim(text);
    if (t.empty() || t[0] != '[') return std::nullopt;
    auto close = t.find(']');
    // A header without ']' still counts, and its name is whatever follows '['.
    if (close == std::string::npos) return trim(t.substr(1));
    return trim(t.substr(1, close - 1));
}

bool is_comment(const std::string& text) {
    auto t = trim(text);
    return !t.empty() && t[0] == ';';
}

// key and value of an entry line, or nothing for blank, comment and section lines
std::optional<std::pair<std::string, std::string>> entry(const std::string& text) {
    // Comment and section lines are excluded first, so neither "; a=b" nor "[a=b]" is read as an
    // entry.
    if (is_comment(text) || section_name(text)) return std::nullopt;
    auto eq = text.find('=');
    if (eq == std::string::npos) return std::nullopt;
    auto key = trim(text.substr(0, eq));
    // A line such as "=x" has no key and is skipped.
    if (key.empty()) return std::nullopt;
    return std::make_pair(key, trim(text.substr(eq + 1)));
}

std::string unquoted(const std::string& v) {
    // Quotes are dropped only when the same kind opens and closes the value: "\"ab\"" gives ab,
    // while a lone quote character stays.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::optional<std::string> lookup(const std::string& file, const std::string& section,
                                  const std::string& key) {
    auto bytes = read_bytes(file);
    if (!bytes) return std::nullopt;
    auto wanted_section = trim(section), wanted_key = trim(key);
    bool inside = false;
    for (const auto& l : split_lines(*bytes)) {
        if (auto name = section_name(l.text)) {
            // Each header turns the scan on or off, so a later header with the same name is
            // searched too.
            inside = same_name(*name, wanted_section);
            continue;
        }
        if (!inside) continue;
        if (auto e = entry(l.text); e && same_name(e->first, wanted_key))
            return unquoted(e->second);
    }
    return std::nullopt;
}

} // namespace

std::string ProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& default_value) {
    return lookup(file, section, key).value_or(default_value);
}

int ProfileInt(const std::string& file, const std::string& section, const std::string& key,
               int default_value) {
    auto text = lookup(file, section, key);
    // A key that is present but has an empty value also gives the default.
    if (!text || text->empty()) return default_value;
    // Leading digits count, as the profile calls read them: "12abc" is 12, "abc" is 0.
    std::size_t i = 0;
    bool negative = false;
    if ((*text)[0] == '-' || (*text)[0] == '+') {
        negative = (*text)[0] == '-';
        i = 1;
    }
    long long v = 0;
    for (; i < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i])); ++i) {
        v = v * 10 + ((*text)[i] - '0');
        // The value is clamped at 2147483647 so that a long run of digits cannot overflow. The
        // sign is applied afterwards, so the lowest result is -2147483647.
        if (v > 0x7fffffffLL) v = 0x7fffffffLL;
    }
    return static_cast<int>(negative ? -v : v);
}

int SetProfileString(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) {
    std::string bytes;
    QFile existing(QString::fromStdString(file));
    if (existing.exists()) {
        auto read = read_bytes(file);
        // An existing file that cannot be read is left untouched and the call reports failure.
        if (!read) return -1;
        bytes = std::move(*read);
    }
    auto lines = split_lines(bytes);
    // New lines take CRLF when the file already holds any, and LF otherwise.
    std::string eol = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    auto wanted_section = trim(section), wanted_key = trim(key);
    // The key is trimmed, but the value is written exactly as given.
    std::string new_line = wanted_key + "=" + value;

    std::optional<std::size_t> header, last_entry, match;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = section_name(lines[i].text)) {
            if (inside) break; // only the first section of that name counts
            inside = same_name(*name, wanted_section);
            if (inside) header = i;
            continue;
        }
        if (!inside) continue;
        if (auto e = entry(lines[i].text)) {
            last_entry = i;
            if (same_name(e->first, wanted_key)) {
                match = i;
                break;
            }
        }
    }

    auto insert_after = [&](std::size_t at, std::string text) {
        // A last line without an ending gets one so the new line does not join it. For example,
        // "[s]\na=1" with b=2 becomes "[s]\na=1\nb=2\n".
        if (lines[at].ending.empty()) lines[at].ending = eol;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                     line{std::move(text), eol});
    };
    if (match) {
        // The matched line keeps its own line ending.
        lines[*match].text = new_line;
    } else if (header) {
        // The new entry goes after the section's last entry, so blank and comment lines that
        // follow it stay below. When the section has no entries, it goes right after the header.
        insert_after(last_entry.value_or(*header), new_line);
    } else {
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = eol;
        lines.push_back({"[" + wanted_section + "]", eol});
        lines.push_back({new_line, eol});
    }

    std::string out;
    for (const auto& l : lines)
        out += l.text + l.ending;
    // QSaveFile writes to a temporary file and commit replaces the target, so a failure before
    // commit leaves the old file in place.
    QSaveFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::WriteOnly)) return -1;
    if (f.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size())) {
        f.cancelWriting();
        return -1;
    }
    return f.commit() ? 1 : -1;
}

} // namespace pb
