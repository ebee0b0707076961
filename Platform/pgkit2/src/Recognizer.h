// Text recognition for the invisible text layer and orientation detection, on tesseract.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pgkit2/pgkit2.h"

namespace pgk {

// The recognition data folder: the one set by PGKC_changepath, else $TESSDATA_PREFIX (the
// folder itself or its tessdata/ subfolder), else the system's tessdata folder; empty when
// none holds recognition data.
std::string dataFolder();
// True when `folder` holds at least one .traineddata file.
bool isDataFolder(const std::string& folder);
// Sets the folder used from now on.
void setDataFolder(const std::string& folder);

// Tesseract language list ("eng+fra") for the language flags; empty unless the data of every
// one of them is in `folder`. Flags 0 mean English.
std::string languagesFor(int32_t flags, int32_t extra, const std::string& folder);
// What is missing for the language flags, for the user: "No text-recognition data for French
// in <folder> (package tesseract-ocr-fra)"; empty, with `count` 0, when nothing is.
std::string missingLanguagesText(int32_t flags, int32_t extra, const std::string& folder, int& count);

// An 8-bit grey copy of a page (0 black), reduced by an integer factor so that it is at most
// about 300 dpi; `scale` is that factor.
struct GreyPage {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int xdpi = 0;
    int ydpi = 0;
    int scale = 1;
};
GreyPage toGrey(const PGK_PAGEINFO& page, const PGK_RECT& area);

struct Word {
    std::string utf8;
    int left, top, right, bottom;  // pixels of the page area, y down
};

// One tesseract engine loaded for some languages; used by one thread at a time.
class TextRecognizer {
public:
    TextRecognizer();
    ~TextRecognizer();
    // False when tesseract cannot load the languages from the folder.
    bool init(const std::string& folder, const std::string& languages);
    // Words found on the page, in page-area pixels, as a freshly loaded engine finds them.
    // False when recognition failed.
    bool recognize(const GreyPage& page, std::vector<Word>& words);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Orientation: 0 with the clockwise turn of the page found, 1 when the page has too little
// text to tell, a negative PGK_ERR_* code on failure.
int detectOrientation(const std::string& folder, const GreyPage& page, int32_t& degrees);

}  // namespace pgk
