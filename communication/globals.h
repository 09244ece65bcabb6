#pragma once

#include "communication/kyv_dll.h"
#include "communication/nrvx_dll.h"

// The main program's two command lines.
extern nrvx_dll* nrvxport;
extern kyv_dll* kyvport;
