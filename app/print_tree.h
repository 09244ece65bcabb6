#pragma once

#include "tabulon/db_adressable.h"

#include <cstdio>

namespace tapmanager {

// Prints the tree of inputs indented by depth, each input once, then the number of inputs.
void print_tree(tabulon::db_adressable& db, std::FILE* out);

} // namespace tapmanager
