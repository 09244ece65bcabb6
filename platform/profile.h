#pragma once

#include <string>

// INI files with the Windows profile rules: sections and keys case-insensitive, names and values
// trimmed, quotes around a value dropped, ';' lines are comments, and a write changes one line
// only.
namespace pb {

std::string ProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& default_value);
int ProfileInt(const std::string& file, const std::string& section, const std::string& key,
               int default_value);
// 1 when the file was written, -1 when not; a failed write leaves the file as it was.
int SetProfileString(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value);

} // namespace pb
