// Text recognition for the text layer on workers of the library's own.
//
// Tesseract runs single-threaded inside each engine (its OpenMP teams would fight a busy
// machine's load); pages are recognised in parallel instead, one engine per worker, with
// at most as many workers as the machine has cores. A page handed ahead (PGKC_sprecognize)
// is recognised while earlier pages are written; writing the same pixels later takes the
// words found. Every page is recognised by an engine cleared of what earlier pages taught
// it, so the words, and the file, do not depend on which worker took the page or when.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Recognizer.h"

namespace pgk {

class RecognitionPool {
public:
    static RecognitionPool& shared();

    // Starts recognising `page` unless the same page in the same languages is known already.
    void start(GreyPage page, const std::string& folder, const std::string& languages);
    // Returns once a page started earlier is recognised; at once when none was started.
    void wait(const GreyPage& page, const std::string& folder, const std::string& languages);
    // The words of `page`: those of a page started earlier (waiting for them when needed),
    // else recognised now by a worker. The page is forgotten afterwards. False when
    // recognition failed.
    bool take(const GreyPage& page, const std::string& folder, const std::string& languages,
              std::vector<Word>& words);
    // Makes an engine for the languages and keeps it for the workers; false when tesseract
    // cannot load them.
    bool prepare(const std::string& folder, const std::string& languages);
    // Ends the engines no worker is using (an output file was closed).
    void releaseIdleEngines();

    // Most workers at a time: the machine's cores.
    static std::size_t maxWorkers();

private:
    RecognitionPool() = default;
    struct Impl;
    Impl& impl();
};

// Makes tesseract's OpenMP regions on the calling thread run on that thread alone. Once per
// thread; every thread that calls into tesseract calls it first.
void runTesseractSingleThreaded();

}  // namespace pgk
