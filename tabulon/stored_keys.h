#pragma once

#include "platform/datastore.h"

#include <string>

namespace tabulon {

// The rows of system_vmx that a record cannot stand for alone: a key or parent key that a
// long does not hold exactly (null key, beyond 32 bits, a fraction, not a number), or a key
// that another row has too. One line for each, naming the row by its key as stored and its
// name, and why; empty when every row has a key of its own.
std::string rows_without_identity(const pb::datastore& rows);

} // namespace tabulon
