/*
 * Routes the bands of a page to one processing step, either as they arrive or joined into a whole
 * page. execIP turns the band state into a controller call; IPMiddle then queues or forwards the
 * band, and IPLast joins the queue or ends the stream. m_bFirst and m_list carry the page's state
 * between calls, so a page's bands must arrive in order.
 */
#include "Core/CIPController.h"

#include "Log/KdiLogger.h"

namespace Kdi::Ipvex {

CIPControllerBase::CIPControllerBase() = default;

CIPControllerBase::~CIPControllerBase() { clear(); }

void CIPControllerBase::clear() {
    if (!m_pIP) return;
    m_pIP.reset();
    m_list.PopAll();
}

int CIPControllerBase::IPComplete(CImg& image, void* info) {
    m_bFirst = true;
    m_list.PopAll();
    return m_pIP->IPInterface(image, info);
}

int CIPControllerBase::IPMiddle(CImg& image, void* info) {
    if (m_bFirst) m_list.PopAll();
    if (m_mode == IPMODE_WHOLE_PAGE) {
        // A refused band must not silently shorten the page.
        int rc = m_list.PushBackCode(image);
        if (rc != 0) return rc;
        m_bFirst = false;
        return RTN_OK;
    }
    // An empty band leaves m_bFirst set, so the first band with pixels still reaches
    // IPFirstInterface.
    if (image.isNull()) return RTN_OK;
    if (m_bFirst) {
        int rc = m_pIP->IPFirstInterface(image, info);
        m_bFirst = false;
        return rc;
    }
    return m_pIP->IPMiddleInterface(image, info);
}

int CIPControllerBase::IPLast(CImg& image, void* info) {
    if (m_bFirst) m_list.PopAll();
    int rc = RTN_OK;
    if (m_mode == IPMODE_WHOLE_PAGE) {
        // Queuing empties image, which then receives the joined page.
        rc = m_list.PushBackCode(image);
        if (rc == 0) {
            try {
                m_list.SpliceAndPopAll(image);
                rc = m_pIP->IPInterface(image, info);
            } catch (const std::bad_alloc&) {
                rc = RTN_MEMORY;
            }
        }
    } else if (m_bFirst) {
        rc = m_pIP->IPInterface(image, info);
    } else if (image.isNull() && m_mode != IPMODE_STREAM_FLUSH && m_mode != IPMODE_STREAM_FLUSH_ALT) {
        // The two flush modes go to the branch below instead, so their step gets IPLastInterface
        // even without pixels.
        rc = RTN_OK;
    } else {
        rc = m_pIP->IPLastInterface(image, info);
    }
    // Also drops bands left behind by a refused push or a failed join.
    m_list.PopAll();
    m_bFirst = true;
    return rc;
}

int execIP(CIPControllerBase& controller, CImg& image, void* info, int32_t state) {
    int rc;
    try {
        switch (state) {
        case IMAGESTATE_WHOLE: rc = controller.IPComplete(image, info); break;
        case IMAGESTATE_FIRST:
            // Makes IPMiddle discard the bands of an unfinished page; an exception from a
            // streaming step skips IPLast's own reset.
            controller.setFirst(true);
            rc = controller.IPMiddle(image, info);
            break;
        case IMAGESTATE_MIDDLE: rc = controller.IPMiddle(image, info); break;
        case IMAGESTATE_LAST: rc = controller.IPLast(image, info); break;
        default: rc = RTN_STATE; break;
        }
    } catch (const std::bad_alloc&) {
        // Steps may raise on allocation; the chain reports that as out of memory.
        rc = RTN_MEMORY;
    }
    if (KdiLogger::isLogOn()) {
        const char* name = controller.step() ? controller.step()->getName() : "";
        KdiLogger::writeLog("%30s.IP[%d] return %d", name, static_cast<int>(state), rc);
    }
    return rc;
}

}  // namespace Kdi::Ipvex
