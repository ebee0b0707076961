// CTextImageDirection ("TextImageDirection"): finds which way the text on a page runs, by
// handing the page to the output framework's orientation detection through the registered
// function table. It never changes the page: the chain copies the direction and angle into
// the host's record, and the quarter-turn step turns the page by 360 minus the direction.
//
// Each page opens the framework in its detection mode with the record's language and code
// page, detects, and closes it again whatever the detection gave. Framework codes -1904,
// -1902 and -1002 are out-of-memory (3); other failures 2; a positive detection code is
// logged and counts as success. Band calls answer 1, so the chain runs it on whole pages.
#pragma once

#include <cstdint>

#include "Core/CWholePageStep.h"
#include "Core/NormalFilterInfo.h"
#include "TextOrientationTable.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CTextImageDirection : public CWholePageStep {
public:
    // With a non-empty folder the framework is told where its recognition data lies.
    explicit CTextImageDirection(const char* ocrPath);
    ~CTextImageDirection() override;

    const char* getName() const override { return "TextImageDirection"; }
    int IP(CImg& image) override { return TextImageDirection(image); }
    // 2 for a null record or a size other than 24; copies the language and code page.
    int setInfo(CImg& image, void* info) override;

    int TextImageDirection(CImg& image);

    // The last page's results.
    int32_t direction() const { return m_nDeg; }
    double angle() const { return m_dRad; }
    bool isOpen() const { return m_bOpen; }

    static int dispatchError(int code);
    static int dispatchWarning(int) { return RTN_PAR; }

private:
    int openLibrary();
    int execLibrary(CImg& image);
    void closeLibrary();

    uint32_t m_ulSize = 0;
    int32_t m_tidlang = 0;
    int32_t m_tidcodepage = 0;
    int32_t m_nDeg = 0;
    double m_dRad = 0.0;
    // The language and code page the framework was opened with; both 0 while closed.
    int32_t m_openLang = 0;
    int32_t m_openCodepage = 0;
    bool m_bOpen = false;
};

}  // namespace Kdi::Ipvex
