// The reducer of the halftone variant: its line store (CStoreLine2) hands on the same lines
// as the plain one and also carries the colour-class map.
#pragma once

#include "Analysis/Color/CKdiResCon2.h"
#include "Analysis/Color/CStoreLine2.h"

class CKdiResCon3 : public CKdiResCon2 {
public:
    const CStoreLine2& Store2() const { return m_store2; }

protected:
    CStoreLine& Store() override { return m_store2; }

private:
    CStoreLine2 m_store2;
};
