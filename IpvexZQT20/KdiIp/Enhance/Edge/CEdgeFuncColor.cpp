/*
 * Emphasises edges in line-interleaved colour by viewing one image as three grey ones, each with
 * its own kernel. Start picks and starts the kernels by level; Cont and Finish pass later bands to
 * the same objects through EachLine, because each kernel keeps its phase and line buffers from
 * band to band. The blue plane's height and line count are reported for the whole image.
 */
#include "Enhance/Edge/CEdgeFuncColor.h"

#include "Enhance/Edge/CEdgeFuncOn.h"

// No pixels are copied; the grey records point into the colour image. With an lSync of 100, green
// begins at byte 100 and blue at byte 200, and each plane has an lSync of 300. The height needs no
// change, as it counts image lines, not colour lines.
void KDIIMAGEINFO_Color2Gray(const tagKDIIMAGEINFO* colour, tagKDIIMAGEINFO* red, tagKDIIMAGEINFO* green,
                             tagKDIIMAGEINFO* blue) {
    tagKDIIMAGEINFO* planes[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        tagKDIIMAGEINFO& g = *planes[i];
        if (colour == nullptr) {
            g = tagKDIIMAGEINFO{};
            g.dwSize = KDIIMAGEINFO_SIZE;
            continue;
        }
        g = *colour;
        g.lSpp = 1;
        g.lSync = colour->lSync * 3;
        if (colour->lpImage) g.lpImage = colour->lpImage + static_cast<std::ptrdiff_t>(colour->lSync) * i;
    }
}

namespace {

// Returns null for a level outside 1 to 5, which Start turns away before calling this. Level 2
// gives the identity kernels, so its lines are copied unchanged.
std::unique_ptr<CEdgeFuncGray> MakeLineKernel(int plane, int32_t level) {
    switch (level) {
    case 1:
        return plane == 0 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncR1)
                          : plane == 1 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncG1)
                                       : std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncB1);
    case 2:
        return plane == 0 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncR2)
                          : plane == 1 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncG2)
                                       : std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncB2);
    case 3:
        return plane == 0 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncR3)
                          : plane == 1 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncG3)
                                       : std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncB3);
    case 4:
        return plane == 0 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncR4)
                          : plane == 1 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncG4)
                                       : std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncB4);
    case 5:
        return plane == 0 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncR5)
                          : plane == 1 ? std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncG5)
                                       : std::unique_ptr<CEdgeFuncGray>(new CEdgeFuncB5);
    default:
        return nullptr;
    }
}

}  // namespace

bool CEdgeFuncColor::Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    const int32_t level = record->lLevel;
    if (level < 1 || level > 5) return false;
    tagKDIIMAGEINFO d[3], s[3];
    KDIIMAGEINFO_Color2Gray(dst, &d[0], &d[1], &d[2]);
    KDIIMAGEINFO_Color2Gray(src, &s[0], &s[1], &s[2]);
    tagEDGEINFO copy{};
    for (int i = 0; i < 3; ++i) {
        m_kernel[i] = MakeLineKernel(i, level);
        // Every kernel gets a fresh copy because it advances lLines as it runs. With a shared copy
        // the green kernel would begin at the phase red had reached and skip its own first-line
        // steps.
        copy = EdgeInfoCopy(*record);
        if (!m_kernel[i]->Start(&d[i], &s[i], &copy)) {
            // Dropping all three kernels makes later EachLine calls report a height of 0, instead
            // of running a page on which only some planes were started.
            for (auto& k : m_kernel) k.reset();
            return false;
        }
    }
    record->lLines = copy.lLines;
    dst->lHeight = d[2].lHeight;
    return true;
}

template <class Step>
void CEdgeFuncColor::EachLine(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record, Step step) {
    if (!m_kernel[0] || !m_kernel[1] || !m_kernel[2]) {
        dst->lHeight = 0;
        return;
    }
    tagKDIIMAGEINFO d[3], s[3];
    KDIIMAGEINFO_Color2Gray(dst, &d[0], &d[1], &d[2]);
    KDIIMAGEINFO_Color2Gray(src, &s[0], &s[1], &s[2]);
    tagEDGEINFO copy{};
    for (int i = 0; i < 3; ++i) {
        copy = EdgeInfoCopy(*record);
        // A missing source is passed on as null, which CEdgeFuncGray::Finish takes to mean that
        // there are no more rows and only the closing line step is left.
        step(*m_kernel[i], &d[i], src ? &s[i] : nullptr, &copy);
    }
    record->lLines = copy.lLines;
    dst->lHeight = d[2].lHeight;
}

// src must point to a record here, because CEdgeFuncGray::Cont reads it.
void CEdgeFuncColor::Cont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    EachLine(dst, src, record, [](CEdgeFuncGray& k, tagKDIIMAGEINFO* d, tagKDIIMAGEINFO* s, tagEDGEINFO* r) {
        k.Cont(d, s, r);
    });
}

void CEdgeFuncColor::Finish(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) {
    EachLine(dst, src, record, [](CEdgeFuncGray& k, tagKDIIMAGEINFO* d, tagKDIIMAGEINFO* s, tagEDGEINFO* r) {
        k.Finish(d, s, r);
    });
}
