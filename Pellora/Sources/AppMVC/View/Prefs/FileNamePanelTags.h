// The file-name rule panel's tags: its closing buttons and the name, prefix, date and number
// rows.
#pragma once

#include "kd/ViewTag.h"

enum class FileNamePanelTag : int {
    Cancel = 0,
    OK = 1,
    CaptionName = 1800,
    SampleName = 1801,  // the name the rule gives now
    CaptionPrefix = 1802,
    Prefix = 1803,
    CaptionDate = 1804,
    AddDate = 1805,
    DateOrder = 1806,
    CaptionNumber = 1807,
    AddNumber = 1808,
    Digits = 1809,
    StartNumber = 1810,
    StartCaption = 1811,
};
