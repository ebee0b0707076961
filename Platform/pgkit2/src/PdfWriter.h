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

    // Creates the document and writes the header. PGK_OK, or PGK_ERR_IO when the file cannot
    // be created or something (a file, a link) is already at `path`. The document is written
    // under a temporary name beside `path`, created exclusively and never through a link;
    // close() gives it its name when it is complete, and a document never closed is removed.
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
    // Completes the document and renames it to its path without replacing anything there.
    // PGK_ERR_IO when that fails (a file that appeared at the path meanwhile keeps the whole
    // document under its temporary name).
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
    // Closes and removes an unfinished document.
    void discard();

    std::FILE* m_file = nullptr;
    std::string m_path;       // the document's name once complete
    std::string m_temporary;  // where it is written until then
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
