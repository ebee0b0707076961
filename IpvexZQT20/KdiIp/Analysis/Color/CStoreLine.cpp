/*
 * Keeps a sliding window of page lines in a ring and produces one repainted copy of the middle
 * line at a time. set_partialImage fills the window from a strip and makes the first line; each
 * calc then drops the top line and refills from the same strip. A window left short at the end of
 * a strip is kept and completed by the next one.
 */
#include "Analysis/Color/CStoreLine.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Analysis/Color/CLineIterator.h"

void CStoreLine::option_init(const uint8_t* table, int32_t n, uint8_t dark, uint32_t fill) {
    // Only the pointer is kept, so the table must outlive the store's use of it.
    m_table = table;
    m_windowHeight = n > 0 ? 2 * n + 1 : 5;
    m_dark = dark != 0 ? dark : 50;
    m_fill = fill;
}

bool CStoreLine::IsColor(const uint8_t* p) const {
    const uint8_t mx = std::max({p[0], p[1], p[2]});
    const uint8_t mn = std::min({p[0], p[1], p[2]});
    return m_table && mx - mn > m_table[mx];
}

bool CStoreLine::initialize() {
    try {
        m_ring.assign(static_cast<size_t>(m_windowHeight), std::vector<uint8_t>(static_cast<size_t>(m_lineBytes), 0));
        m_output.assign(static_cast<size_t>(m_lineBytes), 0);
    } catch (const std::bad_alloc&) {
        m_ring.clear();
        m_output.clear();
        return false;
    }
    m_head = 0;
    m_count = 0;
    for (int32_t i = 0; i < m_windowHeight / 2; ++i) push(m_strip->lpImage);
    return true;
}

void CStoreLine::push(const uint8_t* line) {
    std::vector<uint8_t>& slot = m_ring[static_cast<size_t>((m_head + m_count) % m_windowHeight)];
    std::memcpy(slot.data(), line, slot.size());
    ++m_count;
}

void CStoreLine::store() {
    while (!is_full() && m_strip && m_cursor < m_strip->lHeight) {
        push(m_strip->lpImage + static_cast<size_t>(m_cursor) * static_cast<size_t>(m_strip->lSync));
        ++m_cursor;
    }
}

CLineIterator* CStoreLine::set_partialImage(const tagKDIIMAGEINFO* strip) {
    if (!strip || !strip->lpImage || strip->lHeight <= 0 || strip->lSync <= 0 || strip->lWidth <= 0) return nullptr;
    m_strip = strip;
    m_cursor = 0;
    m_stripWidth = strip->lWidth;
    if (m_output.empty()) {
        // The line length is fixed by the first accepted strip, and lines of later strips are
        // copied at that length.
        m_lineBytes = std::min(strip->lSync, 3 * strip->lWidth);
        if (!initialize()) return nullptr;
    }
    store();
    if (!is_full()) {
        m_strip = nullptr;
        return nullptr;
    }
    auto* it = new (std::nothrow) CLineIterator(this);
    if (!it) return nullptr;
    calc();
    return it;
}

void CStoreLine::calc() {
    // Repainting works on a copy because the same line later becomes the top of the window, where
    // its original samples are tested for darkness.
    std::memcpy(m_output.data(), Window(m_windowHeight / 2), m_output.size());
    const uint8_t* top = Window(0);
    const uint8_t* bottom = Window(m_windowHeight - 1);
    auto dark = [&](const uint8_t* p) { return p[0] < m_dark && p[1] < m_dark && p[2] < m_dark; };
    const size_t pixels = m_output.size() / 3;
    for (size_t x = 0; x < pixels; ++x) {
        uint8_t* p = m_output.data() + 3 * x;
        if (IsColor(p) && (dark(top + 3 * x) || dark(bottom + 3 * x))) {
            p[0] = static_cast<uint8_t>(m_fill);
            p[1] = static_cast<uint8_t>(m_fill >> 8);
            p[2] = static_cast<uint8_t>(m_fill >> 16);
        }
    }
    m_current = m_output.data();
    // Moving the head drops the top line without copying; push then reuses its slot for the newest
    // line.
    m_head = (m_head + 1) % m_windowHeight;
    --m_count;
    store();
}
