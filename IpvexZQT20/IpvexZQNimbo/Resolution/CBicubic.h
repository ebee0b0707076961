// The vertical cubic expander: makes a page taller by interpolating every output line from
// the input lines around it, with cubic convolution (kernel parameter -1) between the
// second and third of four consecutive lines, and straight-line interpolation in the first
// and last segments of the page, the very last one extrapolated from the last two lines.
//
// Output line k sits at k x inHeight / outHeight input lines; its position inside its
// segment is t / 64 of a line. A page of one line gives copies of that line; a page of two
// lines is interpolated and then extrapolated between them.
//
// Lines whose width differs from the output width are first brought to it by the line
// stretcher handed over with setLineStretcher (horizontal conversion before the vertical),
// so every combination of widths and heights ends.
//
// Whole pages: Initialize, then WriteBuffer. Pages in bands: InitializeStream, then
// WriteBand for every band; the band outputs joined equal the whole-page output.
#pragma once

#include <cstdint>

#include "Core/ImageInfo.h"
#include "IpvexExport.h"
#include "Resolution/CResolutionConvertNormal.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CBicubic {
public:
    // The cubic parameter in eighths: -8 is a kernel parameter of -1.
    static constexpr int32_t kParameter = -8;
    // Weights of the cubic form add up to this.
    static constexpr int32_t kWeightScale = 262144;

    CBicubic();
    virtual ~CBicubic();
    CBicubic(const CBicubic&) = delete;
    CBicubic& operator=(const CBicubic&) = delete;

    // Sizes from the settings record, and the page (or first band) to read.
    void setSize(int32_t outWidth, int32_t inWidth, int32_t outHeight, int32_t inHeight);
    void setInputInfo(const Kdi::tagIMAGEINFO* in) { m_pIn = in; }
    // Used for lines whose width differs from the output width; not owned.
    void setLineStretcher(CResolutionConvertNormal::CStretchDataCore* stretcher, const int32_t* table) {
        m_pStretch = stretcher;
        m_pTable = table;
    }

    // 0 ready; 2 without an input descriptor, for an output width or height of 0 or below,
    // or when the input descriptor's height or width differs from the settings, or when the
    // widths differ and there is no stretcher; 3 when the buffers cannot be had.
    int Initialize();
    // As Initialize for a page that arrives in bands: the band heights are not checked.
    int InitializeStream(int32_t samplesPerPixel);
    // Releases, then allocates four buffers of `length` bytes; false (all released) on failure.
    bool SetBufLen(int32_t length);
    // Frees the buffers and restarts the page.
    void Release();

    // Whole page: consumes every line of the input descriptor and writes the output lines
    // into `out` from its first line, never more than out->lHeight. The number written.
    int32_t WriteBuffer(Kdi::tagIMAGEINFO* out);
    // Output lines that the next WriteBand with `bandLines` more input lines will write.
    int32_t linesForBand(int32_t bandLines, bool last) const;
    // One band: consumes its lines and writes the output lines they complete into `out`
    // from its first line. Once the page's every line is in, its last lines are written;
    // with `last`, a page that ended early gets the output lines lying over its own lines.
    int32_t WriteBand(const Kdi::tagIMAGEINFO* band, Kdi::tagIMAGEINFO* out, bool last);

    // One output line at the current output line of `out`; false when too few lines are
    // held or `out` is full.
    bool OutputOneLine(Kdi::tagIMAGEINFO* out);
    // Copies the descriptor's first line into the next free buffer; false when four lines
    // are held, the descriptor is empty or its width is not the output width.
    bool InputOneLine(const Kdi::tagIMAGEINFO* in);

    // Straight line from a to b at t / 64 (t 0 to 63); t = 0 copies a.
    static void ExpandVertical_Bilinear(const unsigned char* a, const unsigned char* b, unsigned char* out,
                                        int32_t t, int32_t length);
    // The same line beyond b (t 64 to 127), limited to 0..255; t = 64 copies b.
    static void ExpandVertical_Bilinear_Last(const unsigned char* a, const unsigned char* b,
                                             unsigned char* out, int32_t t, int32_t length);
    // Cubic convolution between b and c at t / 64, from lines a, b, c, d; limited to
    // 0..255; t = 0 copies b.
    static void ExpandVertical_Bicubic(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                                       const unsigned char* d, unsigned char* out, int32_t t, int32_t length,
                                       int32_t parameter);
    // Inner weight W(u) for u = t (line b) and 64 - t (line c), and outer weight V(u) for
    // u = t + 64 (line a) and 128 - t (line d), on the scale of kWeightScale.
    static int32_t GetInValue(int32_t u, int32_t parameter);
    static int32_t GetOutValue(int32_t u, int32_t parameter);

    int32_t linesHeld() const { return m_held; }
    int32_t linesConsumed() const { return m_consumed; }
    int32_t linesWritten() const { return m_written; }

private:
    void freeBuffers();
    // Puts one line into the next free buffer, stretched to the output width unless it
    // already has it; false when that buffer still holds a line that is needed.
    bool takeLine(const unsigned char* line, bool atOutputWidth);
    // Writes every line the held lines allow into `out`.
    void emit(Kdi::tagIMAGEINFO* out);
    unsigned char* nextOutLine(Kdi::tagIMAGEINFO* out);
    int32_t tOf(int64_t phase) const { return static_cast<int32_t>(phase * 64 / m_outHeight); }
    // Output lines written once `consumed` input lines are in, before the page's end.
    int32_t linesAfter(int32_t consumed) const;
    // Output lines of a page that ends after `consumed` of its announced lines: those
    // lying over its own lines.
    int32_t shortPageLines(int32_t consumed) const;

    unsigned char* m_buf[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t m_outWidth = 0;
    int32_t m_inWidth = 0;
    int32_t m_outHeight = 0;
    int32_t m_inHeight = 0;
    int32_t m_consumed = 0;  // input lines taken so far
    int64_t m_phase = 0;     // 0 to below twice the output height
    int32_t m_held = 0;      // lines in the buffers
    int32_t m_bufLen = 0;    // bytes per buffer
    bool m_bFirstSegment = true;
    bool m_bFinished = false;
    int32_t m_parameter = kParameter;
    const Kdi::tagIMAGEINFO* m_pIn = nullptr;

    int32_t m_spp = 1;
    int32_t m_outLine = 0;  // next line of the current output image
    int32_t m_written = 0;  // lines written for the page
    int32_t m_target = 0;   // lines the page will have
    CResolutionConvertNormal::CStretchDataCore* m_pStretch = nullptr;
    const int32_t* m_pTable = nullptr;
};

}  // namespace Kdi::Ipvex
