#pragma once

#include "tabulon/db_adressable.h"
#include "tabulon/tap_data.h"

// The main program's database object and selected input.
extern tabulon::db_adressable* gestion_base;
extern tabulon::tap_data applicationcurrenttap;
extern pb::long_t applicationcurrentitem;
