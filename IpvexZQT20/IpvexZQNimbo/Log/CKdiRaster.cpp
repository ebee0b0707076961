/*
 * Holds one owned scratch buffer; SetSize frees the old block first, so pointers from GetPtr and
 * old contents are lost.
 */
#include "Log/CKdiRaster.h"

#include "Core/ImgAlloc.h"

using namespace Kdi::Ipvex;

CKdiRaster::~CKdiRaster() { Clear(); }

bool CKdiRaster::SetSize(uint32_t n) {
    if (n == 0) return false;
    Clear();
    m_pBuffer = ImgAlloc::allocRaw(n);
    if (!m_pBuffer) return false;
    m_ulSize = n;
    return true;
}

void CKdiRaster::Clear() {
    ImgAlloc::release(m_pBuffer);
    m_pBuffer = nullptr;
    m_ulSize = 0;
}
