/*
 * Turns a source string into a sheet and tells what reflectance lies at a point of the feed. Parse
 * builds the sheet from a generated kind or from PNM files, then finish() derives the cosine, sine
 * and feed length that the lookups use, so it must run again after a change of size or slant. A
 * lookup rotates the feed point into sheet coordinates, tests it against the sheet's bounds and
 * reads a pixel or computes the pattern there. Generated patterns are hashed from the seed and the
 * position, so no page is stored and a point looks the same each time.
 */
#include "VirtualSheet.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace VirtualScanner {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Reflectances on the 0..1 scale. The paper value also stands for a side with no image.
constexpr double kPaper = 0.88;
constexpr double kInk = 0.06;
// A4 in 1/1200 inch.
constexpr uint32_t kA4Width = 9921;
constexpr uint32_t kA4Length = 14031;
// PNM files are taken as 300 dpi.
constexpr uint32_t kFileScale = 4;

// Hashes two numbers into one; unsigned arithmetic wraps by definition, so results are the same on
// every run. Changing a constant changes the marks on the generated pages.
uint32_t mix(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Text-like marks: lines of words made of small glyphs, paragraphs separated by empty lines.
// (u, v) relative to the text block's top-left corner, 1/1200 inch.
bool inkAt(double u, double v, double blockWidth, uint32_t seed) {
    // Negative positions must go first: the casts below truncate towards zero, so -10 would
    // otherwise count as line or cell 0.
    if (u < 0 || v < 0 || u >= blockWidth) return false;
    const int32_t line = int32_t(v / 300);
    const double inLine = v - line * 300.0;
    if (inLine >= 140) return false;
    // Roughly one line in seven is left empty, which is what separates the paragraphs.
    if (mix(seed, uint32_t(line)) % 7 == 0) return false;
    const int32_t cell = int32_t(u / 480);
    const double inCell = u - cell * 480.0;
    // A word is 160 to 439 units long in a cell of 480, so at least 41 units stay free before the
    // next word.
    const double wordLength = 160 + mix(seed ^ uint32_t(line), uint32_t(cell)) % 280;
    if (inCell >= wordLength) return false;
    const int32_t glyph = int32_t(inCell / 60);
    // The low 12 bits are the glyph's dots, 3 columns by 4 rows. With inCell = 100 and inLine = 80
    // the glyph is 1, the column 2 and the row 2, so bit 8 decides. Column 3 is the gap between
    // glyphs.
    const uint32_t bits = mix(mix(seed, uint32_t(line * 131 + cell)), uint32_t(glyph));
    const int32_t col = int32_t((inCell - glyph * 60.0) / 15);
    const int32_t row = int32_t(inLine / 35);
    if (col >= 3 || row >= 4) return false;
    return (bits >> (row * 3 + col)) & 1u;
}

// Skips white space and '#' comments, then collects characters up to the next white space or '#'.
// It leaves `at` on that delimiter, not past it, which ReadPnm relies on to find binary samples.
// False means the data ended before a token.
bool readToken(const std::string& data, size_t& at, std::string& token) {
    while (at < data.size()) {
        char c = data[at];
        if (c == '#') {
            while (at < data.size() && data[at] != '\n') ++at;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else {
            break;
        }
    }
    token.clear();
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at])) && data[at] != '#')
        token += data[at++];
    return !token.empty();
}

// A slant in degrees: an optional sign, digits, optionally a point and more digits; at most
// kMaxSlant either way.
bool parseDegrees(const std::string& text, double& out) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    const size_t whole = i - digits;
    size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++fraction;
    }
    // The whole text must be used up and hold at least one digit: "3." and ".5" pass, "-" and "."
    // do not. `out` is written only on success.
    if (i != text.size() || whole + fraction == 0 || text.size() > 12) return false;
    const double v = std::strtod(text.c_str(), nullptr);
    if (!(std::fabs(v) <= VirtualSheet::kMaxSlant)) return false;
    out = v;
    return true;
}

// Unsigned decimal of at most nine digits, so a value is at most 999999999 and fits in 32 bits. On
// failure `out` may hold a partial value: "12x" leaves 12.
bool parseNumber(const std::string& token, int64_t& out) {
    if (token.empty() || token.size() > 9) return false;
    out = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::shared_ptr<VirtualSheet> VirtualSheet::Generate(Kind kind, uint32_t seed) {
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<VirtualSheet> sheet(new VirtualSheet());
    sheet->m_kind = kind;
    sheet->m_seed = seed;
    sheet->m_width = kA4Width;
    sheet->m_length = kA4Length;
    switch (kind) {
    case Kind::Text: sheet->m_name = "gen:text"; break;
    case Kind::Blank: sheet->m_name = "gen:blank"; break;
    case Kind::Slanted:
        sheet->m_name = "gen:slant";
        sheet->m_slant = 3.0;
        break;
    case Kind::Card:
        sheet->m_name = "gen:card";
        sheet->m_width = 4044;   // 85.6 mm
        sheet->m_length = 2551;  // 54 mm
        break;
    case Kind::Long:
        sheet->m_name = "gen:long";
        sheet->m_length = 48000;  // 40 inches
        break;
    // An image sheet needs pixels, which Parse loads itself, so there is nothing to generate.
    case Kind::Image: return nullptr;
    }
    sheet->finish();
    return sheet;
}

std::shared_ptr<VirtualSheet> VirtualSheet::Parse(const std::string& source, std::string* error) {
    auto fail = [&](const std::string& message) -> std::shared_ptr<VirtualSheet> {
        if (error) *error = message;
        return nullptr;
    };
    const bool generated = source.rfind("gen:", 0) == 0;
    // A trailing "@DEGREES" slants any sheet. A file name may hold an '@' of its own, so for
    // files only a well-formed angle is taken as one.
    std::string body = source;
    std::optional<double> slant;
    if (size_t at = source.rfind('@'); at != std::string::npos) {
        double degrees = 0;
        if (parseDegrees(source.substr(at + 1), degrees)) {
            slant = degrees;
            body = source.substr(0, at);
        } else if (generated) {
            return fail("bad slant in " + source + " (degrees from -" + std::to_string(int(kMaxSlant)) +
                        " to " + std::to_string(int(kMaxSlant)) + ")");
        }
    }
    std::shared_ptr<VirtualSheet> sheet;
    if (generated) {
        std::vector<std::string> parts;
        // Splits what follows "gen:" at the colons. There is at least one field, and fields may be
        // empty: "gen:text:" gives "text" and "", and the empty seed is refused below.
        for (size_t start = 4;;) {
            const size_t colon = body.find(':', start);
            parts.push_back(body.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        static const std::pair<const char*, Kind> kinds[] = {
            {"text", Kind::Text}, {"blank", Kind::Blank}, {"slant", Kind::Slanted},
            {"card", Kind::Card}, {"long", Kind::Long}};
        // Points into the static table, so it stays valid after the loop; this needs the loop to
        // bind by reference.
        const Kind* kind = nullptr;
        for (const auto& [label, k] : kinds)
            if (parts[0] == label) kind = &k;
        if (!kind) return fail("unknown generated sheet " + source + " (text, blank, slant, card, long)");
        // gen:slant:DEGREES[:SEED]; every other kind gen:KIND[:SEED].
        size_t seedAt = 1;
        std::optional<double> ownSlant;
        // The first field after "slant" is the angle, not a seed: "gen:slant:7" is 7 degrees with
        // seed 1, and a seed of 7 needs "gen:slant:3:7".
        if (*kind == Kind::Slanted && parts.size() > 1) {
            double degrees = 0;
            if (!parseDegrees(parts[1], degrees)) return fail("bad slant in " + source);
            ownSlant = degrees;
            seedAt = 2;
        }
        if (parts.size() > seedAt + 1) return fail("too many fields in " + source);
        uint32_t seed = 1;
        if (parts.size() == seedAt + 1) {
            int64_t n = 0;
            if (!parseNumber(parts[seedAt], n)) return fail("bad seed in " + source);
            seed = uint32_t(n);
        }
        // Only an explicit angle clashes with the suffix. "gen:slant@5" is accepted and replaces
        // the default 3 degrees.
        if (ownSlant && slant) return fail("slant given twice in " + source);
        if (ownSlant) slant = ownSlant;
        sheet = Generate(*kind, seed);
    } else {
        sheet.reset(new VirtualSheet());
        sheet->m_kind = Kind::Image;
        std::string front = body, back;
        // The first comma splits the names, so a front file with a comma in its name cannot be
        // given. "a.pgm," leaves the back name empty and the back blank.
        if (size_t comma = body.find(','); comma != std::string::npos) {
            front = body.substr(0, comma);
            back = body.substr(comma + 1);
        }
        if (!ReadPnm(front, sheet->m_images[0], error)) return nullptr;
        if (!back.empty() && !ReadPnm(back, sheet->m_images[1], error)) return nullptr;
        // The front alone sets the sheet's size; a back image of another size is read by its own
        // pixels in onSheet. The sample limit in ReadPnm keeps the product within 32 bits.
        sheet->m_width = uint32_t(sheet->m_images[0].width) * kFileScale;
        sheet->m_length = uint32_t(sheet->m_images[0].height) * kFileScale;
    }
    sheet->m_name = source;
    // The slant must be stored before finish(), which derives the rotation and feed length from
    // it. For a generated sheet this second run replaces the values Generate computed.
    if (slant) sheet->m_slant = *slant;
    sheet->finish();
    return sheet;
}

bool VirtualSheet::ReadSheetFile(const std::string& path, std::string& data, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = path + ": " + message;
        return false;
    };
    // Without O_NONBLOCK opening a FIFO waits for a writer; the file type is then checked on
    // what was opened, so nothing is read from a device, a FIFO or a folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(std::string("cannot open (") + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (uint64_t(st.st_size) > kMaxSheetFileBytes) {
        ::close(fd);
        return fail("too large for a sheet (" + std::to_string(st.st_size) + " bytes, at most " +
                    std::to_string(kMaxSheetFileBytes) + ")");
    }
    data.resize(size_t(st.st_size));
    size_t got = 0;
    // read may return fewer bytes than asked, so it is repeated; the size taken above is the limit
    // even if the file grows meanwhile.
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    data.resize(got);  // a file that shrank meanwhile is read as far as it goes
    return true;
}

bool VirtualSheet::ReadPnm(const std::string& path, Raster& out, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = path + ": " + message;
        return false;
    };
    std::string data;
    if (!ReadSheetFile(path, data, error)) return false;
    size_t at = 0;
    std::string magic, token;
    if (!readToken(data, at, magic) || magic.size() != 2 || magic[0] != 'P')
        return fail("not a PNM file");
    const char form = magic[1];
    if (form != '2' && form != '3' && form != '5' && form != '6') return fail("unsupported PNM form " + magic);
    int64_t width = 0, height = 0, maxValue = 0;
    if (!readToken(data, at, token) || !parseNumber(token, width) || !readToken(data, at, token) ||
        !parseNumber(token, height) || !readToken(data, at, token) || !parseNumber(token, maxValue))
        return fail("bad header");
    // maxValue must not be zero because onSheet divides by it, and up to 65535 it fits the 16-bit
    // samples.
    if (width <= 0 || height <= 0 || maxValue <= 0 || maxValue > 65535) return fail("bad header values");
    const int channels = (form == '3' || form == '6') ? 3 : 1;
    // Cannot overflow: both sizes have at most nine digits, so the product stays below 3e18,
    // within int64_t. The limit can therefore be tested after multiplying.
    const int64_t count = width * height * channels;
    if (count > int64_t(kMaxSheetSamples)) return fail("image too large for a sheet");
    out.width = int32_t(width);
    out.height = int32_t(height);
    out.channels = channels;
    out.maxValue = uint16_t(maxValue);
    out.samples.assign(size_t(count), 0);
    if (form == '2' || form == '3') {
        for (int64_t i = 0; i < count; ++i) {
            int64_t v = 0;
            if (!readToken(data, at, token) || !parseNumber(token, v) || v > maxValue)
                return fail("bad sample");
            out.samples[size_t(i)] = uint16_t(v);
        }
    } else {
        // Exactly one byte is skipped, since the first sample may itself have the value of a white
        // space character.
        ++at;  // the single white space after the header
        const int bytes = maxValue > 255 ? 2 : 1;
        // If the header ended the data, `at` is now one past the size; testing that first keeps
        // the unsigned subtraction from wrapping.
        if (at > data.size() || data.size() - at < size_t(count * bytes)) return fail("truncated data");
        const auto* p = reinterpret_cast<const uint8_t*>(data.data() + at);
        for (int64_t i = 0; i < count; ++i) {
            // Two-byte samples have the high byte first: bytes 1 and 2 give 258. Values above
            // maxValue are cut to it, so that reflectance never exceeds 1.
            uint32_t v = bytes == 2 ? (uint32_t(p[2 * i]) << 8) | p[2 * i + 1] : p[i];
            out.samples[size_t(i)] = uint16_t(std::min<uint32_t>(v, uint32_t(maxValue)));
        }
    }
    return true;
}

void VirtualSheet::finish() {
    const double t = m_slant * kPi / 180.0;
    m_cos = std::cos(t);
    m_sin = std::sin(t);
    // Height of the slanted sheet's bounding box; the cosine needs no fabs as the slant is at most
    // 45 degrees. A4 at 3 degrees: 519.23 + 14011.77 gives 14531. The small subtraction keeps
    // rounding noise from adding a whole unit.
    m_feedLength = uint32_t(std::ceil(m_width * std::fabs(m_sin) + m_length * m_cos - 1e-9));
}

bool VirtualSheet::ParseSlant(const std::string& text, double& degrees) { return parseDegrees(text, degrees); }

uint32_t VirtualSheet::feedLength() const { return m_feedLength; }

// Rotates about the sheet's centre, which lies at half the feed width and half the feed length.
// With no slant and a feed 10200 wide, x = 139.5 gives u = 0 on the front of an A4 sheet and u =
// 9921, just off the sheet, on the back.
void VirtualSheet::toSheet(int side, double x, double y, double feedWidth, double& u, double& v) const {
    const double dx = x - feedWidth / 2;
    const double dy = y - m_feedLength / 2.0;
    // Both faces lie at the same place on the feed (it is one sheet); the back's own
    // left-to-right runs the other way, its left edge behind the front's right edge.
    const double across = m_cos * dx + m_sin * dy;
    u = (side == 1 ? -across : across) + m_width / 2.0;
    v = -m_sin * dx + m_cos * dy + m_length / 2.0;
}

double VirtualSheet::atFeed(int side, double x, double y, int channel, double feedWidth) const {
    double u, v;
    toSheet(side, x, y, feedWidth, u, v);
    if (u < 0 || v < 0 || u >= m_width || v >= m_length) return -1.0;
    return onSheet(side, u, v, channel);
}

// Runs seenLine for a single point, so both follow the same rules for sheet, shadow and backing.
// `channel` must be 0 to 2.
double VirtualSheet::seenAt(int side, double x, double y, int channel, double feedWidth, double backing,
                            Shadows shadows) const {
    double rgb[3];
    seenLine(side, x, 0.0, 1, y, feedWidth, backing, shadows, {&rgb[0], &rgb[1], &rgb[2]});
    return rgb[channel];
}

void VirtualSheet::seenLine(int side, double x0, double dx, int32_t n, double y, double feedWidth,
                            double backing, Shadows shadows, const std::array<double*, 3>& out) const {
    // Along a line of the feed the sheet's coordinates change by fixed steps.
    double u, v;
    // Only the first point is rotated; the others are reached by adding du and dv. On the back du
    // changes sign, matching the mirroring in toSheet.
    toSheet(side, x0, y, feedWidth, u, v);
    const double across = m_cos * dx;
    const double du = side == 1 ? -across : across, dv = -m_sin * dx;
    const double shadow = backing * kShadowShare;
    for (int32_t i = 0; i < n; ++i, u += du, v += dv) {
        double value = backing;
        // Beyond the left and right edges there is plain backing; shadows lie only within the
        // sheet's width.
        if (u >= 0 && u < m_width) {
            if (v >= 0 && v < m_length) {
                double rgb[3];
                onSheet(side, u, v, rgb);
                for (int c = 0; c < 3; ++c) out[c][i] = rgb[c];
                continue;
            }
            const bool leading = v < 0 && v >= -kShadowWidth;
            const bool trailing = v >= m_length && v < m_length + kShadowWidth;
            // Each test excludes only the opposite setting, so Both lets either shadow through. A
            // backing of 0.8 is seen as 0.2 there.
            if ((leading && shadows != Shadows::Trailing) || (trailing && shadows != Shadows::Leading))
                value = shadow;
        }
        for (int c = 0; c < 3; ++c) out[c][i] = value;
    }
}

double VirtualSheet::onSheet(int side, double u, double v, int channel) const {
    double rgb[3];
    onSheet(side, u, v, rgb);
    return rgb[channel];
}

// The point must already be known to lie on the sheet: callers test the bounds, and negative
// coordinates would index outside the samples.
void VirtualSheet::onSheet(int side, double u, double v, double rgb[3]) const {
    if (m_kind != Kind::Image) return generated(side, u, v, rgb);
    const Raster& r = m_images[side == 1 ? 1 : 0];
    // Only the back can be empty here, as Parse fails without a front image.
    if (r.samples.empty()) {
        rgb[0] = rgb[1] = rgb[2] = kPaper;
        return;
    }
    // The limit matters for a back image smaller than the front: its last column and row are
    // repeated. At u = 4000 a back 500 pixels wide gives pixel 499, not 1000.
    const int32_t px = std::min(r.width - 1, int32_t(u / kFileScale));
    const int32_t py = std::min(r.height - 1, int32_t(v / kFileScale));
    const uint16_t* s = &r.samples[(size_t(py) * size_t(r.width) + size_t(px)) * size_t(r.channels)];
    for (int c = 0; c < 3; ++c) rgb[c] = double(s[r.channels == 3 ? c : 0]) / r.maxValue;
}

void VirtualSheet::generated(int side, double u, double v, double rgb[3]) const {
    auto fill = [&](double value) { rgb[0] = rgb[1] = rgb[2] = value; };
    switch (m_kind) {
    case Kind::Blank: return fill(kPaper);
    case Kind::Card: {
        static const double tint[3] = {0.62, 0.76, 0.90};
        // Tested before the text, and on the front only, so the photo wins where the two would
        // meet.
        if (side == 0 && u > 200 && u < 1300 && v > 500 && v < 2100) return fill(0.25);  // photo
        if (inkAt(u - 1500, v - 400, m_width - 1700.0, m_seed + uint32_t(side))) return fill(kInk);
        if (side != 0) return fill(kPaper);
        for (int c = 0; c < 3; ++c) rgb[c] = tint[c];
        return;
    }
    case Kind::Text:
    case Kind::Slanted:
    case Kind::Long: {
        // Only the Text kind is printed on both sides; slanted and long sheets have a blank back.
        const bool textBack = m_kind == Kind::Text;
        if (side == 1 && !textBack) return fill(kPaper);
        // A different seed for the back keeps its words from repeating the front's.
        const uint32_t seed = side == 0 ? m_seed : m_seed ^ 0x5A5A5A5Au;
        if (side == 0 && v >= 1200 && v < 1440 && u >= 1200 && u < 4800) {
            static const double heading[3] = {0.72, 0.18, 0.16};
            for (int c = 0; c < 3; ++c) rgb[c] = heading[c];
            return;
        }
        // The text block keeps 1200 units free left and right and starts below the heading, which
        // ends at 1440. It has no lower limit, so lines run to the sheet's end.
        return fill(inkAt(u - 1200, v - 1800, m_width - 2400.0, seed) ? kInk : kPaper);
    }
    case Kind::Image: break;
    }
    fill(kPaper);
}

}  // namespace VirtualScanner
