// The step controller: owns one step and hides whether it streams or needs whole pages.
// A whole-page step (mode IPMODE_WHOLE_PAGE) gets its bands queued and sees the joined
// page at the last band; a streaming step is called band by band, and a page that reaches
// it only at the last band is treated as a whole page.
//
// The chain creates the concrete step on first use (CIPController<T>::create) and drives
// every controller through the common base.
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "Core/CIPBase.h"
#include "Core/CImgList.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex {

class IPVEX_EXPORT CIPControllerBase {
public:
    CIPControllerBase();
    virtual ~CIPControllerBase();
    CIPControllerBase(const CIPControllerBase&) = delete;
    CIPControllerBase& operator=(const CIPControllerBase&) = delete;

    // Destroys the step and empties the queue; nothing without a step.
    void clear();

    // A whole page: resets the page state and runs setInfo + IP.
    int IPComplete(CImg& image, void* info);
    // A first or middle band.
    int IPMiddle(CImg& image, void* info);
    // The last band; afterwards the controller is ready for the next page.
    int IPLast(CImg& image, void* info);

    CIPBase* step() const { return m_pIP.get(); }
    int32_t mode() const { return m_mode; }
    void setMode(int32_t mode) { m_mode = mode; }
    bool first() const { return m_bFirst; }
    void setFirst(bool first) { m_bFirst = first; }
    const CImgList& queue() const { return m_list; }

protected:
    std::unique_ptr<CIPBase> m_pIP;
    int32_t m_mode = IPMODE_STREAM;
    bool m_bFirst = true;
    CImgList m_list;
};

template <class T>
class CIPController : public CIPControllerBase {
public:
    T* get() const { return static_cast<T*>(m_pIP.get()); }

    // The step, created with `args` when it does not exist yet; null when it cannot be
    // allocated.
    template <class... Args>
    T* create(Args&&... args) {
        if (!m_pIP) m_pIP.reset(new (std::nothrow) T(std::forward<Args>(args)...));
        return get();
    }
};

// One step call of a chain with the band state of the current call: 0 IPComplete,
// 1 a fresh first band, 2 IPMiddle, 3 IPLast, anything else 4 without calling the
// controller. Writes one log line per call. The controller's step must exist.
IPVEX_EXPORT int execIP(CIPControllerBase& controller, CImg& image, void* info,
                        int32_t state);

}  // namespace Kdi::Ipvex
