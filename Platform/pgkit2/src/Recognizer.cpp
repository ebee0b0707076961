/*
 * Finds tesseract's language data, reduces page pixels to grey samples and runs tesseract over
 * them for words or for the page's orientation. Pixels pass through toGrey first; its result
 * carries the scale that later turns word boxes back into source pixels. The data folder is shared
 * by the process under one lock, and a second lock lets one engine load at a time. Recognition
 * itself takes no lock here, so an engine must be used by one thread at a time, and it needs a
 * successful init first.
 */
#include "Recognizer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <tesseract/baseapi.h>
#include <tesseract/osdetect.h>
#include <tesseract/resultiterator.h>

#include "RecognitionPool.h"

namespace pgk {

namespace fs = std::filesystem;

namespace {
// Guards sFolder alone; the search for a default folder runs without it.
std::mutex sFolderLock;
std::string sFolder;  // set by PGKC_changepath

struct LanguageFlag {
    int32_t flag;
    const char* code;
};
// The order here is the order in strings such as "jpn+eng". The recognition pool compares those
// strings, so equal flags must keep giving equal text. A language added here needs an entry in
// languageName too.
constexpr LanguageFlag kLanguages[] = {
    {PGK_LANG_JAPANESE, "jpn"}, {PGK_LANG_ENGLISH, "eng"},    {PGK_LANG_FRENCH, "fra"},
    {PGK_LANG_ITALIAN, "ita"},  {PGK_LANG_GERMAN, "deu"},     {PGK_LANG_SPANISH, "spa"},
    {PGK_LANG_DUTCH, "nld"},    {PGK_LANG_PORTUGUESE, "por"}, {PGK_LANG_TURKISH, "tur"},
};

// An unreadable folder counts as having no data, since the error_code overload does not throw.
bool hasData(const std::string& folder, const std::string& code) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(folder) / (code + ".traineddata"), ec);
}

void quiet(tesseract::TessBaseAPI& api) {
    api.SetVariable("debug_file", "/dev/null");
}

// Some of tesseract's parameters (the debug file among them) are process-wide: engines are
// loaded one at a time.
std::mutex sInitLock;

// Silenced before Init for the messages of loading, and again afterwards so the setting holds
// whatever Init did to the parameters. After false the engine must not be used for recognition.
bool initEngine(tesseract::TessBaseAPI& api, const std::string& folder, const char* languages,
                tesseract::OcrEngineMode mode) {
    std::lock_guard<std::mutex> lock(sInitLock);
    quiet(api);
    if (api.Init(folder.c_str(), languages, mode) != 0) return false;
    quiet(api);
    return true;
}
}  // namespace

// One file with the right extension is enough, whatever its language. A missing or unreadable
// folder ends the loop at once through ec and gives false.
bool isDataFolder(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".traineddata") return true;
    }
    return false;
}

void setDataFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(sFolderLock);
    sFolder = folder;
}

// A folder set by the caller wins and is not examined again. Otherwise the search runs on every
// call, so data installed meanwhile is found. The first candidate with any data is taken, even if
// it lacks the language wanted; the result is empty when none has data.
std::string dataFolder() {
    {
        std::lock_guard<std::mutex> lock(sFolderLock);
        if (!sFolder.empty()) return sFolder;
    }
    std::vector<std::string> candidates;
    // The variable may name the data folder itself or its parent.
    if (const char* env = std::getenv("TESSDATA_PREFIX"); env && *env) {
        candidates.emplace_back(env);
        candidates.emplace_back(std::string(env) + "/tessdata");
    }
    for (const char* d : {"/usr/share/tesseract-ocr/5/tessdata", "/usr/share/tesseract-ocr/4.00/tessdata",
                          "/usr/share/tessdata", "/usr/local/share/tessdata"})
        candidates.emplace_back(d);
    for (const std::string& c : candidates)
        if (isDataFolder(c)) return c;
    return {};
}

namespace {
// The tesseract codes of the languages the flags ask for, in a fixed order. Flags 0 mean English.
std::vector<const char*> requestedCodes(int32_t flags, int32_t extra) {
    if (flags == 0) flags = PGK_LANG_ENGLISH;
    std::vector<const char*> codes;
    for (const LanguageFlag& l : kLanguages)
        if (flags & l.flag) codes.push_back(l.code);
    // Chinese has one flag for two scripts; extra picks between them. Flags that match no language
    // leave the list empty, which languagesFor passes on as an empty string.
    if (flags & PGK_LANG_CHINESE) codes.push_back((extra & PGK_LANG_EXTRA_TRADITIONAL) ? "chi_tra" : "chi_sim");
    return codes;
}

const char* languageName(const std::string& code) {
    static const struct {
        const char* code;
        const char* name;
    } kNames[] = {{"jpn", "Japanese"}, {"eng", "English"},    {"fra", "French"},     {"ita", "Italian"},
                  {"deu", "German"},   {"spa", "Spanish"},    {"nld", "Dutch"},      {"por", "Portuguese"},
                  {"tur", "Turkish"},  {"chi_sim", "simplified Chinese"}, {"chi_tra", "traditional Chinese"}};
    for (const auto& n : kNames)
        if (code == n.code) return n.name;
    return "an unknown language";
}
}  // namespace

// Joins the codes the way tesseract expects them: Japanese and English give "jpn+eng". Empty when
// a language has no data in the folder.
std::string languagesFor(int32_t flags, int32_t extra, const std::string& folder) {
    std::string list;
    for (const char* code : requestedCodes(flags, extra)) {
        // A text layer in some of the languages asked for would be a wrong one.
        if (!hasData(folder, code)) return {};
        if (!list.empty()) list += '+';
        list += code;
    }
    return list;
}

std::string missingLanguagesText(int32_t flags, int32_t extra, const std::string& folder, int& count) {
    std::string names, packages;
    count = 0;
    for (const char* code : requestedCodes(flags, extra)) {
        // With no folder at all, every language asked for counts as missing.
        if (!folder.empty() && hasData(folder, code)) continue;
        ++count;
        names += std::string(names.empty() ? "" : ", ") + languageName(code);
        std::string package = std::string("tesseract-ocr-") + code;
        // Package names use hyphens where the codes have underscores: chi_sim becomes
        // tesseract-ocr-chi-sim.
        std::replace(package.begin(), package.end(), '_', '-');
        packages += (packages.empty() ? "" : ", ") + package;
    }
    if (count == 0) return {};
    return "No text-recognition data for " + names + " in " +
           (folder.empty() ? std::string("any tessdata folder") : folder) + " (" +
           (count == 1 ? "package " : "packages ") + packages + ")";
}

// Shrinks by a whole factor by taking the top left pixel of each block, without averaging. 600 dpi
// gives scale 2 and 400 dpi stays at 1. Leftover pixels are dropped, so 1001 columns at scale 2
// become 500. The area must already lie inside the page.
GreyPage toGrey(const PGK_PAGEINFO& page, const PGK_RECT& area) {
    GreyPage g;
    const int minDpi = std::min(page.lXResolution, page.lYResolution);
    g.scale = std::max(1, minDpi / 300);
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    // An area narrower than the scale still yields one sample, its first pixel.
    g.width = std::max(1, w / g.scale);
    g.height = std::max(1, h / g.scale);
    g.xdpi = std::max(1, page.lXResolution / g.scale);
    g.ydpi = std::max(1, page.lYResolution / g.scale);
    g.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
    const auto* base = static_cast<const uint8_t*>(page.pImage);
    for (int y = 0; y < g.height; ++y) {
        // Widened before multiplying by lSync, as the byte offset may exceed an int.
        const uint8_t* row = base + static_cast<std::size_t>(area.top + y * g.scale) * page.lSync;
        uint8_t* dst = g.pixels.data() + static_cast<std::size_t>(y) * g.width;
        for (int x = 0; x < g.width; ++x) {
            const int sx = area.left + x * g.scale;
            switch (page.lKind) {
            case PGK_KIND_COLOR: {
                const uint8_t* p = row + static_cast<std::size_t>(sx) * 3;  // blue, green, red
                // The weights add up to 256, so the shift brings white back to exactly 255; pure
                // red gives 255 * 77 >> 8 = 76.
                dst[x] = static_cast<uint8_t>((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
                break;
            }
            case PGK_KIND_GRAY:
                dst[x] = row[sx];
                break;
            default:
                // The leftmost pixel is the highest bit, and a set bit is black. For sx 10 that is
                // byte 1, shifted right by 5.
                dst[x] = ((row[sx >> 3] >> (7 - (sx & 7))) & 1) ? 0 : 255;
                break;
            }
        }
    }
    return g;
}

struct TextRecognizer::Impl {
    tesseract::TessBaseAPI api;
    bool ready = false;
};

TextRecognizer::TextRecognizer() : m(new Impl) {}
TextRecognizer::~TextRecognizer() {
    // End is called just for an engine that was loaded.
    if (m->ready) m->api.End();
}

bool TextRecognizer::init(const std::string& folder, const std::string& languages) {
    if (languages.empty()) return false;
    runTesseractSingleThreaded();
    m->ready = initEngine(m->api, folder, languages.c_str(), tesseract::OEM_DEFAULT);
    return m->ready;
}

// False means the engine is not loaded or tesseract failed; a page without words is a success with
// an empty list.
bool TextRecognizer::recognize(const GreyPage& page, std::vector<Word>& words) {
    words.clear();
    if (!m->ready) return false;
    // The engine may have been loaded on another thread, and the OpenMP limit applies per thread.
    runTesseractSingleThreaded();
    // Nothing an earlier page taught the engine may change this page's words.
    m->api.Clear();
    m->api.ClearAdaptiveClassifier();
    m->api.SetPageSegMode(tesseract::PSM_AUTO);
    // One byte per pixel, and rows as long as the width, because toGrey packs them without
    // padding.
    m->api.SetImage(page.pixels.data(), page.width, page.height, 1, page.width);
    m->api.SetSourceResolution(std::min(page.xdpi, page.ydpi));
    if (m->api.Recognize(nullptr) != 0) return false;
    // The iterator and the text of each word belong to the caller, hence the unique_ptr around
    // both.
    std::unique_ptr<tesseract::ResultIterator> it(m->api.GetIterator());
    if (!it) return true;  // nothing found
    do {
        // continue in a do-while goes to the condition, so Next still moves on.
        if (it->Empty(tesseract::RIL_WORD)) continue;
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!text || text[0] == 0) continue;
        int l, t, r, b;
        if (!it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b)) continue;
        // Back to source pixels, counted from the corner of the area and not of the page: 150 at
        // scale 2 becomes 300.
        words.push_back(Word{text.get(), l * page.scale, t * page.scale, r * page.scale, b * page.scale});
    } while (it->Next(tesseract::RIL_WORD));
    // Frees the image and results, so an engine idle in the pool does not hold on to a page.
    m->api.Clear();
    return true;
}

int detectOrientation(const std::string& folder, const GreyPage& page, int32_t& degrees) {
    degrees = 0;
    if (!hasData(folder, "osd")) return PGK_ERR_LOAD_MODULE;
    runTesseractSingleThreaded();
    // Loading the orientation data is the costly part; each thread keeps its own engine.
    thread_local std::unique_ptr<tesseract::TessBaseAPI> api;
    thread_local std::string apiFolder;
    // Reloads when the folder has changed since this thread's last call. A failed load drops the
    // engine, so the next call tries again.
    if (!api || apiFolder != folder) {
        api.reset(new tesseract::TessBaseAPI);
        if (!initEngine(*api, folder, "osd", tesseract::OEM_TESSERACT_ONLY)) {
            api.reset();
            return PGK_ERR_LOAD_MODULE;
        }
        apiFolder = folder;
    }
    api->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    api->SetImage(page.pixels.data(), page.width, page.height, 1, page.width);
    api->SetSourceResolution(std::min(page.xdpi, page.ydpi));
    int orient = 0;
    float orientConf = 0.0f;
    const char* script = nullptr;
    float scriptConf = 0.0f;
    const bool found = api->DetectOrientationScript(&orient, &orientConf, &script, &scriptConf);
    api->Clear();
    // Without a confident answer degrees keeps the 0 set at the start.
    if (!found || orientConf <= 0.0f) return PGK_WARN_NO_ORIENTATION;
    // Brings the angle into 0 to 359: -90 becomes 270 and 360 becomes 0.
    degrees = ((orient % 360) + 360) % 360;
    return PGK_OK;
}

}  // namespace pgk
