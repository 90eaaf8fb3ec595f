// A file that breaks the layering on purpose: the extraction folder may not
// include the view. The layer check must report it.
#include "browsing/COrvaneView.h"
#include "system/Paths.h"
