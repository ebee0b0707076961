// CImageInfo: the algorithm layer's wrapper over one tagKDIIMAGEINFO, with pixel access,
// geometry changes, cutting and copying. CImageInfoPtr: an owning handle on a CImageInfo.
//
// A wrapper either views a caller's record (it then owns neither record nor pixels and must
// not outlive them) or holds its own record, and possibly its own pixel buffer. What it owns
// it frees with it. Allocation never throws: a failed buffer leaves lpImage null, and the
// factory functions report false or null and change nothing the caller holds. Buffers are
// allocated with Kdi::Ipvex::ImgAlloc; a buffer handed out by DetachImageBuffer is released
// with CImageInfo::FreeBuffer.
//
// Pixel getters and setters ignore positions outside the image; bulk operations act only on
// the image kinds their comments name and do nothing for other kinds.
#pragma once

#include <cstdint>

#include "Image/KdiImageInfo.h"
#include "IpvexExport.h"

// Rectangle as left, top, width, height.
struct KdiRect {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

class IPVEX_EXPORT CImageInfo {
public:
    CImageInfo();
    // Views the caller's record and pixels; rewrites the record's tImageSize to
    // row step × lHeight.
    explicit CImageInfo(tagKDIIMAGEINFO* info);
    // Own record of the same width, lSync, height, lBps, lSpp and order, with an owned copy
    // of the record's pixels (at most the buffer this wrapper allocates).
    explicit CImageInfo(const tagKDIIMAGEINFO& info);
    // Own record holding the other's words: views the same pixels without owning them.
    CImageInfo(const CImageInfo& other);
    // Own record and an owned zero-filled buffer of sync × height (× spp in line order).
    CImageInfo(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp, uint32_t order);
    // As above with sync = ((width × bps + 31) / 32) × 4.
    CImageInfo(int32_t width, int32_t height, int32_t bps, int32_t spp, uint32_t order);
    // Own record over a caller's buffer (not owned); sync 0 means the aligned row length.
    CImageInfo(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp, uint32_t order,
               unsigned char* buffer, uint32_t size);
    // As above with both ownership flags given.
    CImageInfo(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp, uint32_t order,
               unsigned char* buffer, uint32_t size, bool ownsBuffer, bool allocTypeVirtual);
    CImageInfo& operator=(const CImageInfo&) = delete;

    virtual ~CImageInfo();
    // size bytes, zero-filled; sets owns-buffer on success. Null on failure.
    virtual unsigned char* AllocateBuffer(uint32_t size);
    virtual void ReleaseImageBuffer();
    // Hands an owned buffer to the caller (free it with FreeBuffer); null when not owned.
    virtual unsigned char* DetachImageBuffer();
    // Only when no buffer is owned: lpImage = p, returns p. Otherwise null, nothing changes.
    virtual unsigned char* SetPtr(unsigned char* p);
    virtual void SetWidth(int32_t w);
    virtual void SetHeight(int32_t h);
    virtual void SetSync(int32_t s);
    virtual int32_t SetBps(int32_t b);
    virtual void SetSize(uint32_t size);
    virtual void SetRGBOrder(uint32_t order);
    virtual void SetResolution(int32_t x, int32_t y);

    static void FreeBuffer(unsigned char* buffer);

    tagKDIIMAGEINFO* Info() const { return m_pInfo; }
    operator tagKDIIMAGEINFO*() const { return m_pInfo; }
    bool OwnsBuffer() const { return m_bOwnBuffer; }

    int32_t Width() const { return m_pInfo->lWidth; }
    int32_t Height() const { return m_pInfo->lHeight; }
    int32_t Sync() const { return m_pInfo->lSync; }
    int32_t Bps() const { return m_pInfo->lBps; }
    int32_t Spp() const { return m_pInfo->lSpp; }
    uint32_t RGBOrder() const { return m_pInfo->dwRGBOrder; }
    uint32_t GetSize() const { return m_pInfo->tImageSize; }
    int32_t XResolution() const { return m_pInfo->lXResolution; }
    int32_t YResolution() const { return m_pInfo->lYResolution; }
    unsigned char* GetPtr() const { return m_pInfo->lpImage; }

    int32_t BitCount() const;
    int32_t RGBSync() const;
    unsigned char* GetPtr(int32_t x, int32_t y) const;

    int PGET2(int32_t x, int32_t y) const;
    void PSET2(int32_t x, int32_t y, bool on);
    int PGET8(int32_t x, int32_t y) const;
    void PSET8(int32_t x, int32_t y, uint8_t v);
    int PGET16(int32_t x, int32_t y) const;
    void PSET16(int32_t x, int32_t y, uint16_t v);
    // Pixel order: low byte of rgb, then middle, then high at x × 3; line order: the red,
    // green and blue lines take them.
    void PSET24(int32_t x, int32_t y, uint32_t rgb);

    // Inverts every byte of tImageSize bytes.
    void Reverse();
    // Declares the bi-level polarity; inverts the pixels when it differs. Returns the flag.
    bool SetBlackIs(bool on);
    // White is one ⇔ black-is-one clear. Returns whether white is one.
    bool SetWhiteIs(bool on);
    bool BlackIsOne() const { return m_bBlackIsOne; }

    // Sum of the bytes of the rectangle cut to the image (8-bit single sample); count gets
    // the number of bytes summed.
    uint32_t RectSum(const KdiRect& rect, uint32_t& count) const;
    // Rounded mean of RectSum, 8 bits. The rectangle must hold a pixel.
    uint8_t RectAve(const KdiRect& rect) const;
    // 8 and 16-bit: rows rows of bytes bytes from (x, y) into buffer, stepping it by lSync.
    void GetRectData(unsigned char* buffer, int32_t x, int32_t y, int32_t bytes, int32_t rows) const;
    void GetRectData(unsigned char* buffer, const KdiRect& rect) const;
    void GetVLineData(unsigned char* buffer, int32_t x) const;
    void GetHLineData(unsigned char* buffer, int32_t y) const;

    void Trim(const KdiRect& rect);
    void Trim(double ratio);
    void ShiftLeft(int32_t n);
    void Shift(int32_t n);
    void ShiftRight(int32_t) {}
    void HorzLine(int32_t, int32_t, int32_t, uint32_t) {}
    int MirrorLeftRight() { return 0; }
    void CutOffV(int32_t x, int32_t n);
    void CutOffH(int32_t y, int32_t n);
    void VertLine(int32_t x, int32_t y, int32_t n, uint32_t value);
    void SetPack1(int32_t offset);
    void SetPackN(int32_t n, int32_t offset);
    void CrearUnusedArea(uint8_t value);
    void PutImage(int32_t x, int32_t y, const CImageInfo& source);

    // New owned images of the same geometry (zeroed, resolutions 0), or null.
    CImageInfo* CreateSameSize() const;
    CImageInfo* CreateCopy() const;

    // Same width, height, lBps, lSpp and order, and the same pixels bit for bit (row padding
    // ignored).
    bool operator==(const CImageInfo& other) const;
    bool operator!=(const CImageInfo& other) const { return !(*this == other); }

private:
    bool CreateKdiImageInfoStruct();
    void InitOwned(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp, uint32_t order);
    void Repack(int32_t newSync, int32_t offsetBits);

    tagKDIIMAGEINFO* m_pInfo = nullptr;
    bool m_bOwnInfo = false;
    bool m_bOwnBuffer = false;
    bool m_bAllocTypeVirtualYes = false;
    bool m_bBlackIsOne = false;
};

class IPVEX_EXPORT CImageInfoPtr {
public:
    CImageInfoPtr() = default;
    CImageInfoPtr(const CImageInfoPtr&) = delete;
    CImageInfoPtr& operator=(const CImageInfoPtr&) = delete;
    CImageInfoPtr(CImageInfoPtr&& other) noexcept : m_pImg(other.Detach()) {}
    CImageInfoPtr& operator=(CImageInfoPtr&& other) noexcept {
        Attach(other.Detach());
        return *this;
    }
    virtual ~CImageInfoPtr();

    void ReleaseImage();
    CImageInfo* Detach();
    void Attach(CImageInfo* image);
    // A new owned image (order 0 for spp 3, else 1) with the resolutions set; false, keeping
    // the held image, when the buffer could not be allocated.
    bool CreateImage(int32_t width, int32_t sync, int32_t height, int32_t bps, int32_t spp, int32_t xres,
                     int32_t yres);
    // Holds a wrapper that views the caller's record.
    bool SetExternalImage(tagKDIIMAGEINFO* info);

    CImageInfo* Get() const { return m_pImg; }
    CImageInfo* operator->() const { return m_pImg; }
    explicit operator bool() const { return m_pImg != nullptr; }

    int32_t Width() const;
    int32_t Height() const;
    int32_t Bps() const;
    int32_t Spp() const;
    int32_t XResolution() const;
    int32_t YResolution() const;
    unsigned char* GetPtr() const;
    uint32_t GetSize() const;
    int32_t Sync() const;
    uint32_t RGBOrder() const;
    bool ReverseColor();

    // Quarter turns; false when the new picture could not be made (the held one stays).
    // A kind the rotation does not serve (4 or 16 bits per sample) leaves the held picture
    // and sets the last error to 8.
    bool Rotate90R();
    bool Rotate90L();

private:
    bool Rotate(int angle);
    CImageInfo* m_pImg = nullptr;
};

// dst takes src's CreateSameSize() / CreateCopy(); false, leaving dst, when it could not be made.
IPVEX_EXPORT bool SameSizeCImageInfo(CImageInfoPtr& dst, const CImageInfo& src);
IPVEX_EXPORT bool CopyCImageInfo(CImageInfoPtr& dst, const CImageInfo& src);
