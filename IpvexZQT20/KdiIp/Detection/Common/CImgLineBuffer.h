// Queue of image lines for the duplex engines' line filters. Lines are held by pointer while
// a band is being fed; stackRemainImg copies the queued lines that the queue does not own
// yet, so the caller may free the band. Line numbers are absolute: the front line is `base`.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "Detection/Image/CImg.h"
#include "IpvexExport.h"

class IPVEX_EXPORT CImgLineBuffer {
public:
    // Takes the geometry of the searched channel, drops any queued lines, base 0.
    void init(const CImg::tagIMGSET& image);
    void push_back(const uint8_t* line) { m_lines.push_back({line, nullptr}); }
    // Frees the front line when it is an owned copy; base + 1.
    void pop_front();
    // Copies every queued line that is not owned yet. false when memory is short (the
    // lines stay referenced).
    bool stackRemainImg();

    int32_t getQueLine() const { return static_cast<int32_t>(m_lines.size()); }
    int32_t base() const { return m_base; }
    int32_t newest() const { return m_base + getQueLine() - 1; }
    // Sample of column x on absolute line y (which must be queued).
    uint8_t at(int32_t x, int32_t y) const { return m_lines[static_cast<size_t>(y - m_base)].p[static_cast<size_t>(x) * m_step]; }
    // The first sample of absolute line y (which must be queued); column x is at x * step().
    const uint8_t* line(int32_t y) const { return m_lines[static_cast<size_t>(y - m_base)].p; }
    int32_t step() const { return m_step; }
    int32_t lineBytes() const { return m_lineBytes; }

private:
    struct Line {
        const uint8_t* p;
        std::unique_ptr<uint8_t[]> own;
    };
    std::deque<Line> m_lines;
    int32_t m_base = 0;
    int32_t m_lineBytes = 0;
    int32_t m_step = 1;
    bool m_sideBySide = false;
};
