/*
 * Corrects scanned bands with per-column gains and black levels, and prepares those lines from
 * reference scans. On the calibration side makeShadingData rewrites the two lines in place and
 * leaves the platen colour in m_platen, which fixPlatenImage later paints. On the page side
 * setInfo copies a record into m_info and Shading reads it for the bands that follow, so setInfo
 * has to come first. Without both lines a 16-bit band is only scaled to 8 bits. Shading writes
 * into a separate result image and attaches it to the band once the correction has succeeded.
 */
#include "Calibration/CShading.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Calibration/ShadingCores.h"
#include "Core/PipelineTypes.h"

namespace Kdi::Ipvex::ZQNimbo {

namespace {

const Kdi::tagIMAGEINFO& inf(const CImg& img) { return *static_cast<const Kdi::tagIMAGEINFO*>(img); }
Kdi::tagIMAGEINFO& inf(CImg& img) { return *static_cast<Kdi::tagIMAGEINFO*>(img); }

uint16_t* words(CImg& img) { return reinterpret_cast<uint16_t*>(inf(img).pImage); }
const uint16_t* words(const CImg& img) {
  return reinterpret_cast<const uint16_t*>(inf(img).pImage);
}
// tImageSize counts bytes, so the limit for word indexes is half of it; an odd last byte is left
// out.
int64_t wordCount(const CImg& img) { return inf(img).tImageSize / 2; }

bool lineOrderColor(const Kdi::tagIMAGEINFO& i) {
  return i.lSpp == 3 && i.ulRGBOrder == Kdi::LINE_ORDER;
}

// Samples in one row of a shading line (a colour row in line order), bounded by its buffer.
int64_t rowSamples(const CImg& line) {
  const Kdi::tagIMAGEINFO& i = inf(line);
  // A colour row in line order holds one channel, so 100 pixels give 100 samples; in pixel order
  // the same width gives 300.
  const int64_t n = lineOrderColor(i) || i.lSpp == 1 ? i.lWidth : int64_t{i.lWidth} * i.lSpp;
  const int64_t rowWords = lineOrderColor(i) ? i.lSync / 2 : wordCount(line);
  return std::max<int64_t>(0, std::min(n, rowWords));
}

}  // namespace

// Sets the size word that setInfo compares, so a freshly constructed record is accepted as it
// stands.
tagSHADINGINFO::tagSHADINGINFO() : ulSize(kShadingInfoSize) {}
tagSHADINGINFO::tagSHADINGINFO(const tagSHADINGINFO& other)
    : ulSize(other.ulSize), White(other.White), Black(other.Black) {}
tagSHADINGINFO& tagSHADINGINFO::operator=(const tagSHADINGINFO& other) {
  if (this != &other) {
    ulSize = other.ulSize;
    White = other.White;
    Black = other.Black;
  }
  return *this;
}
tagSHADINGINFO::~tagSHADINGINFO() = default;

CShading::CShading() = default;
CShading::~CShading() = default;

int CShading::setInfo(CImg&, void* info) {
  const auto* rec = static_cast<const tagSHADINGINFO*>(info);
  // The record arrives as an untyped pointer, so its size word is tested before the images behind
  // it are touched.
  if (rec == nullptr || rec->ulSize != kShadingInfoSize) return RTN_PAR;
  m_info = *rec;
  // A copy that lost its buffer to memory shortage would pass silently as "no data".
  if ((m_info.White.isNull() != rec->White.isNull()) ||
      (m_info.Black.isNull() != rec->Black.isNull()))
    return RTN_MEMORY;
  return RTN_OK;
}

// The early return covers a zero divisor and quotients that would not fit 16 bits. With k = 4316,
// w = 269 gives 4304 <= 4316 and so 0xFFFF, while w = 270 gives 17678336 / 270 = 65475. A level of
// 4000 gives 4419.
uint16_t CShading::GainFor(uint32_t w, int32_t k) {
  if (w == 0 || static_cast<int64_t>(w) * 16 <= k) return 0xFFFF;
  const int64_t g = static_cast<int64_t>(k) * 4096 / w;
  return static_cast<uint16_t>(std::min<int64_t>(g, 0xFFFF));
}

void CShading::makeWhiteDataLine(uint16_t* row, int64_t n, int32_t k) {
  // A zero target has its own case because GainFor answers 0xFFFF for a zero level whatever the
  // target is.
  for (int64_t i = 0; i < n; ++i) row[i] = k == 0 ? 0 : GainFor(row[i], k);
}

void CShading::makeWhiteDataLineColor(uint16_t* line, int64_t pixels) {
  for (int64_t j = 0; j < pixels; ++j) {
    line[3 * j] = GainFor(line[3 * j], ShadingTargetFeeder::kRed);
    line[3 * j + 1] = GainFor(line[3 * j + 1], ShadingTargetFeeder::kGreen);
    line[3 * j + 2] = GainFor(line[3 * j + 2], ShadingTargetFeeder::kBlue);
  }
}

int CShading::makeShadingAvarage16(const CImg& line, tagSHADING_AVARAGE& out) {
  const Kdi::tagIMAGEINFO& i = inf(line);
  if (i.pImage == nullptr || i.lBps != 16 || i.lHeight != 1 || i.lWidth <= 0) return RTN_PAR;
  const uint16_t* w = words(line);
  const int64_t total = wordCount(line);
  // Clearing the result first leaves the channels of the other kind at zero, and leaves zero means
  // behind if a sample index later runs past the buffer.
  out = tagSHADING_AVARAGE{};
  out.isColor = i.lSpp == 3;
  const int channels = out.isColor ? 3 : 1;
  uint16_t means[3] = {0, 0, 0};
  for (int c = 0; c < channels; ++c) {
    uint64_t sum = 0;
    for (int64_t j = 0; j < i.lWidth; ++j) {
      // Grey samples are consecutive, line order starts channel c at its own row, and pixel order
      // interleaves. Pixel 5 of green is word lSync / 2 + 5 in line order and word 16 in pixel
      // order.
      const int64_t at = !out.isColor        ? j
                         : lineOrderColor(i) ? c * int64_t{i.lSync / 2} + j
                                             : 3 * j + c;
      if (at >= total) return RTN_PAR;
      sum += w[at];
    }
    means[c] = static_cast<uint16_t>(sum / static_cast<uint64_t>(i.lWidth));
  }
  if (out.isColor) {
    out.red = means[0];
    out.green = means[1];
    out.blue = means[2];
  } else {
    out.gray = means[0];
  }
  return RTN_OK;
}

// Shades the mean white as if it were one 8-bit sample, using the mean gain and mean black. A
// white mean of 3200 becomes 200; with black 10 and gain 4419 the result is 190 * 4419 / 4096 =
// 204. The arithmetic is signed, so a black level above the white gives a negative value that the
// clamp turns into 0.
int CShading::calcPlatenColor(const tagSHADING_AVARAGE& white, const tagSHADING_AVARAGE& black,
                              const tagSHADING_AVARAGE& gain) {
  if (white.isColor != black.isColor || white.isColor != gain.isColor) return RTN_PAR;
  auto one = [](uint16_t w, uint16_t b, uint16_t g) {
    const int64_t o = (w >> 4) & 0xFF;
    const int64_t v = (o - b) * g / 4096;
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 255));
  };
  tagSHADING_AVARAGE p;
  p.isColor = white.isColor;
  if (p.isColor) {
    p.red = one(white.red, black.red, gain.red);
    p.green = one(white.green, black.green, gain.green);
    p.blue = one(white.blue, black.blue, gain.blue);
  } else {
    p.gray = one(white.gray, black.gray, gain.gray);
  }
  // Assigned only after the kinds have matched, so a refused call keeps the previous colour. Until
  // a first success m_platen is grey with value 0.
  m_platen = p;
  return RTN_OK;
}

int CShading::makeShadingData(CImg& white, CImg& black, CImg& whiteBefore, CImg&) {
  const Kdi::tagIMAGEINFO& w = inf(white);
  const Kdi::tagIMAGEINFO& b = inf(black);
  // The geometry is compared before anything is written, because the loops below use one word
  // count, taken from the white line, to index both buffers.
  if (w.pImage == nullptr || b.pImage == nullptr || w.lBps != 16 || b.lBps != 16 ||
      w.lHeight != 1 || b.lHeight != 1 || w.lWidth != b.lWidth || w.lSpp != b.lSpp ||
      w.ulRGBOrder != b.ulRGBOrder || w.tImageSize != b.tImageSize ||
      (w.lSpp != 1 && w.lSpp != 3))
    return RTN_PAR;
  uint16_t* wv = words(white);
  uint16_t* bv = words(black);
  const int64_t total = wordCount(white);

  // Black is subtracted at full 16-bit depth, so this must run before the black line is reduced to
  // 8-bit levels. A column whose black reaches or exceeds its white becomes 0, which GainFor turns
  // into 0xFFFF.
  for (int64_t i = 0; i < total; ++i) wv[i] = bv[i] < wv[i] ? static_cast<uint16_t>(wv[i] - bv[i]) : 0;

  if (w.lSpp == 1) {
    makeWhiteDataLine(wv, std::min<int64_t>(w.lWidth, total), ShadingTargetFeeder::kGray);
  } else if (lineOrderColor(w)) {
    const int64_t row = w.lSync / 2;
    // Limiting n to the row length keeps one colour's conversion out of the next colour's row,
    // where words would be converted twice with different targets.
    const int64_t n = std::min<int64_t>(w.lWidth, row);
    if (3 * row > total) return RTN_PAR;
    makeWhiteDataLine(wv, n, ShadingTargetFeeder::kRed);
    makeWhiteDataLine(wv + row, n, ShadingTargetFeeder::kGreen);
    makeWhiteDataLine(wv + 2 * row, n, ShadingTargetFeeder::kBlue);
  } else {
    makeWhiteDataLineColor(wv, std::min<int64_t>(w.lWidth, total / 3));
  }

  // Dividing by 16 brings the levels to the scale of 8-bit samples: 160 becomes 10. The whole
  // buffer is converted, so all three rows of a line-order line change.
  for (int64_t i = 0; i < total; ++i) bv[i] = static_cast<uint16_t>(bv[i] >> 4);

  tagSHADING_AVARAGE gainAvg, blackAvg, whiteAvg;
  // By now white holds gains and black holds 8-bit levels, which is what calcPlatenColor expects.
  // The white level itself must come from whiteBefore, so that image needs a buffer of its own.
  if (int rc = makeShadingAvarage16(white, gainAvg); rc != RTN_OK) return rc;
  if (int rc = makeShadingAvarage16(black, blackAvg); rc != RTN_OK) return rc;
  if (int rc = makeShadingAvarage16(whiteBefore, whiteAvg); rc != RTN_OK) return rc;
  return calcPlatenColor(whiteAvg, blackAvg, gainAvg);
}

int CShading::ShadingGray(CImg& result, const CImg& band) {
  const Kdi::tagIMAGEINFO& b = inf(band);
  const CImg& gain = m_info.White;
  const CImg& black = m_info.Black;
  if (inf(gain).lBps != 16 || inf(black).lBps != 16) return RTN_PAR;
  // The shortest of gain row, black row and band width limits the loop, so a short reference line
  // is not read past its end. Result columns beyond n are not written here.
  const int64_t n = std::min({rowSamples(gain), rowSamples(black), int64_t{b.lWidth}});
  Kdi::tagIMAGEINFO& r = inf(result);
  for (int64_t y = 0; y < b.lHeight; ++y) {
    uint8_t* out = r.pImage + y * r.lSync;
    const unsigned char* in = b.pImage + y * b.lSync;
    if (b.lBps == 8)
      ShadingGrayLine(out, in, words(gain), words(black), static_cast<int32_t>(n));
    else
      ShadingCore16(out, 1, reinterpret_cast<const uint16_t*>(in), words(gain), words(black),
                    static_cast<int32_t>(n));
  }
  return RTN_OK;
}

int CShading::ShadingColor(CImg& result, const CImg& band) {
  const Kdi::tagIMAGEINFO& b = inf(band);
  Kdi::tagIMAGEINFO& r = inf(result);
  const CImg& gain = m_info.White;
  const CImg& black = m_info.Black;
  const Kdi::tagIMAGEINFO& g = inf(gain);
  if (r.ulRGBOrder != Kdi::PIXEL_ORDER || g.lBps != 16 || inf(black).lBps != 16) return RTN_PAR;
  const uint16_t* gw = words(gain);
  const uint16_t* bw = words(black);  // line order: the first row serves every channel

  if (lineOrderColor(b)) {
    // A line-order band needs gains in the same layout, with all three colour rows inside the
    // buffer, since the rows are addressed below as gw + c * gRow.
    if (!lineOrderColor(g) || 3 * int64_t{g.lSync / 2} > wordCount(gain)) return RTN_PAR;
    const int64_t gRow = g.lSync / 2;
    const int64_t n = std::min({rowSamples(gain), rowSamples(black), int64_t{b.lWidth}});
    for (int64_t y = 0; y < b.lHeight; ++y) {
      uint8_t* out = r.pImage + y * r.lSync;
      // lHeight counts pixel rows and each takes three stored rows, so pixel row 2 has its red at
      // stored row 6, green at 7 and blue at 8.
      const unsigned char* red = b.pImage + 3 * y * b.lSync;
      const unsigned char* green = red + b.lSync;
      const unsigned char* blue = green + b.lSync;
      if (b.lBps == 8) {
        ShadingColorLine(out, red, green, blue, gw, gw + gRow, gw + 2 * gRow, bw,
                         static_cast<int32_t>(n));
      } else {
        const unsigned char* rows[3] = {red, green, blue};
        // One pass per channel: starting at out + c and stepping by 3 interleaves the separate
        // rows into pixels.
        for (int c = 0; c < 3; ++c)
          ShadingCore16(out + c, 3, reinterpret_cast<const uint16_t*>(rows[c]), gw + c * gRow, bw,
                        static_cast<int32_t>(n));
      }
    }
    return RTN_OK;
  }

  if (b.ulRGBOrder != Kdi::PIXEL_ORDER || g.ulRGBOrder != Kdi::PIXEL_ORDER || g.lSpp != 3)
    return RTN_PAR;
  // In pixel order the three channels lie side by side in band, gain and black alike, so the grey
  // core can treat the row as 3 * lWidth independent samples.
  const int64_t n = std::min({wordCount(gain), wordCount(black), int64_t{b.lWidth} * 3});
  for (int64_t y = 0; y < b.lHeight; ++y) {
    uint8_t* out = r.pImage + y * r.lSync;
    const unsigned char* in = b.pImage + y * b.lSync;
    if (b.lBps == 8)
      ShadingGrayLine(out, in, gw, bw, static_cast<int32_t>(n));
    else
      ShadingCore16(out, 1, reinterpret_cast<const uint16_t*>(in), gw, bw,
                    static_cast<int32_t>(n));
  }
  return RTN_OK;
}

// Without shading data a 16-bit band is brought to 8 bits as if its 12-bit values filled the
// 16-bit range: times 16, limited, upper byte. The result is pixel order like every shaded band.
int CShading::fallback16(CImg& band) {
  const Kdi::tagIMAGEINFO& b = inf(band);
  CImg result;
  if (!result.createImg(b.lXpos, b.lYpos, b.lWidth, b.lHeight, b.lWidth * b.lSpp, 8, b.lSpp,
                        Kdi::PIXEL_ORDER, b.lXResolution, b.lYResolution))
    return RTN_PAR;
  if (result.isNull()) return RTN_MEMORY;
  Kdi::tagIMAGEINFO& r = inf(result);
  const bool lineOrder = lineOrderColor(b);
  for (int64_t y = 0; y < b.lHeight; ++y) {
    uint8_t* out = r.pImage + y * r.lSync;
    for (int64_t j = 0; j < b.lWidth; ++j) {
      for (int c = 0; c < b.lSpp; ++c) {
        const int64_t byteAt = lineOrder ? (3 * y + c) * b.lSync + 2 * j
                                         : y * b.lSync + 2 * (j * b.lSpp + c);
        // Shading calls this before its own geometry checks, so the bounds are tested here for
        // every sample.
        if (byteAt + 2 > static_cast<int64_t>(b.tImageSize)) return RTN_PAR;
        uint16_t s;
        // Copying the bytes avoids any demand on the alignment of the row, which has not been
        // checked on this path.
        std::memcpy(&s, b.pImage + byteAt, 2);
        // A sample of 0x0ABC becomes 0xABC0 and gives 0xAB; from 0x1000 upwards the product passes
        // 16 bits and is held at 0xFFFF, giving 255.
        const uint32_t v = std::min<uint32_t>(uint32_t{s} * 16u, 0xFFFFu);
        out[j * b.lSpp + c] = static_cast<uint8_t>(v >> 8);
      }
    }
  }
  band.attachImg(result);
  return RTN_OK;
}

int CShading::Shading(CImg& band) {
  const Kdi::tagIMAGEINFO& b = inf(band);
  if (b.pImage == nullptr) return RTN_OK;
  // Gain and black are used together, so a record with only one of the two lines counts as having
  // no data.
  const bool haveData = !m_info.White.isNull() && !m_info.Black.isNull();
  if (!haveData) {
    if (b.lBps == 16) return fallback16(band);
    return b.lBps == 8 ? RTN_PAR : RTN_OK;
  }
  if (b.lBps != 8 && b.lBps != 16) return RTN_OK;
  if (b.lSpp != 1 && b.lSpp != 3) return RTN_PAR;
  // The band's rows must lie in its buffer.
  const int64_t rows = int64_t{b.lHeight} * (lineOrderColor(b) ? 3 : 1);
  // Row length is computed in 64 bits from the layout: a 16-bit colour row of 100 pixels needs 200
  // bytes in line order and 600 in pixel order.
  const int64_t rowBytes = b.lBps / 8 * int64_t{b.lWidth} * (lineOrderColor(b) ? 1 : b.lSpp);
  if (b.lHeight <= 0 || b.lSync < rowBytes || rows * b.lSync > static_cast<int64_t>(b.tImageSize))
    return RTN_PAR;
  // 16-bit rows are read as words.
  if (b.lBps == 16 && (b.lSync % 2 != 0 || reinterpret_cast<uintptr_t>(b.pImage) % 2 != 0))
    return RTN_PAR;

  int32_t sync;
  // The result is pixel order with 8-bit samples. An 8-bit line-order band therefore needs three
  // bytes per pixel, an 8-bit pixel-order or grey band keeps its row length, and a 16-bit band
  // gets rows without padding.
  if (b.lBps == 8)
    sync = lineOrderColor(b) ? 3 * b.lWidth : b.lSync;
  else
    sync = b.lWidth * b.lSpp;
  CImg result;
  if (!result.createImg(b.lXpos, b.lYpos, b.lWidth, b.lHeight, sync, 8, b.lSpp, Kdi::PIXEL_ORDER,
                        b.lXResolution, b.lYResolution))
    return RTN_PAR;
  if (result.isNull()) return RTN_MEMORY;
  const int rc = b.lSpp == 3 ? ShadingColor(result, band) : ShadingGray(result, band);
  if (rc != RTN_OK) return rc;
  band.attachImg(result);
  return RTN_OK;
}

int CShading::fixPlatenImage(CImg& image, int32_t left, int32_t top, int32_t right,
                             int32_t bottom) {
  Kdi::tagIMAGEINFO* i = &inf(image);
  if (i->pImage == nullptr || m_platen.isColor != (i->lSpp == 3)) return RTN_PAR;
  if (i->lBps != 8 || i->lHeight <= 0) return RTN_NOT_SUPPORTED;
  if (i->ulRGBOrder == Kdi::LINE_ORDER && i->lSpp == 3) {
    CImg blank;
    if (!blank.createImg(i->lXpos, i->lYpos, i->lWidth, i->lHeight, 3 * i->lWidth, 8, 3,
                         Kdi::PIXEL_ORDER, i->lXResolution, i->lYResolution))
      return RTN_PAR;
    if (blank.isNull()) return RTN_MEMORY;
    image.attachImg(blank);
    // The image now describes the new buffer, so its geometry is read again before painting.
    i = &inf(image);
  }
  const int32_t h = i->lHeight, w = i->lWidth, spp = i->lSpp;
  // Edges outside the image are pulled to its borders, which keeps all the row and column loops
  // below inside the buffer.
  auto clampTo = [](int32_t v, int32_t hi) { return v < 1 ? 0 : std::min(v, hi); };
  top = clampTo(top, h);
  bottom = clampTo(bottom, h);
  left = clampTo(left, w);
  right = clampTo(right, w);

  const uint8_t px[3] = {
      static_cast<uint8_t>(spp == 3 ? m_platen.red : m_platen.gray),
      static_cast<uint8_t>(m_platen.green), static_cast<uint8_t>(m_platen.blue)};
  auto putPixels = [&](uint8_t* row, int64_t from, int64_t to) {
    for (int64_t x = from; x < to; ++x) {
      if (spp == 3) {
        row[3 * x] = px[0];
        row[3 * x + 1] = px[1];
        row[3 * x + 2] = px[2];
      } else {
        row[x] = px[0];
      }
    }
  };
  const int64_t wholeRow = i->lSync / spp;  // pixels that fit the row's bytes
  auto paintRows = [&](int32_t from, int32_t to) {
    if (from >= to) return;
    uint8_t* first = i->pImage + int64_t{from} * i->lSync;
    putPixels(first, 0, wholeRow);
    // The first row is painted pixel by pixel and then copied whole, padding included, which is
    // cheaper than painting every row.
    for (int32_t y = from + 1; y < to; ++y)
      std::memcpy(i->pImage + int64_t{y} * i->lSync, first, static_cast<std::size_t>(i->lSync));
  };
  paintRows(0, top);
  for (int32_t y = top; y < bottom; ++y) {
    uint8_t* row = i->pImage + int64_t{y} * i->lSync;
    // If right lies left of left, the two spans overlap and cover the full row, so an inverted
    // rectangle keeps nothing.
    putPixels(row, 0, left);
    putPixels(row, right, w);
  }
  // Starting at the larger edge avoids painting rows again when bottom is above top. For the
  // rectangle 0, 0, 0, 0 this call starts at row 0 and paints the whole image.
  paintRows(std::max(top, bottom), h);
  return RTN_OK;
}

}  // namespace Kdi::Ipvex::ZQNimbo
