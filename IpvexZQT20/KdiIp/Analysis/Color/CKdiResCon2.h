// The reducer behind a line store (CStoreLine): every page line passes the store's fringe
// repaint before it is averaged into the reduced copy.
#pragma once

#include "Analysis/Color/CKdiResCon.h"
#include "Analysis/Color/CStoreLine.h"

class CKdiResCon2 : public CKdiResCon {
public:
    // The store's table (the detector's threshold table), half window, dark level and fill.
    virtual void option_init(const uint8_t* table, int32_t n, uint8_t dark, uint32_t fill);
    void image(const tagKDIIMAGEINFO* strip) override;

protected:
    virtual CStoreLine& Store() { return m_store; }

private:
    CStoreLine m_store;
};
