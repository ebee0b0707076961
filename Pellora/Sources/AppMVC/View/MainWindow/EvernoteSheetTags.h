// The items of the sheet that offers the Evernote jobs once.
#pragma once

#include "kd/ViewTag.h"

enum class EvernoteSheetTag : int {
    Icon = 9000,
    Message = 9001,
    Cancel = 9002,
    OK = 9003,
};
