// Two-dimensional coding of each row against the row above (the first against an all-white
// row): pass, vertical and horizontal modes, with the run-length codes of T.4.
#include "G4Encoder.h"

namespace pgk {

namespace {

struct Code {
    uint16_t bits;
    uint8_t length;
};

// Terminating codes for runs 0 to 63.
constexpr Code kWhiteTerm[64] = {
    {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4},
    {0x13, 5}, {0x14, 5}, {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6},
    {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7}, {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7},
    {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8}, {0x03, 8}, {0x1A, 8},
    {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8},
    {0x0B, 8}, {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
    {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
};
constexpr Code kBlackTerm[64] = {
    {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},
    {0x03, 5},  {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},
    {0x07, 8},  {0x18, 9},  {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11},
    {0x6C, 11}, {0x37, 11}, {0x28, 11}, {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12},
    {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12}, {0x6A, 12}, {0x6B, 12}, {0xD2, 12},
    {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12}, {0x6C, 12}, {0x6D, 12},
    {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12}, {0x64, 12},
    {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12},
    {0x67, 12},
};
// Make-up codes for 64 to 1728, in steps of 64.
constexpr Code kWhiteMakeup[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8},
    {0x65, 8}, {0x68, 8}, {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9},
    {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9}, {0xD8, 9}, {0xD9, 9}, {0xDA, 9},
    {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9},
};
constexpr Code kBlackMakeup[27] = {
    {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12},
    {0x6C, 13}, {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13},
    {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13},
    {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13},
};
// Make-up codes shared by both colours for 1792 to 2560, in steps of 64.
constexpr Code kExtMakeup[13] = {
    {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
};

constexpr Code kPass{0x1, 4};
constexpr Code kHorizontal{0x1, 3};
// Indexed by b1 - a1 + 3: VR3, VR2, VR1, V0, VL1, VL2, VL3.
constexpr Code kVertical[7] = {{0x03, 7}, {0x03, 6}, {0x03, 3}, {0x1, 1},
                               {0x02, 3}, {0x02, 6}, {0x02, 7}};
constexpr Code kEol{0x001, 12};

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void put(Code c) {
        for (int i = c.length - 1; i >= 0; --i) {
            m_acc = static_cast<uint8_t>((m_acc << 1) | ((c.bits >> i) & 1));
            if (++m_count == 8) flushByte();
        }
    }
    void finish() {
        if (m_count == 0) return;
        m_acc = static_cast<uint8_t>(m_acc << (8 - m_count));
        flushByte();
    }

private:
    void flushByte() {
        m_out.push_back(m_acc);
        m_acc = 0;
        m_count = 0;
    }
    std::vector<uint8_t>& m_out;
    uint8_t m_acc = 0;
    int m_count = 0;
};

void putSpan(BitWriter& w, int span, bool black) {
    const Code* term = black ? kBlackTerm : kWhiteTerm;
    const Code* makeup = black ? kBlackMakeup : kWhiteMakeup;
    auto putMakeup = [&](int run) {
        const int index = run / 64 - 1;
        w.put(index < 27 ? makeup[index] : kExtMakeup[index - 27]);
    };
    while (span >= 2624) {
        putMakeup(2560);
        span -= 2560;
    }
    if (span >= 64) {
        const int run = span / 64 * 64;
        putMakeup(run);
        span -= run;
    }
    w.put(term[span]);
}

// First position at or after `from` whose pixel differs from `colour`; `width` when none.
int findChange(const uint8_t* line, int from, int width, uint8_t colour) {
    int i = from < 0 ? 0 : from;
    while (i < width && line[i] == colour) ++i;
    return i;
}

}  // namespace

std::vector<uint8_t> encodeG4(const uint8_t* rows, int width, int height, std::size_t stride) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0) return out;
    out.reserve(static_cast<std::size_t>(height) * 16);
    BitWriter w(out);
    // One byte per pixel, plus a white guard so that reading at `width` is safe.
    std::vector<uint8_t> ref(static_cast<std::size_t>(width) + 1, 0);
    std::vector<uint8_t> cur(static_cast<std::size_t>(width) + 1, 0);

    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rows + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) cur[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;

        int a0 = 0;
        uint8_t colour = 0;  // the colour at a0; white before the row starts
        int a1 = cur[0] != 0 ? 0 : findChange(cur.data(), 0, width, 0);
        int b1 = ref[0] != 0 ? 0 : findChange(ref.data(), 0, width, 0);
        bool start = true;
        for (;;) {
            const int b2 = b1 >= width ? width : findChange(ref.data(), b1, width, ref[b1]);
            if (b2 >= a1) {
                const int d = b1 - a1;
                if (d < -3 || d > 3) {
                    const int a2 = a1 >= width ? width : findChange(cur.data(), a1, width, cur[a1]);
                    w.put(kHorizontal);
                    const bool whiteFirst = start ? true : colour == 0;
                    putSpan(w, a1 - a0, !whiteFirst);
                    putSpan(w, a2 - a1, whiteFirst);
                    a0 = a2;
                } else {
                    w.put(kVertical[d + 3]);
                    a0 = a1;
                }
            } else {
                w.put(kPass);
                a0 = b2;
            }
            start = false;
            if (a0 >= width) break;
            colour = cur[a0];
            a1 = findChange(cur.data(), a0, width, colour);
            // b1: the first change on the reference row right of a0 to the colour opposite a0's.
            b1 = findChange(ref.data(), a0, width, static_cast<uint8_t>(colour ^ 1));
            b1 = findChange(ref.data(), b1, width, colour);
        }
        cur.swap(ref);
    }
    w.put(kEol);
    w.put(kEol);
    w.finish();
    return out;
}

}  // namespace pgk
