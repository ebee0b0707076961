// The file-option panel's tags: its closing buttons, the PDF compression and text-recognition
// rows, the JPEG compression slider and the multi-page split rows.
#pragma once

#include "kd/ViewTag.h"

enum class FileOptionPanelTag : int {
    Cancel = 0,
    OK = 1,

    // PDF
    PDFCaptionComp = 1900,
    CompType = 1901,
    CompRateButton = 1902,
    PDFCaptionOCR = 1903,
    AddOCR = 1904,
    LangCaption = 1905,
    Lang = 1906,

    // Compression rate
    CompCaption = 2000,
    CompSlider = 2001,
    CompLow = 2002,
    CompHigh = 2003,

    // Multi-page files
    MultiCaption = 2100,
    MultiOne = 2101,
    MultiSplit = 2102,
    MultiText = 2103,  // the page count
    MultiStepper = 2104,
    MultiPages = 2105,
};
