// The front's header on its own: this file makes sure it compiles with nothing before it.
#include "AppMainCntlr.h"
