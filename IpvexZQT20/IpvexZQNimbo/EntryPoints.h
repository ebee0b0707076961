// The library's entry points for the data source. All but the handle forms work on one
// process-wide pipeline object, built when the library is loaded (which also decides whether
// the diagnostic log is on) and destroyed when it is unloaded.
//
// Results are the pipeline codes: 0 success, 1 not supported, 2 bad parameter, 3 out of
// memory, 4 bad band state, 5 settings that cannot be combined. No exception leaves these
// functions, and a non-zero code leaves the caller's output images unchanged.
//
// Pages: either one whole-page call, or a first band, any number of middle bands and a last
// band, each with the complete record. The output images of first and middle band calls are
// empty; the last band call delivers the whole page (and for duplex the whole back side, or
// nothing in `back` for a folio page). The pipeline has no lock: one caller at a time.
#pragma once

#include <cstdint>

#include "Calibration/AdjustInfo.h"
#include "Core/CImg.h"
#include "Core/SpecialFilterInfo.h"
#include "IpvexExport.h"
#include "Pipeline/CNormalFilter.h"

namespace Kdi::Ipvex::ZQNimbo {

// Set-up.
// -1 for null; otherwise the folder of the text-direction data is stored, 0.
IPVEX_EXPORT int setOcrPath(const char* folder);
// Distance between the front and back sensor lines in 1/25400 inch (6250 until set);
// returns the value.
IPVEX_EXPORT int32_t setOffset(int32_t offset);
// The offset in lines at a resolution: resolution * offset / 25400, toward zero.
IPVEX_EXPORT int32_t getOffset(int32_t resolution);
// Dummy pixels of the sensor at a resolution: always 0 for this model.
IPVEX_EXPORT int32_t getDummyPixelCount(int32_t resolution);
// Gives back to the system the page buffers kept for the next page (call when a batch
// ends: an idle process then holds no page memory). Pages still in the caller's hands stay.
IPVEX_EXPORT void releaseIdleMemory();

// Simplex pages. On 0 `out` takes the result from `raw` (left empty); otherwise `out` is
// unchanged and `raw` holds whatever the pipeline left. A null record gives 2.
IPVEX_EXPORT int FilterSimplex(CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info);
IPVEX_EXPORT int FilterSimplexFirst(CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info);
IPVEX_EXPORT int FilterSimplexMiddle(CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info);
IPVEX_EXPORT int FilterSimplexLast(CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info);

// Duplex pages, interleaved raw data. The pipeline's back image is released at the start of
// every call; on 0 `front` and `back` take the two sides, otherwise neither changes.
IPVEX_EXPORT int FilterDuplex(CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info);
IPVEX_EXPORT int FilterDuplexFirst(CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info);
IPVEX_EXPORT int FilterDuplexMiddle(CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info);
IPVEX_EXPORT int FilterDuplexLast(CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info);

// Only the model's normal chain (front or back settings) on a finished page; only the folio
// normal chain on a finished side-by-side page. On 0 `out` takes `in`.
IPVEX_EXPORT int NormalFilterSimplex(CImg& out, CImg& in, tagFILTERSIMPLEXINFO* info, bool front);
IPVEX_EXPORT int NormalFilterFolio(CImg& out, CImg& in, tagFILTERDUPLEXINFO* info);

// Calibration: see Calibration/AdjustLightEntry.h for the exchange with the driver.
IPVEX_EXPORT tagADJUSTINFO* AdjustLightFirst(tagADJUSTINFO* info);
IPVEX_EXPORT int AdjustLightNext(CImg& raw, tagADJUSTINFO* info);
IPVEX_EXPORT int AdjustLightLast(CImg& front, CImg& back, CImg& raw, tagADJUSTINFO* info);
IPVEX_EXPORT int AdjustLightFix(CImg& white, CImg& black, tagADJUSTINFO* info,
                                Kdi::Ipvex::tagSIDE side, unsigned char* curve, unsigned long size);

// Single steps on a whole image (front controllers).
IPVEX_EXPORT int DropOutColor(CImg& image, Kdi::Ipvex::tagDROPOUTCOLORINFO* info);
IPVEX_EXPORT int EmphasisColor(CImg& image, Kdi::Ipvex::tagEMPHASISCOLORINFO* info);
IPVEX_EXPORT int EraseBackPage(CImg& image, Kdi::Ipvex::tagERASEBACKPAGEINFO* info);
IPVEX_EXPORT int ColorToGray(CImg& image);
// Tone with the curves of `mode` (photo curves off); the record receives the computed tables.
IPVEX_EXPORT int GRC(CImg& image, Kdi::Ipvex::tagGRCINFO* info, Kdi::Ipvex::ColorMode mode,
                     bool errorDiffusion);
IPVEX_EXPORT int EmphasisEdge(CImg& image, Kdi::Ipvex::tagEMPHASISEDGEINFO* info);
IPVEX_EXPORT int GrayToBinary(CImg& image, Kdi::Ipvex::tagGRAYTOBINARYINFO* info);
IPVEX_EXPORT int Inverse(CImg& image);
IPVEX_EXPORT int TextImageDirection(CImg& image, Kdi::Ipvex::tagTEXTIMAGEDIRECTIONINFO* info);
IPVEX_EXPORT int Rotate90x(CImg& image, Kdi::Ipvex::tagROTATE90XINFO* info);
IPVEX_EXPORT int IsBlankPage(CImg& image, Kdi::Ipvex::tagBLANKPAGEINFO* info);
IPVEX_EXPORT int PutImageOnSide(CImg& out, CImg& left, CImg& right);

// Further pipeline objects, and the filter functions on one of them.
IPVEX_EXPORT void* createIpvex();
IPVEX_EXPORT void deleteIpvex(void* handle);
IPVEX_EXPORT int FilterSimplex(void* handle, CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info);
IPVEX_EXPORT int FilterSimplexFirst(void* handle, CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info);
IPVEX_EXPORT int FilterSimplexMiddle(void* handle, CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info);
IPVEX_EXPORT int FilterSimplexLast(void* handle, CImg& out, CImg& raw, tagFILTERSIMPLEXINFO* info);
IPVEX_EXPORT int FilterDuplex(void* handle, CImg& front, CImg& back, CImg& raw, tagFILTERDUPLEXINFO* info);
IPVEX_EXPORT int FilterDuplexFirst(void* handle, CImg& front, CImg& back, CImg& raw,
                                   tagFILTERDUPLEXINFO* info);
IPVEX_EXPORT int FilterDuplexMiddle(void* handle, CImg& front, CImg& back, CImg& raw,
                                    tagFILTERDUPLEXINFO* info);
IPVEX_EXPORT int FilterDuplexLast(void* handle, CImg& front, CImg& back, CImg& raw,
                                  tagFILTERDUPLEXINFO* info);

}  // namespace Kdi::Ipvex::ZQNimbo
