// A file that keeps to its layer; the layer check must not report it.
#include "system/Paths.h"
