#pragma once

#include "platform/values.h"

#include <string>

// Two upper-case hexadecimal digits of a byte value; values outside 0 to 255 are clamped.
std::string hexstringof(pb::long_t value);
