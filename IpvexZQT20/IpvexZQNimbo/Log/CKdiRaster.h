// A small growable byte buffer used by several steps for scratch rows.
#pragma once

#include <cstdint>

#include "IpvexExport.h"

class IPVEX_EXPORT CKdiRaster {
public:
    CKdiRaster() = default;
    virtual ~CKdiRaster();
    CKdiRaster(const CKdiRaster&) = delete;
    CKdiRaster& operator=(const CKdiRaster&) = delete;

    // n = 0: false, buffer unchanged. Otherwise replaces the buffer with n uncleared bytes;
    // on allocation failure false with no buffer and size 0.
    bool SetSize(uint32_t n);
    unsigned char* GetPtr() const { return m_pBuffer; }
    uint32_t GetSize() const { return m_ulSize; }
    void Clear();

private:
    unsigned char* m_pBuffer = nullptr;
    uint32_t m_ulSize = 0;
};
