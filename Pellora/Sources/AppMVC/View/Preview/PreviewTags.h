// The preview's tool bar buttons and the arrows of its thumbnail strip. They belong to the
// main window's tag numbering; the preview owns them because only it acts on them.
#pragma once

#include "kd/ViewTag.h"

enum class PreviewTag : int {
    ZoomIn = 6000,
    Fit = 6001,
    ZoomOut = 6002,
    RotateLeft = 6003,   // -90 degrees, free scan only
    RotateRight = 6004,  // +90 degrees, free scan only
    Rotate180 = 6005,    // free scan only
    DeletePage = 6006,
    Pages = 6007,  // collapses or expands the thumbnail strip
    ScanAgain = 6008,
    Finish = 6009,
    Help = 6010,
    PageCaption = 6011,
    PageFraction = 6012,
    StripLeftArrow = 6013,
    StripRightArrow = 6014,
};
