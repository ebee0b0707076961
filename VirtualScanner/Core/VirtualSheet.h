// A sheet for the virtual scanner: its size, its slant on the feed and what each side looks
// like. Sheets are generated (text-like pages, blank pages, slanted pages, cards, long pages)
// or read from PNM files (P2, P3, P5, P6; taken as 300 dpi). Reflectance is 0..1.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VirtualScanner {

class VirtualSheet {
public:
    enum class Kind { Text, Blank, Slanted, Card, Long, Image };

    // "gen:text", "gen:blank", "gen:card", "gen:long" (optionally ":SEED"), "gen:slant" (3
    // degrees) or "gen:slant:DEGREES" (optionally ":SEED"), a PNM file for the front (back
    // blank), or "FRONT,BACK" with two files; any of them may end in "@DEGREES" to lie
    // slanted by that much (not with "gen:slant:DEGREES"). Degrees: a decimal number from
    // -kMaxSlant to kMaxSlant; positive turns the sheet clockwise as its front is seen (its
    // top-right corner later on the feed than its top-left one). Null and a message in
    // *error for anything else.
    static std::shared_ptr<VirtualSheet> Parse(const std::string& source, std::string* error);
    static std::shared_ptr<VirtualSheet> Generate(Kind kind, uint32_t seed = 1);
    // The DEGREES of a slant suffix ("-7.5", "3"); false when it is not one.
    static bool ParseSlant(const std::string& text, double& degrees);

    Kind kind() const { return m_kind; }
    const std::string& name() const { return m_name; }
    bool isCard() const { return m_kind == Kind::Card; }
    // Size of the sheet itself, 1/1200 inch.
    uint32_t width() const { return m_width; }
    uint32_t length() const { return m_length; }
    double slantDegrees() const { return m_slant; }
    // Length it covers on the feed once slanted (its bounding box), 1/1200 inch.
    uint32_t feedLength() const;
    // Reflectance at a point of the feed: x across the feed from its left edge, y from the
    // sheet's leading edge, both 1/1200 inch; feedWidth is the width of the feed, the sheet
    // lies centred on it. Outside the sheet: a negative value.
    double atFeed(int side, double x, double y, int channel, double feedWidth) const;
    // What a sensor sees at a point of the feed (as atFeed): the sheet where it lies, else the
    // backing of reflectance `backing`, darkened to kShadowShare of it in the thin line the
    // sheet's leading and trailing edges cast on it, kShadowWidth deep, measured across the
    // edge (so it follows a slanted edge). Lit from one face only, a sensor sees the shadows
    // of both edges; with both faces lit (a duplex scan) the other lamp fills one of them in,
    // and the front sees only the trailing edge's shadow, the back only the leading edge's.
    enum class Shadows { Both, Leading, Trailing };
    double seenAt(int side, double x, double y, int channel, double feedWidth, double backing,
                  Shadows shadows = Shadows::Both) const;
    static constexpr double kMaxSlant = 45.0;
    // The largest sheet a file may hold: the maximum scan width by the maximum scan length at
    // 300 dpi in colour (2552 x 4200 pixels, three samples each); narrower sheets may be
    // longer by as much. A file may take up to six bytes a sample (the plain forms' "65535 ")
    // plus its header; anything larger, and anything but a regular file, is refused before
    // it is read.
    static constexpr uint64_t kMaxSheetSamples = 2552ull * 4200ull * 3ull;
    static constexpr uint64_t kMaxSheetFileBytes = kMaxSheetSamples * 6 + 65536;
    static constexpr double kShadowWidth = 16.0;  // 1/1200 inch: 4 lines at 300 dpi
    static constexpr double kShadowShare = 0.25;

    // seenAt for n points of a line of the feed, from x0 in steps of dx at y, for the three
    // channels at once: out[c][i].
    void seenLine(int side, double x0, double dx, int32_t n, double y, double feedWidth, double backing,
                  Shadows shadows, const std::array<double*, 3>& out) const;

private:
    VirtualSheet() = default;
    void finish();
    // (u, v) on the sheet, 1/1200 inch from its top-left corner, of a point of the feed.
    void toSheet(int side, double x, double y, double feedWidth, double& u, double& v) const;
    double onSheet(int side, double u, double v, int channel) const;
    void onSheet(int side, double u, double v, double rgb[3]) const;
    void generated(int side, double u, double v, double rgb[3]) const;

    struct Raster {
        int32_t width = 0, height = 0, channels = 0;
        std::vector<uint16_t> samples;
        uint16_t maxValue = 255;
    };
    static bool ReadPnm(const std::string& path, Raster& out, std::string* error);
    static bool ReadSheetFile(const std::string& path, std::string& data, std::string* error);

    Kind m_kind = Kind::Blank;
    std::string m_name;
    uint32_t m_width = 0, m_length = 0;
    double m_slant = 0.0;
    double m_cos = 1.0, m_sin = 0.0;   // of the slant
    uint32_t m_feedLength = 0;
    uint32_t m_seed = 1;
    Raster m_images[2];
};

}  // namespace VirtualScanner
