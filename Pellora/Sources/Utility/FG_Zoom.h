// FG_Zoom: scales an image from a source size to a destination size while it streams
// through one line at a time. The owner pushes source lines top to bottom with Send and
// pulls every destination line with Read as soon as the lines it depends on have arrived,
// so neither image is ever held whole.
//
// Along each axis the resampler enlarges by linear interpolation between two neighbouring
// source samples and reduces by averaging the source area a destination sample covers
// (the last, partly covered source sample gets a shaped weight). The arithmetic is integer
// with truncating division; an axis switches to double precision only where 32-bit sums
// could overflow. Results are exact and reproducible: the preview of a page drawn while it
// arrives equals the preview drawn later from its page file.
//
// Pixel formats (bits per pixel): 1 (packed, MSB first; processed as 8-bit 0/255 and packed
// again at 128), 8, 16, 24 (3 x 8), 32 (4 x 8), 48 (3 x 16), 64 (4 x 16). 16-bit samples
// are unsigned, host byte order. Lines are unpadded: the resampler reads the source width's
// pixels of each line it is given and writes the destination width's pixels.
//
// The owner's loop:
//     zoom.Open(dstW, dstH, srcW, srcH, bpp, 2);
//     for each source line:  rc = zoom.Send(line);
//                            while (rc == 0 && zoom.readyLines() > 0) rc = zoom.Read(next dst line);
//     zoom.Close();
// After the last source line every destination line has been delivered. Not thread-safe:
// one owner at a time.
#pragma once

#include <cstdint>
#include <vector>

// One record per destination position of an axis (seven signed 32-bit words, in this
// order). See FG_ZoomBilinear::makeEnlargeParams / makeReduceParams for their meaning.
struct FG_Zoom2_Param {
    int32_t srcIndex;
    int32_t firstWeight;
    int32_t lastFullIndex;
    int32_t nextWeight;
    int32_t remainder;
    int32_t weightSum;
    int32_t release;
};
static_assert(sizeof(FG_Zoom2_Param) == 28);

class FG_Zoom {
public:
    // Result codes.
    static constexpr int kOK = 0;
    static constexpr int kNoMemory = 1;
    static constexpr int kBadArgument = 2;
    static constexpr int kNotNow = 3;  // already open / lines waiting / nothing ready / closed

    FG_Zoom() = default;
    virtual ~FG_Zoom();
    FG_Zoom(const FG_Zoom&) = delete;
    FG_Zoom& operator=(const FG_Zoom&) = delete;

    // Opens for the given sizes. Mode 2 is bilinear, the only engine there is; the mode is
    // forced to 2 for any reduction, for 1 bit per pixel, and for a source side of 5 or
    // less unless the mode is 1. Answers 0, 1 (out of memory), 2 (bad sizes, depth or
    // mode) or 3 (already open: Close first, also after a failed Open).
    virtual int Open(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight, int32_t bitsPerPixel,
                     int32_t mode);
    // Frees everything and clears the sizes; the object can be opened again.
    virtual void Close();
    // Takes the next source line. 0 accepted; 2 null line; 3 destination lines are waiting
    // to be read, or nothing is open.
    virtual int Send(const uint8_t* line);
    // Writes the next destination line. 0 delivered; 2 null storage; 3 nothing ready or
    // nothing open.
    virtual int Read(uint8_t* out);

    // Destination lines that Read can deliver now.
    int32_t readyLines() const;
    int32_t mode() const { return mode_; }

protected:
    FG_Zoom* engine_ = nullptr;
    int32_t ready_ = 0;
    int32_t mode_ = 0;
    int32_t dstWidth_ = 0, dstHeight_ = 0, srcWidth_ = 0, srcHeight_ = 0, bitsPerPixel_ = 0;
};

// The bilinear engine behind FG_Zoom. Usable on its own (the front only forces the mode).
class FG_ZoomBilinear : public FG_Zoom {
public:
    FG_ZoomBilinear() = default;
    ~FG_ZoomBilinear() override;

    int Open(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight, int32_t bitsPerPixel,
             int32_t mode) override;
    void Close() override;
    int Send(const uint8_t* line) override;
    int Read(uint8_t* out) override;

    // Enlargement records for destination size n >= source size s (n records):
    // srcIndex = left/upper neighbour, firstWeight/nextWeight its weight and that of
    // srcIndex + 1, weightSum the divisor, release = length of the run of equal srcIndex on
    // the run's first record, 0 elsewhere.
    static void makeEnlargeParams(int32_t n, int32_t s, FG_Zoom2_Param* params);
    // Reduction records for n < s (n records): srcIndex first contributing position,
    // lastFullIndex last completely covered one, nextWeight the shaped weight of the partly
    // covered position after it, remainder its raw share, release the last contributing
    // position. True when some weightSum reaches 65536 (the axis then needs doubles).
    static bool makeReduceParams(int32_t n, int32_t s, FG_Zoom2_Param* params);
    // Weight of a share f of n units of the last, partly covered source position.
    static int32_t shapedWeight(int32_t f, int32_t n);

    bool horizontalDouble() const { return hDouble_ != 0; }
    bool verticalDouble() const { return vDouble_ != 0; }
    const std::vector<FG_Zoom2_Param>& horizontalTable() const { return hTable_; }
    const std::vector<FG_Zoom2_Param>& verticalTable() const { return vTable_; }
    bool resendPending() const { return resend_ != 0; }
    int32_t sourceLineCounter() const { return srcLine_; }

private:
    int sendLine(const uint8_t* line, bool resending);
    void horizontalPass(const uint8_t* line, uint32_t* out) const;
    template <class Sample>
    void horizontalPassT(const Sample* in, uint32_t* out) const;
    int32_t samplesPerPixel() const;
    bool sixteenBit() const;

    int32_t workBpp_ = 0;
    int32_t lineBufferSize_ = 0;
    int32_t srcLine_ = 0;
    int32_t pingPong_ = 0;
    int32_t resend_ = 0;
    int32_t hDouble_ = 0;
    int32_t vDouble_ = 0;
    std::vector<uint32_t> lineA_, lineB_;  // horizontally resampled lines / integer accumulator
    std::vector<double> accumulator_;      // vertical reduction in double precision
    std::vector<uint8_t> unpack_;
    std::vector<FG_Zoom2_Param> hTable_, vTable_;
    std::size_t vCurrent_ = 0;
};
