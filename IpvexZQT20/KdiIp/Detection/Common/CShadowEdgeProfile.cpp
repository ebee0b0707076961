/*
 * Holds one edge line per column and converts it between column resolutions and line directions.
 * An entry of -1 means no edge and passes through every conversion unchanged.
 */
#include "Detection/Common/CShadowEdgeProfile.h"

#include <algorithm>

#include "Detection/Common/EngineMath.h"

void CShadowEdgeProfile::init(const CImg::tagIMGSET& image) {
    const size_t w = static_cast<size_t>(std::max(image.width, 0));
    m_edge.assign(w, -1);
    m_count.assign(w, 0);
}

void CShadowEdgeProfile::normalize(int32_t xdpi, int32_t ydpi) {
    if (xdpi == ydpi || xdpi < 1 || ydpi < 1) return;
    if (m_style == ShadowEdgeStyle::FirstGeneration && xdpi < ydpi) {
        for (auto& e : m_edge)
            if (e != -1) e = static_cast<int32_t>(int64_t(e) * xdpi / ydpi);
        return;
    }
    const int32_t w = static_cast<int32_t>(m_edge.size());
    // With 1000 columns at 300 x 150 dpi, 500 remain and entry 10 takes old entry 20. Rounding
    // down here keeps the source index below the old width.
    const int32_t nw = static_cast<int32_t>(int64_t(w) * ydpi / xdpi);
    std::vector<int32_t> out(static_cast<size_t>(std::max(nw, 0)));
    for (int32_t i = 0; i < nw; ++i) out[static_cast<size_t>(i)] = m_edge[static_cast<size_t>(int64_t(i) * xdpi / ydpi)];
    m_edge.swap(out);
    m_count.assign(m_edge.size(), 0);
}

int32_t CShadowEdgeProfile::getLeftEdge() const {
    const int32_t f = DetectMath::firstValid(m_edge);
    // An empty profile wider than one column thus yields left greater than right.
    return f < 0 ? static_cast<int32_t>(m_edge.size()) - 1 : f;
}

int32_t CShadowEdgeProfile::getRightEdge() const {
    const int32_t l = DetectMath::lastValid(m_edge);
    return l < 0 ? 0 : l;
}

void CShadowEdgeProfile::inverse(int32_t h) {
    for (auto& e : m_edge)
        if (e != -1) e = h - e;
}
