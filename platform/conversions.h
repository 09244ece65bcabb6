#pragma once

#include "platform/values.h"

#include <cstdint>
#include <string>

// The run time's conversions: text that is not a number gives 0, a null gives null.
namespace pb {

std::string String(long_t value);
std::string String(double value);
nstring String(const nlong& value);

std::int16_t Integer(const std::string& text);
long_t Long(const std::string& text);
double Real(const std::string& text);

std::optional<std::int16_t> Integer(const nstring& text);
nlong Long(const nstring& text);
nreal Real(const nstring& text);

} // namespace pb
