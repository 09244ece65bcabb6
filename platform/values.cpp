#include "platform/values.h"
