/*
 * Writes one PDF document page by page, noting the byte offset of each object so that the
 * cross-reference table can come last. The order is open, addPage for each page, then close; a
 * null m_file means no document is open. addPage encodes the pixels first, writes the shared font
 * once the first words turn up, and then adds the image, content and page objects. A write error
 * discards the whole document, while a page whose recognition or pixel encoding fails leaves it
 * open without that page.
 */
#include "PdfWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Codecs.h"
#include "G4Encoder.h"
#include "RecognitionPool.h"
#include "kd/PartFiles.h"

namespace pgk {

namespace {

// PDF numbers take no exponent, hence the fixed format. The point is still there while zeros are
// trimmed, so 100.0000 becomes 100 and not 1, and 14.4000 becomes 14.4.
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    // Trim trailing zeros so that whole numbers stay short.
    std::string s(buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// UTF-8 to the two-byte codes of the text font (UTF-16 of the basic plane; others skipped).
std::string hexUtf16(const std::string& utf8) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // The lead byte gives the top bits and the number of continuation bytes, each of which
        // adds six bits. C3 A9 starts with 3 and ends as 3 << 6 | 0x29 = 0xE9, written 00E9.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        int extra;
        if (c < 0x80) { cp = c; extra = 0; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
        else { ++i; continue; }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size() || (static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        // After a broken sequence only the lead byte is passed over, so a valid character right
        // behind it is still decoded.
        i += ok ? extra + 1 : 1;
        // Surrogates and values past FFFF have no single two-byte code. Dropping them keeps the
        // output at exactly four digits per character, which textLayer relies on to count glyphs.
        if (!ok || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        for (int shift = 12; shift >= 0; shift -= 4) out += digits[(cp >> shift) & 0xF];
    }
    return out;
}

// The codes from hexUtf16 are Unicode values already, so this map sends each code to itself. It is
// what lets a reader search and copy the words although they all draw the same glyph.
constexpr const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin\n"
    "12 dict begin\n"
    "begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def\n"
    "/CMapType 2 def\n"
    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
    "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n"
    "endcmap\n"
    "CMapName currentdict /CMap defineresource pop\n"
    "end\nend\n";

// Puts `from` at `to` only when nothing is there: renameat2 with RENAME_NOREPLACE, or a hard
// link and unlink on file systems without the flag.
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean that the flag or the call is not supported. Any other, such as EEXIST,
    // is a real refusal and must not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    // link also fails when the target exists, so the fallback keeps the same promise.
    if (::link(from.c_str(), to.c_str()) != 0) return -1;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

PdfWriter::~PdfWriter() {
    // A file never closed is not a document: it goes with its temporary name.
    discard();
}

// Drops whatever is left of an unfinished document. It may run in any state: each member is reset
// once dealt with, and close empties m_temporary at the end, so the destructor leaves a finished
// file alone.
void PdfWriter::discard() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_path.clear();
}

void PdfWriter::fail() { discard(); }

int PdfWriter::open(const std::string& path, bool compress, int quality) {
    if (path.empty() || m_file) return PGK_ERR_IO;
    // Never replace anything, not even a dangling link.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return PGK_ERR_IO;
    // The document is built under a temporary name in its own folder and renamed into place
    // when it is complete, so its final name never shows a partial file.
    const int fd = kd::createPartFile(path, O_WRONLY, 0666, &m_temporary);
    if (fd < 0) {
        m_temporary.clear();
        return PGK_ERR_IO;
    }
    m_file = ::fdopen(fd, "wb");
    // Without a stream nothing else owns the descriptor, so it is closed by hand before discard
    // unlinks the file.
    if (!m_file) {
        ::close(fd);
        discard();
        return PGK_ERR_IO;
    }
    m_path = path;
    m_compress = compress;
    m_quality = quality;
    m_offset = 0;
    // The index in m_offsets is the object number. Entry 0 is the free entry every cross-reference
    // table starts with, so the first call of newObject returns 3.
    m_offsets.assign(3, 0);  // 1 catalogue, 2 page tree: written at close
    m_pages.clear();
    // 0 means that no font has been written yet, since it can never be a font's object number.
    m_font = 0;
    // The binary comment line tells transfer tools that the file is binary.
    static const char header[] = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    if (!write(header, sizeof header - 1) || std::fflush(m_file) != 0) {
        fail();
        return PGK_ERR_IO;
    }
    return PGK_OK;
}

bool PdfWriter::write(const void* data, std::size_t size) {
    if (!m_file) return false;
    if (size && std::fwrite(data, 1, size, m_file) != size) return false;
    // Counts only what was written in full. The count stands in for the file position in object
    // offsets and startxref, so all output has to pass through here; after the header it is 15.
    m_offset += size;
    return true;
}

// Reserves a number without writing anything, so objects can refer to ones that come later in the
// file. Each reserved number must get its beginObject before close, or its table entry keeps
// offset 0.
int PdfWriter::newObject() {
    m_offsets.push_back(0);
    return static_cast<int>(m_offsets.size() - 1);
}

bool PdfWriter::beginObject(int number) {
    // The offset must be taken before the write, as the table points at the first digit of the
    // object number.
    m_offsets[static_cast<std::size_t>(number)] = m_offset;
    return write(std::to_string(number) + " 0 obj\n");
}

bool PdfWriter::writeStream(int number, const std::string& dict, const std::vector<uint8_t>& data) {
    // /Length counts the data alone; the line break before endstream is not part of it. The chain
    // stops at the first failed write.
    return beginObject(number) &&
           write("<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n") &&
           write(data.data(), data.size()) && write("\nendstream\nendobj\n");
}

bool PdfWriter::writeFont() {
    // The font objects refer to one another, so their numbers are reserved before the first is
    // written.
    const int font = newObject();
    const int cid = newObject();
    const int descriptor = newObject();
    const int cidToGid = newObject();
    const int toUnicode = newObject();
    // Every code draws glyph 1 of the glyph-less font: the words are there to be found, not seen.
    std::vector<uint8_t> map(65536 * 2);
    // Glyph numbers are two bytes, high byte first, so setting the odd bytes gives 0001 for each
    // code.
    for (std::size_t i = 0; i < 65536; ++i) map[2 * i + 1] = 1;
    const std::vector<uint8_t> mapZ = deflateBytes(map);
    const std::vector<uint8_t> cmapZ = deflateBytes(std::string(kToUnicode));
    if (mapZ.empty() || cmapZ.empty()) return false;

    int fontFile = 0;
    std::vector<uint8_t> fontZ;
    std::size_t fontLength = 0;
    // The font program is optional: when pdf.ttf cannot be read, the descriptor leaves out
    // /FontFile2 and the text layer is still written.
    const std::string folder = dataFolder();
    if (!folder.empty()) {
        const std::filesystem::path ttf = std::filesystem::path(folder) / "pdf.ttf";
        if (std::FILE* f = std::fopen(ttf.c_str(), "rb")) {
            std::vector<uint8_t> bytes;
            uint8_t buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
            std::fclose(f);
            // /Length1 is the length of the font before compression, so it is noted here.
            fontLength = bytes.size();
            if (!bytes.empty()) fontZ = deflateBytes(bytes);
            // Reserved only once there is data for it, so that no number goes without an object.
            if (!fontZ.empty()) fontFile = newObject();
        }
    }
    const std::string ref = " 0 R";
    bool ok = beginObject(font) &&
              write("<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H"
                    " /DescendantFonts [" + std::to_string(cid) + ref + "] /ToUnicode " +
                    std::to_string(toUnicode) + ref + " >>\nendobj\n") &&
              beginObject(cid) &&
              write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont"
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                    " /FontDescriptor " + std::to_string(descriptor) + ref + " /DW 500 /CIDToGIDMap " +
                    std::to_string(cidToGid) + ref + " >>\nendobj\n") &&
              beginObject(descriptor) &&
              write("<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 0 500 1000]"
                    " /ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80" +
                    (fontFile ? " /FontFile2 " + std::to_string(fontFile) + ref : std::string()) +
                    " >>\nendobj\n") &&
              writeStream(cidToGid, "/Filter /FlateDecode", mapZ) &&
              writeStream(toUnicode, "/Filter /FlateDecode", cmapZ);
    if (ok && fontFile)
        ok = writeStream(fontFile, "/Filter /FlateDecode /Length1 " + std::to_string(fontLength), fontZ);
    // Set only after every part is written; from then on later pages share this font.
    if (ok) m_font = font;
    return ok;
}

std::string PdfWriter::textLayer(const std::vector<Word>& words, const PGK_PAGEINFO& page,
                                 double pageHeight) const {
    const double sx = 72.0 / page.lXResolution;
    const double sy = 72.0 / page.lYResolution;
    // Rendering mode 3 neither fills nor strokes, so the words can be selected but not seen.
    std::string s = "BT\n3 Tr\n";
    for (const Word& w : words) {
        const std::string hex = hexUtf16(w.utf8);
        // An empty box or a word without codes would make the stretch below divide by zero.
        if (hex.empty() || w.right <= w.left || w.bottom <= w.top) continue;
        const double size = (w.bottom - w.top) * sy;
        const double width = (w.right - w.left) * sx;
        // A word 120 pixels wide and 40 high at 200 dpi is 43.2 by 14.4 points. Five glyphs at
        // that size cover 5 * 14.4 * 0.5 = 36 points, so the stretch is 120 percent. The half em
        // matches /DW 500 in writeFont.
        const std::size_t glyphs = hex.size() / 4;
        // Each glyph is half an em wide; stretch the word over its box.
        const double stretch = 100.0 * width / (static_cast<double>(glyphs) * size * 0.5);
        // Tm sets an absolute position, so each word stands on its own. PDF measures y upwards
        // from the bottom edge: on a page 792 points high, a box bottom at pixel 200 and 200 dpi
        // lies at 792 - 72 = 720.
        s += "/F1 " + num(size) + " Tf " + num(stretch) + " Tz 1 0 0 1 " + num(w.left * sx) + " " +
             num(pageHeight - w.bottom * sy) + " Tm <" + hex + "> Tj\n";
    }
    s += "ET\n";
    return s;
}

int PdfWriter::addPage(const PGK_PAGEINFO& page, const PGK_RECT& area) {
    if (!m_file) return PGK_ERR_STATE;
    // The area is used unchecked, so the caller must pass one that is not empty and lies inside
    // the page.
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    const auto* base = static_cast<const uint8_t*>(page.pImage);

    std::vector<Word> words;
    const bool withText = !m_languages.empty();
    // Recognition comes before any output, so a failure here leaves the file as it was.
    if (withText && !RecognitionPool::shared().take(toGrey(page, area), m_dataFolder, m_languages, words))
        return PGK_ERR_OCR;

    // Pixels of the area, packed, and the image dictionary with its stream.
    std::string dict = "/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                       std::to_string(h);
    std::vector<uint8_t> data;
    if (page.lKind == PGK_KIND_BILEVEL) {
        const std::size_t stride = (static_cast<std::size_t>(w) + 7) / 8;
        std::vector<uint8_t> packed(stride * h, 0);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = base + static_cast<std::size_t>(area.top + y) * page.lSync;
            uint8_t* dst = packed.data() + static_cast<std::size_t>(y) * stride;
            // An area that starts on a byte boundary is copied whole bytes at a time; any other
            // start needs each bit moved.
            if ((area.left & 7) == 0) {
                std::memcpy(dst, src + area.left / 8, stride);
                // Clears the bits past the right edge. For w = 10 the last byte holds two pixels,
                // and 0xFF00 >> 2 cut to a byte is 0xC0.
                if (w & 7) dst[stride - 1] &= static_cast<uint8_t>(0xFF00 >> (w & 7));
            } else {
                for (int x = 0; x < w; ++x) {
                    const int sx = area.left + x;
                    if ((src[sx >> 3] >> (7 - (sx & 7))) & 1) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
                }
            }
        }
        data = encodeG4(packed.data(), w, h, stride);
        dict += " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode"
                " /DecodeParms << /K -1 /Columns " + std::to_string(w) + " /Rows " + std::to_string(h) + " >>";
    } else {
        const int components = page.lKind == PGK_KIND_COLOR ? 3 : 1;
        dict += std::string(" /ColorSpace ") + (components == 3 ? "/DeviceRGB" : "/DeviceGray") +
                " /BitsPerComponent 8";
        // Points at the top left pixel of the area. Both branches below step by lSync from here,
        // so an area narrower than the page needs no crop beforehand.
        const uint8_t* first = base + static_cast<std::size_t>(area.top) * page.lSync +
                               static_cast<std::size_t>(area.left) * components;
        if (m_compress) {
            data = encodeJpeg(first, w, h, static_cast<std::size_t>(page.lSync), components, m_quality,
                              page.lXResolution, page.lYResolution);
            dict += " /Filter /DCTDecode";
        } else {
            const std::size_t row = static_cast<std::size_t>(w) * components;
            std::vector<uint8_t> packed(row * h);
            for (int y = 0; y < h; ++y) {
                const uint8_t* src = first + static_cast<std::size_t>(y) * page.lSync;
                uint8_t* dst = packed.data() + row * y;
                if (components == 1) {
                    std::memcpy(dst, src, row);
                } else {
                    for (int x = 0; x < w; ++x) {  // blue, green, red to red, green, blue
                        dst[3 * x] = src[3 * x + 2];
                        dst[3 * x + 1] = src[3 * x + 1];
                        dst[3 * x + 2] = src[3 * x];
                    }
                }
            }
            data = deflateBytes(packed);
            dict += " /Filter /FlateDecode";
        }
    }
    // Empty is how each encoder reports failure. No object number has been reserved for this page
    // yet, so the document stays usable.
    if (data.empty()) return PGK_ERR_MEMORY;

    // 1700 pixels at 200 dpi make 612 points. Each axis uses its own resolution, so pages with
    // unequal ones keep their proportions.
    const double pw = w * 72.0 / page.lXResolution;
    const double ph = h * 72.0 / page.lYResolution;
    // An image fills the unit square, and the matrix stretches that to the page size.
    std::string content = "q " + num(pw) + " 0 0 " + num(ph) + " 0 0 cm /Im0 Do Q\n";
    if (withText && !words.empty()) {
        // The font is written with the first page that has words, so a document without any
        // carries no font. It has to precede the page's own objects only in time; readers find
        // objects by offset.
        if (!m_font && !writeFont()) {
            fail();
            return PGK_ERR_IO;
        }
        content += textLayer(words, page, ph);
    }
    const std::vector<uint8_t> contentZ = deflateBytes(content);
    if (contentZ.empty()) return PGK_ERR_MEMORY;

    const int image = newObject();
    const int contents = newObject();
    const int pageObj = newObject();
    std::string resources = "/XObject << /Im0 " + std::to_string(image) + " 0 R >>";
    // The content names /F1 only when there are words, so the resource follows the same condition.
    if (m_font && !words.empty()) resources += " /Font << /F1 " + std::to_string(m_font) + " 0 R >>";
    // The flush brings the file on disk level with m_offset after each page and shows a full disk
    // now instead of at close.
    const bool ok = writeStream(image, dict, data) &&
                    writeStream(contents, "/Filter /FlateDecode", contentZ) && beginObject(pageObj) &&
                    write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(pw) + " " + num(ph) +
                          "] /Resources << " + resources + " >> /Contents " + std::to_string(contents) +
                          " 0 R >>\nendobj\n") &&
                    std::fflush(m_file) == 0;
    if (!ok) {
        fail();
        return PGK_ERR_IO;
    }
    // Listed only after all its objects are written, as close builds the page tree from this list.
    m_pages.push_back(pageObj);
    return PGK_OK;
}

int PdfWriter::close() {
    if (!m_file) return PGK_ERR_STATE;
    std::string kids;
    for (int p : m_pages) kids += std::to_string(p) + " 0 R ";
    // Reserved before the table is built, so that the table and /Size count it.
    const int info = newObject();
    char date[32] = "";
    // SOURCE_DATE_EPOCH, the reproducible-output convention, fixes the date, so that the
    // same pages give the same bytes.
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        char* end = nullptr;
        const long long fixed = std::strtoll(epoch, &end, 10);
        // A value that is negative or has trailing characters is ignored, and the current time
        // stays.
        if (end && *end == 0 && fixed >= 0) now = static_cast<std::time_t>(fixed);
    }
    std::tm tmNow{};
    gmtime_r(&now, &tmNow);
    std::strftime(date, sizeof date, "D:%Y%m%d%H%M%SZ", &tmNow);
    bool ok = beginObject(2) &&
              write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(m_pages.size()) +
                    " >>\nendobj\n") &&
              beginObject(1) && write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n") &&
              beginObject(info) &&
              write(std::string("<< /Producer (pgkit2) /CreationDate (") + date + ") >>\nendobj\n");
    // Taken after the last object and before the table, since startxref must give the table's own
    // position.
    const uint64_t xref = m_offset;
    std::string table = "xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n";
    for (std::size_t i = 1; i < m_offsets.size(); ++i) {
        char line[24];
        // Each entry must be exactly 20 bytes, because readers compute its place from the object
        // number: ten digits, five digits, the letter, and a blank with the line break.
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(m_offsets[i]));
        table += line;
    }
    table += "trailer\n<< /Size " + std::to_string(m_offsets.size()) + " /Root 1 0 R /Info " +
             std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    ok = ok && write(table);
    // The call stands before `&& ok` so that it runs even after an earlier failure.
    ok = std::fflush(m_file) == 0 && ok;
    // The data reaches the disk before the rename, so a crash cannot leave the final name on a
    // file whose contents were never stored.
    ok = ::fsync(::fileno(m_file)) == 0 && ok;
    const bool closed = std::fclose(m_file) == 0;
    // The stream is gone even when fclose fails, so the pointer is cleared before discard could
    // close it again.
    m_file = nullptr;
    if (!ok || !closed) {
        discard();
        return PGK_ERR_IO;
    }
    // Complete: it takes its name now, unless something has appeared there meanwhile; then
    // the whole document stays under its temporary name and the close fails.
    if (renameNoReplace(m_temporary, m_path) != 0) {
        // Forgetting the name keeps discard, which the destructor calls, from deleting the
        // finished document.
        m_temporary.clear();
        m_path.clear();
        return PGK_ERR_IO;
    }
    m_temporary.clear();
    m_path.clear();
    return PGK_OK;
}

}  // namespace pgk
