/*
 * Defines the shared database pointer, null until set, and the current input and item, which start
 * empty.
 */
#include "tabulon/globals.h"

tabulon::db_adressable* gestion_base = nullptr;
tabulon::tap_data applicationcurrenttap;
pb::long_t applicationcurrentitem = 0;
