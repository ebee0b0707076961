// Shading correction: every pixel column has its own black level and its own response to
// light, measured on the white and black reference strips of the calibration.
//
// Once per calibration makeShadingData turns a side's averaged reference lines into shading
// data in place: the white line becomes per-column gains (4096 for 1.0, aiming an 8-bit
// sample at the white level at about 269..272, which the limit brings to 255) and the black
// line 8-bit black levels. It also derives the platen colour, the colour of the scanner's bare
// backing after shading. The driver keeps the two lines per side and hands them back with
// every page in a tagSHADINGINFO; the step corrects each band and turns it into 8-bit pixel
// order.
#pragma once

#include <cstdint>

#include "Core/CIPBase.h"
#include "Core/CImg.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex::ZQNimbo {

// The shading record: the size word, then a side's gain line and black line. Constructing
// it makes two empty images; copying it copies both images deeply. The record holds image
// objects (with their buffer pointers), so its size word is the size of this structure on
// the running platform, kShadingInfoSize; the step refuses any other value.
struct IPVEX_EXPORT tagSHADINGINFO {
  uint32_t ulSize = 0;
  CImg White;  // gains: one 16-bit line, a row per colour in line order, or one grey row
  CImg Black;  // one 16-bit line of 8-bit black levels

  tagSHADINGINFO();
  tagSHADINGINFO(const tagSHADINGINFO& other);
  tagSHADINGINFO& operator=(const tagSHADINGINFO& other);
  ~tagSHADINGINFO();
};

inline constexpr uint32_t kShadingInfoSize = static_cast<uint32_t>(sizeof(tagSHADINGINFO));

// Shading targets K per row: an 8-bit sample at the white level comes out at K / 16.
struct ShadingTargetFeeder {
  static constexpr int32_t kGray = 4316;
  static constexpr int32_t kRed = 4306;
  static constexpr int32_t kGreen = 4317;
  static constexpr int32_t kBlue = 4349;
};

class IPVEX_EXPORT CShading : public Kdi::Ipvex::CIPBase {
 public:
  // Platen colour, also used for line averages: grey uses `gray`, colour red/green/blue.
  struct tagSHADING_AVARAGE {
    uint16_t gray = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    bool isColor = false;
  };

  CShading();
  ~CShading() override;

  const char* getName() const override { return "Shading"; }
  int IP(CImg& image) override { return Shading(image); }
  int IPFirst(CImg& image) override { return Shading(image); }
  int IPMiddle(CImg& image) override { return Shading(image); }
  int IPLast(CImg& image) override { return Shading(image); }
  // Copies the record (deep image copies); 2 for a null record or a size word other than
  // kShadingInfoSize. The band forms: First takes the record, Middle and Last do nothing.
  int setInfo(CImg& image, void* info) override;
  int setInfoFirst(CImg& image, void* info) override { return setInfo(image, info); }
  int setInfoMiddle(CImg&, void*) override { return 0; }
  int setInfoLast(CImg&, void*) override { return 0; }

  // Builds shading data from one side's averaged reference lines, in place: white becomes
  // the gain line, black the 8-bit black line; sets the platen colour from whiteBefore (the
  // white line before light-curve correction). Both lines must be one line high, 16-bit and
  // of equal geometry; blackBefore is not read. 0, or 2 for lines it cannot use (the lines
  // may then be partly converted).
  int makeShadingData(CImg& white, CImg& black, CImg& whiteBefore, CImg& blackBefore);

  // Paints everything outside the rectangle [left, right) x [top, bottom) with the platen
  // colour. A line-order image becomes a blank pixel-order image first. 0; 2 for an empty
  // image or a platen colour of the other kind (grey vs colour); 3 no memory.
  int fixPlatenImage(CImg& image, int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The same for any rectangle type with left, top, right, bottom members.
  template <class Rect>
  int fixPlatenImage(CImg& image, const Rect& keep) {
    return fixPlatenImage(image, keep.left, keep.top, keep.right, keep.bottom);
  }
  // Paints the whole image.
  int fixPlatenImage(CImg& image) { return fixPlatenImage(image, 0, 0, 0, 0); }

  // Corrects one band in place into 8-bit pixel order. 0; 2 shading data that does not fit
  // the band, an 8-bit band without shading data, or a result that cannot be created; 3 no
  // memory. The band is unchanged on failure; bands of other depths pass unchanged.
  int Shading(CImg& band);

  const tagSHADING_AVARAGE& platenColor() const { return m_platen; }
  const tagSHADINGINFO& shadingInfo() const { return m_info; }

  // Gain for a white level w above black and a target K: trunc(K * 4096 / w) when w != 0 and
  // 16 * w > K, else 0xFFFF.
  static uint16_t GainFor(uint32_t w, int32_t k);
  // Mean of each channel of a one-line 16-bit image of non-zero width; 2 otherwise.
  static int makeShadingAvarage16(const CImg& line, tagSHADING_AVARAGE& out);

 private:
  int ShadingGray(CImg& result, const CImg& band);
  int ShadingColor(CImg& result, const CImg& band);
  int fallback16(CImg& band);
  void makeWhiteDataLine(uint16_t* row, int64_t n, int32_t k);
  void makeWhiteDataLineColor(uint16_t* line, int64_t pixels);
  int calcPlatenColor(const tagSHADING_AVARAGE& white, const tagSHADING_AVARAGE& black,
                      const tagSHADING_AVARAGE& gain);

  tagSHADINGINFO m_info;
  tagSHADING_AVARAGE m_platen;
};

}  // namespace Kdi::Ipvex::ZQNimbo
