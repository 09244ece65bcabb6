#pragma once

#include "tabulon/db_adressable.h"

#include <cstdio>

namespace tapmanager {

// What the inputs that the root does not reach stand under, after the tree.
inline constexpr const char* unconnected_title = "Inputs not connected to the root";

// Prints the tree of inputs indented by depth, each input once, then under a heading the inputs
// that the root does not reach, then the number of inputs. False when the output could not be
// written whole.
bool print_tree(tabulon::db_adressable& db, std::FILE* out);

} // namespace tapmanager
