#include "Analysis/Color/CKdiResCon3.h"
