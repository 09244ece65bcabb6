/*
 * Both lines start null until the main program assigns them.
 */
#include "communication/globals.h"

nrvx_dll* nrvxport = nullptr;
kyv_dll* kyvport = nullptr;
