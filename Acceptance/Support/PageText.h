// Reading a finished page's words: OCR of its pixels, the text layer of a PDF file, and
// how many of a side's words a reading holds.
#pragma once

#include <set>
#include <string>

#include "PageImage.h"

namespace acceptance {

// The page's text as tesseract (English) reads it at `dpi`; empty when tesseract cannot start.
std::string OcrText(const Page& page, int dpi);

// The text layer of every page of a PDF file (pdftotext), pages separated by form feeds.
std::string PdfText(const std::string& path, std::string* error);

// The words of a text: lower case, letters only, four letters or more.
std::set<std::string> Words(const std::string& text);

// Share of the words of `expected` found in `read`.
double WordsFound(const std::string& expected, const std::string& read);

// The file's content, or empty.
std::string ReadTextFile(const std::string& path);

}  // namespace acceptance
