// acceptance-ocr PGM_FILE DPI: prints what tesseract (English) reads on the page. A program
// of its own so the test can start it with OMP_THREAD_LIMIT=1: tesseract's worker threads
// spin while they wait, which on a loaded machine costs minutes a page, and the limit is
// read once when the OpenMP runtime loads, before any code of the test could set it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tesseract/baseapi.h>

#include "PageImage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: acceptance-ocr PGM_FILE DPI\n");
        return 2;
    }
    std::string error;
    const std::vector<acceptance::Page> pages = acceptance::LoadPnm(argv[1], &error);
    if (pages.size() != 1) {
        std::fprintf(stderr, "acceptance-ocr: %s\n", error.c_str());
        return 1;
    }
    const acceptance::Page& page = pages.front();
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
        std::fprintf(stderr, "acceptance-ocr: tesseract cannot start (English data missing?)\n");
        return 1;
    }
    const std::vector<uint8_t> grey = page.greyPixels();
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(grey.data(), page.width, page.height, 1, page.width);
    api.SetSourceResolution(std::atoi(argv[2]));
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    std::fputs(text ? text.get() : "", stdout);
    return 0;
}
