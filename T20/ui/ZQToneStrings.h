// Texts of the tone panel and the gamma palette: localized strings of the data source's
// bundle (the key itself when the bundle has none).
#pragma once

#include <QString>

QString ZQToneLocalized(const char* key);
