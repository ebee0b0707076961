// A PDF file written as its pages arrive. Every page's objects reach the disk before
// addPage returns; close() appends the page tree, catalogue, cross-reference table and
// trailer. Object 1 is the catalogue and object 2 the page tree, both written last.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Recognizer.h"
#include "pgkit2/pgkit2.h"

namespace pgk {

class PdfWriter {
public:
    PdfWriter() = default;
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Creates the file and writes the header. PGK_OK or PGK_ERR_IO.
    int open(const std::string& path, bool compress, int quality);
    void setQuality(int quality) { m_quality = quality; }
    // With languages every page gets an invisible text layer of the words recognised in
    // them (from the recognition pool); empty languages: no text layer.
    void setTextLayer(const std::string& folder, const std::string& languages) {
        m_dataFolder = folder;
        m_languages = languages;
    }
    // Writes one page; the page and area are already checked.
    int addPage(const PGK_PAGEINFO& page, const PGK_RECT& area);
    uint64_t size() const { return m_offset; }
    int close();
    bool isOpen() const { return m_file != nullptr; }

private:
    int newObject();
    bool beginObject(int number);
    bool write(const void* data, std::size_t size);
    bool write(const std::string& s) { return write(s.data(), s.size()); }
    bool writeStream(int number, const std::string& dict, const std::vector<uint8_t>& data);
    bool writeFont();
    std::string textLayer(const std::vector<Word>& words, const PGK_PAGEINFO& page,
                          double pageHeight) const;
    void fail();

    std::FILE* m_file = nullptr;
    uint64_t m_offset = 0;
    bool m_compress = false;
    int m_quality = 75;
    std::string m_dataFolder;
    std::string m_languages;
    std::vector<uint64_t> m_offsets{0};  // by object number; 0 is the free head
    std::vector<int> m_pages;
    int m_font = 0;
};

}  // namespace pgk
