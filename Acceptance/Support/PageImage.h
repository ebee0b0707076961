// Finished pages as a user opens them: a page's pixels after the file's own photometric
// interpretation, so a black-and-white page whose file says "0 is white" reads the same as
// one whose file says "0 is black". Loaders for PNM, TIFF (every page), BMP, JPEG and PDF
// (rendered by pdftoppm).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace acceptance {

struct Page {
    enum class Kind { BlackAndWhite, Grey, Colour };
    int width = 0, height = 0;
    // Three samples a pixel, 0 black .. 255 white, row after row.
    std::vector<uint8_t> rgb;
    // What the file stores: bi-level, one grey channel, or colour.
    Kind kind = Kind::Grey;
    // Dots per inch across the page as the file states it (TIFF); 0 when it states none.
    double xDpi = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    uint8_t grey(int x, int y) const;
    // The page as one grey channel, row after row.
    std::vector<uint8_t> greyPixels() const;
};

const char* KindName(Page::Kind kind);

// Every page of the file; empty with a message in *error when it cannot be read.
std::vector<Page> LoadPnm(const std::string& path, std::string* error);
std::vector<Page> LoadTiff(const std::string& path, std::string* error);
// BMP and JPEG, through the platform's image readers.
std::vector<Page> LoadImageFile(const std::string& path, std::string* error);
// By the file's extension.
std::vector<Page> LoadPages(const std::string& path, std::string* error);
// Writes the page's grey values as a P5 file.
bool WritePgm(const Page& page, const std::string& path);
// Every page of a PDF file rendered at `dpi` in colour (pdftoppm).
std::vector<Page> RenderPdf(const std::string& path, int dpi, std::string* error);

}  // namespace acceptance
