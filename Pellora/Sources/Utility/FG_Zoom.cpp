/*
 * Scales a raster image one line at a time by weighted averages of neighbouring samples,
 * independently in the two directions. The front picks a mode and forwards calls to one engine,
 * whose Open builds a weight table per direction. Each source line passed to Send is first scaled
 * horizontally into 32-bit samples, then either added to a running sum (fewer lines wanted) or
 * kept beside its predecessor (more lines wanted). Read finishes one destination line with the
 * current vertical table entry. Callers must alternate: Send until lines are ready, then Read them
 * all, because Send is refused while any are waiting.
 */
#include "FG_Zoom.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Beyond these sizes a 32-bit weighted sum of samples could overflow.
constexpr int32_t kPrecisionLimit8 = 16777216;
// The largest 16-bit sample times this weight, 65535 * 65536 = 4294901760, still fits in 32 bits;
// the 8-bit limit follows the same sum, 255 * 16777216 = 4278190080.
constexpr int32_t kPrecisionLimit16 = 65536;
constexpr int32_t kWeightSumLimit = 65536;

bool validDepth(int32_t bpp) {
    switch (bpp) {
    case 1: case 8: case 16: case 24: case 32: case 48: case 64: return true;
    default: return false;
    }
}

// Converting an out-of-range double to an integer is undefined in C++, so the range is checked
// first. The negated comparison also sends NaN to 0. Fractions are cut off, as in the integer
// path.
uint32_t clampToU32(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(value);
}

}  // namespace

// ---- Front -------------------------------------------------------------------------------

FG_Zoom::~FG_Zoom() { FG_Zoom::Close(); }

// The mode is settled before it is checked: shrinking in either direction or 1-bit input forces
// mode 2 whatever was asked, while a small source forces it only when the caller did not ask for
// mode 1.
int FG_Zoom::Open(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight, int32_t bitsPerPixel,
                  int32_t mode) {
    // An engine stays attached until Close, even when its own Open returned an error, so Close
    // must come before another Open.
    if (engine_) return kNotNow;
    if (dstWidth < srcWidth || dstHeight < srcHeight)
        mode = 2;
    else if ((srcWidth <= 5 || srcHeight <= 5) && mode != 1)
        mode = 2;
    if (bitsPerPixel == 1) mode = 2;
    // Only the bilinear engine exists; other modes are refused before an engine is made.
    if (mode != 0 && mode != 2) return kBadArgument;
    mode_ = mode;

    engine_ = new (std::nothrow) FG_ZoomBilinear();
    if (!engine_) return kBadArgument;
    dstWidth_ = dstWidth;
    dstHeight_ = dstHeight;
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    bitsPerPixel_ = bitsPerPixel;
    return engine_->Open(dstWidth, dstHeight, srcWidth, srcHeight, bitsPerPixel, mode);
}

void FG_Zoom::Close() {
    delete engine_;
    engine_ = nullptr;
    ready_ = 0;
    mode_ = 0;
    dstWidth_ = dstHeight_ = srcWidth_ = srcHeight_ = bitsPerPixel_ = 0;
}

int FG_Zoom::Send(const uint8_t* line) { return engine_ ? engine_->Send(line) : kNotNow; }

int FG_Zoom::Read(uint8_t* out) { return engine_ ? engine_->Read(out) : kNotNow; }

// The engine keeps the live count; the front's own ready_ answers only while no engine is
// attached.
int32_t FG_Zoom::readyLines() const { return engine_ ? engine_->ready_ : ready_; }

// ---- Parameter tables ----------------------------------------------------------------------

void FG_ZoomBilinear::makeEnlargeParams(int32_t n, int32_t s, FG_Zoom2_Param* params) {
    if (n <= 0 || s <= 0 || !params) return;
    // A single source position is repeated everywhere, and the first entry releases all n
    // positions at once.
    if (s == 1) {
        for (int32_t c = 0; c < n; ++c) params[c] = {0, 1, 0, 0, 0, 1, c == 0 ? n : 0};
        return;
    }
    if (s == n) {
        for (int32_t c = 0; c < n; ++c) params[c] = {c, 1, 0, 0, 0, 1, 1};
        return;
    }
    // Both end positions coincide with the source ends, so positions are measured in steps of
    // 1/(n-1). For n = 5 and s = 3, d is 4 and position 1 gives p = 2: source 0 and source 1 with
    // weight 2 each.
    const int64_t d = n - 1;
    // Positions sharing a srcIndex form a run, and only its first entry counts the run's length in
    // release. With n = 5 and s = 3 the entries hold 3, 0, 0, 2, 0: the second source line
    // completes three destination lines, the third completes two.
    int32_t runStart = 0;
    for (int32_t c = 0; c < n; ++c) {
        const int64_t p = static_cast<int64_t>(c) * (s - 1);
        int64_t q = p / d;
        int64_t r = p % d;
        // An exact hit takes the left neighbour with full weight on the right one, so
        // srcIndex + 1 never passes the last source position.
        if (r == 0 && c > 0) {
            q -= 1;
            r = d;
        }
        params[c] = {static_cast<int32_t>(q), static_cast<int32_t>(d - r), 0, static_cast<int32_t>(r), 0,
                     static_cast<int32_t>(d), 0};
        if (c == 0 || params[c].srcIndex != params[runStart].srcIndex) runStart = c;
        params[runStart].release += 1;
    }
}

// Bends the share f of n into an S-curve made of two parabolas meeting at n/2, so small shares
// shrink and large ones grow. With n = 10, 3 becomes 1 (9/5 cut off) and 7 becomes 8. A non-zero f
// can therefore yield weight 0.
int32_t FG_ZoomBilinear::shapedWeight(int32_t f, int32_t n) {
    const double h = n * 0.5;
    const double fd = f;
    if (fd > h) {
        const double rest = static_cast<double>(n) - fd;
        return static_cast<int32_t>(static_cast<double>(n) - rest * rest / h);
    }
    if (fd < h) return static_cast<int32_t>(fd * fd / h);
    return f;
}

// Counts in units where a source position is n wide and a destination position s wide. For n = 2
// and s = 5, position 0 takes sources 0 and 1 whole (2 each) and 1 unit of source 2; position 1
// takes the other unit, then sources 3 and 4. Returns true when a weight sum reaches the 32-bit
// limit, telling Open to switch to doubles.
bool FG_ZoomBilinear::makeReduceParams(int32_t n, int32_t s, FG_Zoom2_Param* params) {
    if (n <= 0 || s <= 0 || !params) return false;
    bool overflow = false;
    int64_t taken = 0;  // units of the first source position used by the previous position
    for (int32_t i = 0; i < n; ++i) {
        const int64_t c = static_cast<int64_t>(i) * s / n;
        const int64_t diff = n - taken;
        const int64_t full = (s - diff) / n;
        const int64_t f = s - diff - static_cast<int64_t>(n) * full;
        const int64_t g = shapedWeight(static_cast<int32_t>(f), n);
        // The sum is stored per position because g may differ from f, so it need not equal s.
        // Dividing by s instead would shift the brightness.
        const int64_t sum = diff + static_cast<int64_t>(n) * full + g;
        params[i] = {static_cast<int32_t>(c),        static_cast<int32_t>(diff), static_cast<int32_t>(c + full),
                     static_cast<int32_t>(g),        static_cast<int32_t>(f),    static_cast<int32_t>(sum),
                     static_cast<int32_t>(f != 0 ? c + full + 1 : c + full)};
        // The carry uses the unshaped f, which keeps the coverage exact: the last position ends on
        // the last source position with f = 0.
        taken = f;
        if (sum >= kWeightSumLimit) overflow = true;
    }
    return overflow;
}

// ---- Engine --------------------------------------------------------------------------------

FG_ZoomBilinear::~FG_ZoomBilinear() { FG_ZoomBilinear::Close(); }

void FG_ZoomBilinear::Close() {
    lineA_ = {};
    lineB_ = {};
    accumulator_ = {};
    unpack_ = {};
    hTable_ = {};
    vTable_ = {};
    vCurrent_ = 0;
    workBpp_ = lineBufferSize_ = srcLine_ = pingPong_ = resend_ = hDouble_ = vDouble_ = 0;
    ready_ = 0;
    mode_ = 0;
    dstWidth_ = dstHeight_ = srcWidth_ = srcHeight_ = bitsPerPixel_ = 0;
}

int32_t FG_ZoomBilinear::samplesPerPixel() const {
    switch (workBpp_) {
    case 24: case 48: return 3;
    case 32: case 64: return 4;
    default: return 1;
    }
}

bool FG_ZoomBilinear::sixteenBit() const { return workBpp_ == 16 || workBpp_ == 48 || workBpp_ == 64; }

int FG_ZoomBilinear::Open(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight,
                          int32_t bitsPerPixel, int32_t mode) {
    Close();
    if (dstWidth < 1 || dstHeight < 1 || srcWidth < 1 || srcHeight < 1 || !validDepth(bitsPerPixel) || mode != 2)
        return kBadArgument;

    const bool wide = bitsPerPixel == 16 || bitsPerPixel == 48 || bitsPerPixel == 64;
    const int32_t limit = wide ? kPrecisionLimit16 : kPrecisionLimit8;
    // Doubles are needed only where the size changes; equal widths are copied without weights.
    hDouble_ = ((dstWidth < srcWidth && srcWidth >= limit) || (dstWidth > srcWidth && dstWidth >= limit)) ? 1 : 0;
    vDouble_ = ((dstHeight < srcHeight && srcHeight >= limit) || (dstHeight > srcHeight && dstHeight >= limit)) ? 1 : 0;

    dstWidth_ = dstWidth;
    dstHeight_ = dstHeight;
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    bitsPerPixel_ = bitsPerPixel;
    mode_ = mode;
    workBpp_ = bitsPerPixel == 1 ? 8 : bitsPerPixel;
    const int64_t widest = std::max(dstWidth, srcWidth);
    lineBufferSize_ = static_cast<int32_t>(std::min<int64_t>(widest * (workBpp_ + 7), INT32_MAX));
    const std::size_t samples = static_cast<std::size_t>(widest) * static_cast<std::size_t>(samplesPerPixel());
    try {
        lineA_.assign(samples, 0);
        lineB_.assign(samples, 0);
        // Only vertical reduction sums over many lines. Enlarging in doubles blends two stored
        // lines directly in Read and needs no accumulator.
        if (vDouble_ && dstHeight < srcHeight) accumulator_.assign(samples, 0.0);
        // Serves both ends of 1-bit work: Send expands source bits into it and Read collects grey
        // values there before packing, hence the wider of the two widths.
        if (bitsPerPixel == 1) unpack_.assign(static_cast<std::size_t>(widest), 0);
        hTable_.assign(static_cast<std::size_t>(widest), FG_Zoom2_Param{});
        vTable_.assign(static_cast<std::size_t>(std::max(dstHeight, srcHeight)), FG_Zoom2_Param{});
    } catch (const std::bad_alloc&) {
        Close();
        return kNoMemory;
    }
    vCurrent_ = 0;

    if (dstWidth >= srcWidth)
        makeEnlargeParams(dstWidth, srcWidth, hTable_.data());
    else if (makeReduceParams(dstWidth, srcWidth, hTable_.data()))
        hDouble_ = 1;
    if (dstHeight >= srcHeight) {
        makeEnlargeParams(dstHeight, srcHeight, vTable_.data());
    } else if (makeReduceParams(dstHeight, srcHeight, vTable_.data())) {
        vDouble_ = 1;
        // The size check above may not have asked for doubles although the weight sums do, so the
        // accumulator is allocated here if still missing.
        if (accumulator_.empty()) {
            try {
                accumulator_.assign(samples, 0.0);
            } catch (const std::bad_alloc&) {
                Close();
                return kNoMemory;
            }
        }
    }
    return kOK;
}

template <class Sample>
void FG_ZoomBilinear::horizontalPassT(const Sample* in, uint32_t* out) const {
    const int32_t spp = samplesPerPixel();
    if (dstWidth_ == srcWidth_) {
        for (int32_t k = 0; k < dstWidth_ * spp; ++k) out[k] = in[k];
        return;
    }
    if (srcWidth_ == 1) {
        for (int32_t x = 0; x < dstWidth_; ++x)
            for (int32_t s = 0; s < spp; ++s) out[x * spp + s] = in[s];
        return;
    }
    const bool enlarge = dstWidth_ > srcWidth_;
    for (int32_t x = 0; x < dstWidth_; ++x) {
        const FG_Zoom2_Param& p = hTable_[static_cast<std::size_t>(x)];
        for (int32_t s = 0; s < spp; ++s) {
            auto at = [&](int32_t k) { return in[k * spp + s]; };
            if (hDouble_) {
                double sum;
                if (enlarge) {
                    sum = static_cast<double>(p.firstWeight) * at(p.srcIndex) +
                          static_cast<double>(p.nextWeight) * at(p.srcIndex + 1);
                } else {
                    sum = static_cast<double>(p.firstWeight) * at(p.srcIndex);
                    for (int32_t k = p.srcIndex + 1; k <= p.lastFullIndex; ++k)
                        sum += static_cast<double>(dstWidth_) * at(k);
                    // A zero weight must skip the read, not just add nothing: for the last pixel
                    // lastFullIndex + 1 lies past the end of the line.
                    if (p.nextWeight != 0) sum += static_cast<double>(p.nextWeight) * at(p.lastFullIndex + 1);
                }
                out[x * spp + s] = clampToU32(sum / p.weightSum);
            } else {
                uint32_t sum;
                if (enlarge) {
                    sum = static_cast<uint32_t>(p.firstWeight) * at(p.srcIndex) +
                          static_cast<uint32_t>(p.nextWeight) * at(p.srcIndex + 1);
                } else {
                    sum = static_cast<uint32_t>(p.firstWeight) * at(p.srcIndex);
                    for (int32_t k = p.srcIndex + 1; k <= p.lastFullIndex; ++k)
                        sum += static_cast<uint32_t>(dstWidth_) * at(k);
                    if (p.nextWeight != 0) sum += static_cast<uint32_t>(p.nextWeight) * at(p.lastFullIndex + 1);
                }
                out[x * spp + s] = sum / static_cast<uint32_t>(p.weightSum);
            }
        }
    }
}

void FG_ZoomBilinear::horizontalPass(const uint8_t* line, uint32_t* out) const {
    if (sixteenBit())
        horizontalPassT(reinterpret_cast<const uint16_t*>(line), out);
    else
        horizontalPassT(line, out);
}

int FG_ZoomBilinear::Send(const uint8_t* line) { return sendLine(line, resend_ != 0); }

// Takes the next source line, or with resending set reuses the horizontally scaled line still held
// in lineB_, in which case line may be null. Only reduction resends.
int FG_ZoomBilinear::sendLine(const uint8_t* line, bool resending) {
    // Open gives lineA_ at least one sample and Close empties it, so emptiness marks a closed
    // engine.
    if (lineA_.empty()) return kNotNow;  // not open
    if (!line && !resending) return kBadArgument;
    if (ready_ > 0) return kNotNow;

    if (bitsPerPixel_ == 1 && !resending) {
        for (int32_t x = 0; x < srcWidth_; ++x)
            unpack_[static_cast<std::size_t>(x)] = (line[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        line = unpack_.data();
    }

    const int32_t e = srcLine_;
    const FG_Zoom2_Param& p = vTable_[vCurrent_];
    const std::size_t count = static_cast<std::size_t>(dstWidth_) * static_cast<std::size_t>(samplesPerPixel());

    if (dstHeight_ < srcHeight_) {
        if (!resending) horizontalPass(line, lineB_.data());
        uint32_t w;
        // The first source line of a destination line clears the sums. The previous result must
        // have been read by then, which is why a shared line waits for Read instead of being added
        // at once.
        if (e == p.srcIndex) {
            std::fill(lineA_.begin(), lineA_.end(), 0u);
            std::fill(accumulator_.begin(), accumulator_.end(), 0.0);
            w = static_cast<uint32_t>(p.firstWeight);
        } else {
            w = e <= p.lastFullIndex ? static_cast<uint32_t>(dstHeight_) : static_cast<uint32_t>(p.nextWeight);
        }
        if (w != 0) {
            if (vDouble_) {
                for (std::size_t k = 0; k < count; ++k) accumulator_[k] += static_cast<double>(w) * lineB_[k];
            } else {
                for (std::size_t k = 0; k < count; ++k) lineA_[k] += w * lineB_[k];
            }
        }
        if (e == p.release) {
            ready_ = 1;
            // The same source line also begins the next destination line.
            if (p.remainder != 0) {
                resend_ = 1;
                return kOK;
            }
        }
        srcLine_ = e + 1;
        return kOK;
    }

    horizontalPass(line, (pingPong_ == 0 ? lineA_ : lineB_).data());
    // Enlarging blends two lines, so the first line alone releases nothing unless the source has
    // one line or the heights match, which the next check covers.
    if (e > 0 && e >= p.srcIndex) ready_ = p.release;
    if (e == 0 && (srcHeight_ == 1 || srcHeight_ == dstHeight_)) ready_ = p.release;
    // The switch makes the next line overwrite the older buffer. A one-line source must not
    // switch, since Read would then take the unwritten buffer as the older one.
    if (dstHeight_ > srcHeight_ && srcHeight_ > 1) pingPong_ ^= 1;
    srcLine_ = e + 1;
    return kOK;
}

// Produces one destination line from the current vertical entry, then moves to the next entry.
// When the finished line shared its last source line with the next, it also feeds that line in
// again.
int FG_ZoomBilinear::Read(uint8_t* out) {
    if (!out) return kBadArgument;
    if (lineA_.empty() || ready_ <= 0) return kNotNow;

    const FG_Zoom2_Param& p = vTable_[vCurrent_];
    const std::size_t count = static_cast<std::size_t>(dstWidth_) * static_cast<std::size_t>(samplesPerPixel());
    uint8_t* target = bitsPerPixel_ == 1 ? unpack_.data() : out;
    const bool wide = sixteenBit();
    auto store = [&](std::size_t k, uint32_t v) {
        if (wide)
            reinterpret_cast<uint16_t*>(target)[k] = static_cast<uint16_t>(v);
        else
            target[k] = static_cast<uint8_t>(v);
    };

    if (dstHeight_ > srcHeight_) {
        // pingPong_ already points at the buffer to be overwritten next, which is the older of the
        // two.
        const std::vector<uint32_t>& older = pingPong_ == 0 ? lineA_ : lineB_;
        const std::vector<uint32_t>& newer = pingPong_ == 0 ? lineB_ : lineA_;
        for (std::size_t k = 0; k < count; ++k) {
            if (vDouble_) {
                const double v = (static_cast<double>(p.firstWeight) * older[k] +
                                  static_cast<double>(p.nextWeight) * newer[k]) /
                                 p.weightSum;
                store(k, clampToU32(v));
            } else {
                store(k, (static_cast<uint32_t>(p.firstWeight) * older[k] +
                          static_cast<uint32_t>(p.nextWeight) * newer[k]) /
                             static_cast<uint32_t>(p.weightSum));
            }
        }
    } else if (dstHeight_ < srcHeight_) {
        for (std::size_t k = 0; k < count; ++k) {
            if (vDouble_)
                store(k, clampToU32(accumulator_[k] / p.weightSum));
            else
                store(k, lineA_[k] / static_cast<uint32_t>(p.weightSum));
        }
    } else {
        for (std::size_t k = 0; k < count; ++k) store(k, lineA_[k]);
    }

    if (bitsPerPixel_ == 1) {
        const std::size_t bytes = (static_cast<std::size_t>(dstWidth_) + 7) / 8;
        std::fill(out, out + bytes, uint8_t{0});
        // Grey values from 128 up become set bits, leftmost pixel in the highest bit; the bytes
        // were cleared first because bits are only ever added.
        for (int32_t x = 0; x < dstWidth_; ++x)
            if (unpack_[static_cast<std::size_t>(x)] >= 128) out[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }

    // The step must precede the resend below, which has to use the next line's weights; the bound
    // keeps the index inside the table after the last line.
    if (vCurrent_ + 1 < vTable_.size()) ++vCurrent_;
    --ready_;

    if (resend_) {
        // ready_ has just dropped to 0, otherwise this call would be refused. It cannot complete
        // another line, as a destination line spans more than one source line when reducing, so
        // clearing resend_ afterwards loses no request.
        const int rc = sendLine(nullptr, true);
        resend_ = 0;
        return rc;
    }
    return kOK;
}
