// PelPageImageReader: the page image reader. A raw page file becomes a page bitmap, turned as
// the user asked and adapted to the output format. Built on the page store and the job
// source (PelConcernPorts.h).
//
// Page bitmaps are QImages: 24 bits Format_RGB888 (red, green, blue), 8 bits
// Format_Grayscale8 (0 black), 1 bit Format_Mono (most significant bit first) whose colour
// table says which bit value is black: index 1 is black for a TIFF file of any function but
// print, index 0 otherwise.
#pragma once

#include <QImage>

#include "PelConcernPorts.h"

class PelPageImageReader {
public:
    PelPageImageReader(const PelPageStore& pages, const PelJobSource& jobs) : mPages(pages), mJobs(jobs) {}
    PelPageImageReader(const PelPageImageReader&) = delete;
    PelPageImageReader& operator=(const PelPageImageReader&) = delete;

    // Raw page file row length: (width + 7) / 8 below 8 bits per pixel, (bits / 8) * width
    // otherwise.
    static int bytesPerRowByImgSetting(int imgBpp, int imgW);
    // A page bitmap filled with the raw file's white (every bit set); null for other depths,
    // bad sizes or no memory.
    static QImage makeImageRep(int imgBpp, int imgW, int imgH, bool isDeviceBlack);
    // Reads page `index` of the page list; out values from its record (turned sizes when
    // turned). Throws "Err_UnknownError", "NoErr_OnlyThrow", "Err_MemFullError",
    // "Err_FileDecodeFailed".
    QImage imageRepByIndex(int index, int* pImgBpp, int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes,
                           int* pImgRot);
    // Turned copy for codes 1 (quarter turn clockwise), 2 (half turn) and 3 (counter-
    // clockwise); null for 0 or when no bitmap can be made. Codes 1 and 3 swap the sizes
    // and the resolutions on return.
    static QImage rotateImageRep(const QImage& imgRep, int imgBpp, int* pImgW, int* pImgH, float* pImgXRes,
                                 float* pImgYRes, int imgRot);
    // Fills `dst` (imgW x imgH, the destination's size) from `src`; rows are the bitmaps'
    // own scanlines. Other codes write nothing.
    static void rotateImage(const QImage& src, QImage& dst, int imgBpp, int imgW, int imgH, int imgRot);
    static void swapWHXYRes(int* pImgW, int* pImgH, float* pImgXRes, float* pImgYRes);
    // In place: a page below 8 bits written as PDF or TIFF is inverted (1 becomes black).
    static void reversalImageBW(QImage& imgRep, int imgBpp, int imgW, int imgH, int ffType);
    // In place: a 24-bit page written as PDF gets blue, green, red byte order.
    static void conversionRGBToBGRImage(QImage& imgRep, int imgBpp, int imgW, int imgH, int ffType);

private:
    const PelPageStore& mPages;
    const PelJobSource& mJobs;
};
