// The line store in front of the colour test's reducer: hands on the page's lines one by one,
// each with its coloured pixels repainted (fill colour) where the line half a window above or
// below it is dark at that pixel: the coloured edges that misregistered sensors leave along
// black text. The page's top is padded by repeating its first line; its last half window of
// lines never becomes a middle line and is never handed on.
//
// The store keeps its own copies of the window's lines, so a caller's strip buffer may go
// away between strips.
#pragma once

#include <cstdint>
#include <vector>

#include "Image/KdiImageInfo.h"

class CLineIterator;

class CStoreLine {
public:
    CStoreLine() = default;
    CStoreLine(const CStoreLine&) = delete;
    CStoreLine& operator=(const CStoreLine&) = delete;
    virtual ~CStoreLine() = default;

    // Window height 2n + 1 (5 when n is 0), dark level (50 when 0), fill colour (first sample
    // in the low byte).
    virtual void option_init(const uint8_t* table, int32_t n, uint8_t dark, uint32_t fill);
    void init(const uint8_t* table) { m_table = table; }

    // Takes the next strip. Returns a new iterator (the caller deletes it) when a line is
    // ready, else null. Strips without pixels, lines or line step are refused (null).
    CLineIterator* set_partialImage(const tagKDIIMAGEINFO* strip);
    // Appends the strip's lines to the window until it is full or the strip is exhausted.
    void store();
    // Produces the next output line from the full window and moves the window down.
    void calc();
    bool is_full() const { return m_count >= m_windowHeight; }
    bool IsColor(const uint8_t* pixel) const;

    const uint8_t* Current() const { return m_current; }
    int32_t StripWidth() const { return m_stripWidth; }
    void ClearCurrent() { m_current = nullptr; }
    int32_t WindowHeight() const { return m_windowHeight; }

protected:
    // Line i of the window from the top.
    uint8_t* Window(int32_t i) { return m_ring[static_cast<size_t>((m_head + i) % m_windowHeight)].data(); }
    bool initialize();
    void push(const uint8_t* line);

    const uint8_t* m_table = nullptr;
    int32_t m_windowHeight = 5;
    uint8_t m_dark = 50;
    uint32_t m_fill = 0;
    std::vector<uint8_t> m_output;
    const uint8_t* m_current = nullptr;
    int32_t m_lineBytes = 0;
    int32_t m_stripWidth = 0;
    const tagKDIIMAGEINFO* m_strip = nullptr;
    int32_t m_cursor = 0;
    std::vector<std::vector<uint8_t>> m_ring;
    int32_t m_head = 0;
    int32_t m_count = 0;
};
