/*
 * Sorts colours into classes once, on samples cut to 5 bits, so that ColorClass needs a single
 * lookup. Soften uses those classes to find a pixel pair of opposite kinds and pull its samples
 * towards grey.
 */
#include "Analysis/Color/CStoreLine2.h"

void CStoreLine2::option_init(const uint8_t* table, int32_t n, uint8_t dark, uint32_t fill) {
    CStoreLine::option_init(table, n, dark, fill);
    m_map.assign(32768, 0);
    for (int32_t r = 0; r < 32; ++r)
        for (int32_t g = 0; g < 32; ++g)
            for (int32_t b = 0; b < 32; ++b) {
                const int32_t R = 8 * r, G = 8 * g, B = 8 * b;
                const bool redOrder = R >= G && G >= B && R > 32;
                uint8_t cls = 0;
                // The required spread is about a tenth of the largest sample: for R = 200 the
                // limit is 19, so B = 176 qualifies and B = 184 does not.
                if (redOrder && R - B > R * 102 / 1024)
                    cls = 1;
                else if (!redOrder && R <= G && G <= B && B > 32 && B - R > B * 102 / 1024)
                    cls = 2;
                m_map[static_cast<size_t>(r * 1024 + g * 32 + b)] = cls;
            }
}

uint8_t CStoreLine2::ColorClass(const uint8_t* p) const {
    return m_map.empty() ? 0 : m_map[static_cast<size_t>((p[0] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[2] >> 3))];
}

void CStoreLine2::Soften(uint8_t* p, uint8_t* below) const {
    // Classes run from 0 to 2, so a sum of 3 means one reddish and one bluish pixel, in either
    // order.
    if (ColorClass(p) + ColorClass(below) != 3) return;
    for (uint8_t* q : {p, below}) {
        // Copies are needed because each result uses all three old samples: (200, 100, 40) becomes
        // (135, 110, 95).
        const int a = q[0], b = q[1], c = q[2];
        q[0] = static_cast<uint8_t>((2 * a + b + c) / 4);
        q[1] = static_cast<uint8_t>((2 * b + a + c) / 4);
        q[2] = static_cast<uint8_t>((2 * c + a + b) / 4);
    }
}
