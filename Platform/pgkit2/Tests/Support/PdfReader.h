// A small reader of the PDF files pgkit2 writes, for tests: checks the cross-reference table
// against the objects it points at, and lists pages with their size, image and words.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <zlib.h>

namespace pgktest {

// Filled from the image dictionary. A number missing there is read as -1 and a missing name as an
// empty string, so the defaults only remain when no image was read.
struct PdfImage {
    int width = 0;
    int height = 0;
    int bits = 0;
    std::string filter;      // FlateDecode, DCTDecode, CCITTFaxDecode
    std::string colorSpace;  // DeviceRGB, DeviceGray
    std::vector<uint8_t> data;  // the stream as stored
};

struct PdfPage {
    double width = 0;  // points
    double height = 0;
    PdfImage image;
    // One entry for each string shown with Tj, converted to UTF-8.
    std::vector<std::string> words;  // the text layer, in order
    bool invisibleText = false;       // the text is drawn in render mode 3
};

// valid becomes true only after every check has passed. After a failure, error gives the reason,
// and pages may hold the pages read up to that point.
struct PdfFile {
    bool valid = false;
    std::string error;
    std::vector<PdfPage> pages;
};

// Unpacks zlib data of any length through a fixed buffer. Damaged or cut-off input ends the loop,
// and what was unpacked until then is returned without an error.
inline std::vector<uint8_t> inflateAll(const std::vector<uint8_t>& z) {
    std::vector<uint8_t> out;
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return out;
    // zlib declares the input pointer as non-const, but inflate does not write through it.
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = static_cast<uInt>(z.size());
    uint8_t buf[65536];
    int rc;
    do {
        s.next_out = buf;
        s.avail_out = sizeof buf;
        rc = inflate(&s, Z_NO_FLUSH);
        // avail_out is the part of the buffer left unused, so the difference is what this round
        // produced.
        out.insert(out.end(), buf, buf + (sizeof buf - s.avail_out));
    } while (rc == Z_OK);
    inflateEnd(&s);
    return out;
}

// Reads strictly, in the exact spacing and line ends the checks below expect, and not as a general
// PDF reader. read() fills m_offsets first; dict() and stream() find objects only through it.
class PdfReader {
public:
    explicit PdfReader(std::string bytes) : m_b(std::move(bytes)) {}

    PdfFile read() {
        PdfFile f;
        // Returns a copy of f with the reason set and valid still false.
        auto fail = [&](const std::string& why) {
            f.error = why;
            return f;
        };
        if (m_b.rfind("%PDF-1.", 0) != 0) return fail("no header");
        // The search runs from the end, so the last startxref in the file counts.
        const std::size_t sx = m_b.rfind("startxref\n");
        if (sx == std::string::npos) return fail("no startxref");
        if (m_b.size() < 6 || m_b.compare(m_b.size() - 6, 6, "%%EOF\n") != 0) return fail("no %%EOF");
        // The 10 skipped characters are "startxref" and its newline; the number after them is a
        // byte offset from the start of the file.
        const std::size_t xref = std::stoull(m_b.substr(sx + 10));
        if (m_b.compare(xref, 5, "xref\n") != 0) return fail("startxref does not point at xref");
        std::size_t pos = xref + 5;
        // The table header holds two numbers, as in "0 12": the first object number and the count
        // of entries. Only this one section is read, so it has to cover all objects.
        const std::size_t first = std::stoul(m_b.substr(pos));
        pos = m_b.find(' ', pos) + 1;
        const std::size_t count = std::stoul(m_b.substr(pos));
        pos = m_b.find('\n', pos) + 1;
        if (first != 0) return fail("xref does not start at 0");
        // Each entry is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a
        // space, the type letter at index 17 and a two-byte line end. Because the table starts at
        // 0, i is also the object number.
        for (std::size_t i = 0; i < count; ++i, pos += 20) {
            const std::string entry = m_b.substr(pos, 20);
            if (entry.size() != 20 || (entry[18] != '\r' && entry[18] != ' ') || entry[19] != '\n')
                return fail("xref entry not 20 bytes");
            // Free entries, such as the one for object 0, point at no object and get no offset.
            if (entry[17] != 'n') continue;
            const std::size_t off = std::stoull(entry.substr(0, 10));
            const std::string head = std::to_string(i) + " 0 obj";
            // The offset must land exactly on the object's own header, so entry 7 has to point at
            // "7 0 obj".
            if (m_b.compare(off, head.size(), head) != 0) return fail("xref offset of " + std::to_string(i) + " wrong");
            m_offsets[static_cast<int>(i)] = off;
        }
        // After the loop, pos stands right behind the last entry, so a wrong count shows up here.
        if (m_b.compare(pos, 8, "trailer\n") != 0) return fail("no trailer after xref");
        const std::string trailer = m_b.substr(pos, sx - pos);
        if (intKey(trailer, "Size") != static_cast<long>(count)) return fail("trailer /Size differs");
        const int root = refKey(trailer, "Root");
        // A missing /Root gives -1, for which dict() returns an empty string, and the next check
        // then fails.
        const std::string catalog = dict(root);
        if (catalog.find("/Type /Catalog") == std::string::npos) return fail("root is not a catalogue");
        const std::string pagesDict = dict(refKey(catalog, "Pages"));
        const long declared = intKey(pagesDict, "Count");
        std::smatch m;
        std::string kids = pagesDict.substr(pagesDict.find("/Kids"));
        // Cutting at the bracket keeps references that follow the array from being taken for
        // pages.
        kids = kids.substr(0, kids.find(']'));
        static const std::regex refRe("(\\d+) 0 R");
        // Each kid is read as a page itself; nested page tree nodes are not followed.
        for (auto it = std::sregex_iterator(kids.begin(), kids.end(), refRe); it != std::sregex_iterator(); ++it) {
            PdfPage p;
            const std::string pd = dict(std::stoi((*it)[1]));
            // Only a box that starts at 0 0 is accepted, so its last two numbers are the width and
            // height.
            static const std::regex boxRe("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]");
            if (!std::regex_search(pd, m, boxRe)) return fail("page without MediaBox");
            p.width = std::stod(m[1]);
            p.height = std::stod(m[2]);
            // The match results point into the string searched, so the text is kept in a named
            // variable while m is in use.
            const std::string res = pd.substr(pd.find("/Resources"));
            static const std::regex imRe("/Im0 (\\d+) 0 R");
            if (!std::regex_search(res, m, imRe)) return fail("page without image");
            std::string imDict;
            if (!stream(std::stoi(m[1]), imDict, p.image.data)) return fail("bad image stream");
            p.image.width = static_cast<int>(intKey(imDict, "Width"));
            p.image.height = static_cast<int>(intKey(imDict, "Height"));
            p.image.bits = static_cast<int>(intKey(imDict, "BitsPerComponent"));
            p.image.filter = nameKey(imDict, "Filter");
            p.image.colorSpace = nameKey(imDict, "ColorSpace");
            std::string cDict;
            std::vector<uint8_t> content;
            if (!stream(refKey(pd, "Contents"), cDict, content)) return fail("bad content stream");
            // Only the page content is unpacked, since it is searched for text operators below.
            // The image bytes stay as stored.
            if (nameKey(cDict, "Filter") == "FlateDecode") content = inflateAll(content);
            const std::string text(content.begin(), content.end());
            p.invisibleText = text.find("3 Tr") != std::string::npos;
            // Matches hexadecimal strings in capital digits: "<00480069> Tj" becomes the word
            // "Hi".
            static const std::regex tjRe("<([0-9A-F]*)> Tj");
            for (auto t = std::sregex_iterator(text.begin(), text.end(), tjRe); t != std::sregex_iterator(); ++t)
                p.words.push_back(utf16HexToUtf8((*t)[1]));
            f.pages.push_back(std::move(p));
        }
        // A missing /Count is read as -1 and can never equal the number of pages.
        if (declared != static_cast<long>(f.pages.size())) return fail("/Count differs from /Kids");
        f.valid = true;
        return f;
    }

private:
    // Expects one space between key and number and gives -1 when there is no match. The key goes
    // into the pattern unescaped, so it must be plain letters.
    static long intKey(const std::string& d, const std::string& key) {
        std::smatch m;
        const std::regex re("/" + key + " (-?\\d+)");
        return std::regex_search(d, m, re) ? std::stol(m[1]) : -1;
    }
    // The -1 for a missing reference is never an object number, so dict() and stream() treat it as
    // an unknown object.
    static int refKey(const std::string& d, const std::string& key) {
        std::smatch m;
        const std::regex re("/" + key + " (\\d+) 0 R");
        return std::regex_search(d, m, re) ? std::stoi(m[1]) : -1;
    }
    // Returns the name without its slash. A missing key, or a value that is an array, gives an
    // empty string.
    static std::string nameKey(const std::string& d, const std::string& key) {
        std::smatch m;
        const std::regex re("/" + key + " /([A-Za-z0-9]+)");
        return std::regex_search(d, m, re) ? std::string(m[1]) : std::string();
    }
    std::string dict(int obj) const {
        auto it = m_offsets.find(obj);
        if (it == m_offsets.end()) return {};
        const std::size_t end = m_b.find("endobj", it->second);
        std::string body = m_b.substr(it->second, end - it->second);
        // The text ends before the stream data, so binary bytes cannot be mistaken for keys.
        const std::size_t s = body.find("stream\n");
        return s == std::string::npos ? body : body.substr(0, s);
    }
    // The stream of an object, by its /Length, which must be followed by endstream.
    bool stream(int obj, std::string& dictOut, std::vector<uint8_t>& data) const {
        auto it = m_offsets.find(obj);
        if (it == m_offsets.end()) return false;
        const std::size_t s = m_b.find(">>\nstream\n", it->second);
        if (s == std::string::npos) return false;
        dictOut = m_b.substr(it->second, s - it->second);
        const long len = intKey(dictOut, "Length");
        // The 10 bytes skipped are ">>", a newline, "stream" and another newline.
        const std::size_t begin = s + 10;
        // A missing /Length arrives as -1 and is refused, as is a length that runs past the end of
        // the file.
        if (len < 0 || begin + len > m_b.size()) return false;
        if (m_b.compare(begin + len, 11, "\nendstream\n") != 0) return false;
        data.assign(m_b.begin() + begin, m_b.begin() + begin + len);
        return true;
    }
    static std::string utf16HexToUtf8(const std::string& hex) {
        std::string out;
        // Takes four digits at a time, one UTF-16 unit each; a shorter rest at the end is dropped.
        for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
            const unsigned cp = std::stoul(hex.substr(i, 4), nullptr, 16);
            if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp < 0x800) {
                // Two bytes for units from 0x80 to 0x7FF: 00E9 becomes C3 A9.
                out += static_cast<char>(0xC0 | (cp >> 6));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            } else {
                // Three bytes from 0x800 on: 4E2D becomes E4 B8 AD.
                out += static_cast<char>(0xE0 | (cp >> 12));
                out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
        return out;
    }

    // The whole file. It must stay unchanged after construction, because the offsets index into
    // it.
    std::string m_b;
    // Object number to the byte offset of its header, for the objects in use only.
    std::map<int, std::size_t> m_offsets;
};

// A file that cannot be opened gives an empty string, which readPdf then reports as "no header".
// Binary mode keeps the bytes and their offsets exact.
inline std::string readFile(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

inline PdfFile readPdf(const std::string& path) { return PdfReader(readFile(path)).read(); }

}  // namespace pgktest
