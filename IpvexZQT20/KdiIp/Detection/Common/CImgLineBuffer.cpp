/*
 * Keeps the queue's line pointers usable: init works out how many bytes a line of the searched
 * channel takes, and stackRemainImg uses that size to copy the borrowed lines.
 */
#include "Detection/Common/CImgLineBuffer.h"

#include <cstring>
#include <new>

void CImgLineBuffer::init(const CImg::tagIMGSET& image) {
    m_lines.clear();
    m_base = 0;
    m_sideBySide = image.bpp == 24 && image.pixelorder != 1;
    if (image.bpp == 24 && image.pixelorder == 1) {
        m_lineBytes = image.width;  // one plane
    } else {
        m_lineBytes = image.sync != 0 ? image.sync : (image.bpp == 24 ? image.width * 3 : image.width);
    }
    m_step = m_sideBySide ? 3 : 1;
}

void CImgLineBuffer::pop_front() {
    if (m_lines.empty()) return;
    m_lines.pop_front();
    ++m_base;
}

bool CImgLineBuffer::stackRemainImg() {
    // A side-by-side line is read from its green sample on, one byte into the line.
    const size_t bytes = static_cast<size_t>(m_sideBySide ? m_lineBytes - 1 : m_lineBytes);
    for (auto& line : m_lines) {
        if (line.own) continue;
        std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]);
        // Lines copied before the failure stay owned, so a further call takes up only the rest.
        if (!copy) return false;
        std::memcpy(copy.get(), line.p, bytes);
        // Set before the move, which leaves copy null.
        line.p = copy.get();
        line.own = std::move(copy);
    }
    return true;
}
