// The band queue: collects the bands of one page inside a step controller and joins them
// into one page. Bands must share the first band's geometry; the summary descriptor tracks
// the page built so far (pImage always null).
#pragma once

#include <memory>
#include <vector>

#include "Core/CImg.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CImgList {
public:
    CImgList();
    ~CImgList();
    CImgList(const CImgList&) = delete;
    CImgList& operator=(const CImgList&) = delete;

    // Takes over the band's buffer (the caller's object is empty afterwards). False, with
    // the band left with the caller and the queue unchanged, when the geometry differs from
    // the first band's or memory runs out.
    bool PushBack(CImg& band);
    // As PushBack, with the reason: 0 queued (or empty band), 1 geometry differs from the
    // first band, 3 out of memory.
    int PushBackCode(CImg& band);
    void PopAll();
    // Joins the queued bands into `page` and empties the queue. Throws std::bad_alloc when
    // the joined page cannot be allocated (the queue is then left as it was).
    void SpliceAndPopAll(CImg& page);

    bool empty() const { return m_listImg.empty(); }
    std::size_t count() const { return m_listImg.size(); }
    const Kdi::tagIMAGEINFO& summary() const { return m_info; }

private:
    void resetSummary();

    std::vector<std::unique_ptr<CImg>> m_listImg;
    Kdi::tagIMAGEINFO m_info;
};

}  // namespace Kdi::Ipvex
