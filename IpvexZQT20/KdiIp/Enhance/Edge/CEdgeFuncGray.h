// CEdgeFuncGray: the band protocol shared by every line kernel, and the identity kernels.
//
// The kernel takes the record's words at each start; its copy of the lines-consumed word is
// its phase (0 nothing taken in, 1 one line held, 2 running). The line operations of this
// class copy lines unchanged with no delay; CEdgeFuncOn and its families replace them.
#pragma once

#include <vector>

#include "Enhance/Edge/CEdgeFunc.h"

class CEdgeFuncGray : public CEdgeFunc {
public:
    using CEdgeFunc::Finish;
    using CEdgeFunc::Start;
    bool Start(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) override;
    void Finish(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) override;
    void Cont(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record) override;

    virtual void NewBuffer(tagKDIIMAGEINFO* dst, tagKDIIMAGEINFO* src, tagEDGEINFO* record);
    virtual int DelayLineNum();
    virtual int UseLineBuffer();
    virtual void SetInfo(const tagEDGEINFO* record);
    virtual bool MakeLevelTable();
    virtual bool LineStart1(uint8_t* out, const uint8_t* in, int32_t width);
    virtual bool LineStart2(uint8_t* out, const uint8_t* in, int32_t width);
    virtual bool LineCont(uint8_t* out, const uint8_t* in, int32_t width);
    virtual bool LineFinish(uint8_t* out, const uint8_t* in, int32_t width);

    bool IsUseLineBuffer() { return UseLineBuffer() != 0; }
    // A zeroed line buffer of size bytes (replacing the one held).
    uint8_t* GetBuffer(size_t size);
    // Clears the line pointers, the table and the buffer.
    void Init();
    // Level table value for a weighted sum (the table must exist).
    int32_t Level(int32_t k) const { return m_pTable[k]; }
    int32_t Phase() const { return m_info.lLines; }

protected:
    // Fills a table for -half … half - 1 with f(i), every value limited to -255 … 255.
    template <class F>
    bool BuildLevelTable(int32_t half, F f) {
        m_table.assign(static_cast<size_t>(half) * 2, 0);
        m_pTable = m_table.data() + half;
        for (int32_t i = -half; i < half; ++i) {
            int32_t v = f(i);
            m_pTable[i] = v < -255 ? -255 : (v > 255 ? 255 : v);
        }
        return true;
    }
    void RotateLines();

    tagEDGEINFO m_info{};
    uint8_t* m_pNewest = nullptr;
    uint8_t* m_pPrevious = nullptr;
    uint8_t* m_pFree = nullptr;
    std::vector<int32_t> m_table;
    int32_t* m_pTable = nullptr;
    std::vector<uint8_t> m_buffer;
    int32_t m_rowStep = 0;
};

// Identity kernel: every line is copied as it comes.
class CEdgeFuncNone : public CEdgeFuncGray {};
class CEdgeFunc1 : public CEdgeFuncNone {};
class CEdgeFuncR2 : public CEdgeFuncNone {};
class CEdgeFuncG2 : public CEdgeFuncR2 {};
class CEdgeFuncB2 : public CEdgeFuncR2 {};
