// The class body is assembled from its concerns' fragments; this file makes sure it compiles
// on its own even before every concern is defined.
#include "AppMainCntlr.h"
