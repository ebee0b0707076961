// The records as they lie in memory: host, manager and data source exchange them by
// pointer, so every field must be where the other side looks for it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "kd/Twain.h"
#include "kd/TwainCustom.h"
#include "kd/TwainUtil.h"

namespace {

// The copy includes alignment gaps and fields never set, so the tests that expect a zero in such a
// byte clear the record with memset first.
template <class T>
std::array<unsigned char, sizeof(T)> bytesOf(const T& record) {
  std::array<unsigned char, sizeof(T)> bytes{};
  std::memcpy(bytes.data(), &record, sizeof(T));
  return bytes;
}

TEST(TwainRecords, IdentityFieldsLandOnTheirBytes) {
  TW_IDENTITY id;
  std::memset(&id, 0, sizeof id);
  id.Id = 0x11223344;
  id.Version.MajorNum = 1;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  kd::twain::setPString(id.Version.Info, "1.0");
  id.ProtocolMajor = TWON_PROTOCOLMAJOR;
  id.ProtocolMinor = TWON_PROTOCOLMINOR;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  kd::twain::setPString(id.Manufacturer, "Kesto Electronics");
  kd::twain::setPString(id.ProductFamily, "Kesto T-20 Driver");
  kd::twain::setPString(id.ProductName, "Kesto T-20 TWAIN");

  const auto b = bytesOf(id);
  // The low byte comes first: 0x11223344 lies as 44 33 22 11, so bytes 0 and 3 pin both the place
  // and the byte order of Id.
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(b[3], 0x11);
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b[8], 13);
  EXPECT_EQ(b[10], 1);
  // A string field starts with a count byte, here 3 at offset 12, and its characters follow from
  // 13. The field takes 34 bytes, so ProtocolMajor comes at 12 + 34 = 46.
  EXPECT_EQ(b[12], 3);
  EXPECT_EQ(std::memcmp(&b[13], "1.0", 3), 0);
  EXPECT_EQ(b[16], 0);  // the zero after the last character
  EXPECT_EQ(b[46], 1);
  EXPECT_EQ(b[48], 9);
  // ProtocolMinor ends at byte 49, but this four-byte field is aligned to 52. Its value 3 is
  // DG_CONTROL (1) and DG_IMAGE (2) together.
  EXPECT_EQ(b[52], 3);
  EXPECT_EQ(b[56], 17);
  EXPECT_EQ(std::memcmp(&b[57], "Kesto Electronics", 17), 0);
  EXPECT_EQ(b[90], 17);
  EXPECT_EQ(std::memcmp(&b[91], "Kesto T-20 Driver", 17), 0);
  EXPECT_EQ(b[124], 16);
  EXPECT_EQ(std::memcmp(&b[125], "Kesto T-20 TWAIN", 16), 0);
  // The three names start 34 bytes apart, at 56, 90 and 124. The last ends at 158, and alignment
  // to four bytes rounds the record up to 160.
  EXPECT_EQ(b.size(), 160u);
}

TEST(TwainRecords, Fix32WholeIsTheLowHalfOfItsWord) {
  // The fraction counts in 65536ths, so 0x8000 is one half and this is 300.5. The whole part 300
  // is 0x012C and fills the low half of the word, the fraction the high half.
  TW_FIX32 fix{300, 0x8000};
  std::uint32_t word = 0;
  std::memcpy(&word, &fix, 4);
  EXPECT_EQ(word, 0x8000012Cu);
  EXPECT_EQ(kd::twain::fix32ToWord(fix), word);

  TW_ONEVALUE one{TWTY_FIX32, word};
  // The item type takes two bytes and a gap of two follows, so the value starts at byte 4, low
  // byte first: 2C 01 00 80.
  const auto b = bytesOf(one);
  EXPECT_EQ(b[4], 0x2C);
  EXPECT_EQ(b[5], 0x01);
  EXPECT_EQ(b[6], 0x00);
  EXPECT_EQ(b[7], 0x80);
}

// The size of 42 holds only with two-byte packing. Natural alignment of the 32-bit width and
// length would round it up to 44 and shift each later element of an array.
TEST(TwainRecords, ImageInfoIsFortyTwoBytesWithItsFieldsInPlace) {
  TW_IMAGEINFO info;
  std::memset(&info, 0, sizeof info);
  info.XResolution = {300, 0};
  info.YResolution = {600, 0};
  info.ImageWidth = 2550;
  info.ImageLength = 3300;
  info.SamplesPerPixel = 3;
  info.BitsPerSample[0] = info.BitsPerSample[1] = info.BitsPerSample[2] = 8;
  info.BitsPerPixel = 24;
  info.Planar = 0;
  info.PixelType = TWPT_RGB;
  info.Compression = TWCP_NONE;

  const auto b = bytesOf(info);
  ASSERT_EQ(b.size(), 42u);
  EXPECT_EQ(b[0] | b[1] << 8, 300);
  EXPECT_EQ(b[4] | b[5] << 8, 600);
  // Joins the two low bytes: 2550 is 0x09F6, so 246 + 9 * 256. The field is four bytes wide, which
  // is why the length follows at 12.
  EXPECT_EQ(b[8] | b[9] << 8, 2550);
  EXPECT_EQ(b[12] | b[13] << 8, 3300);
  EXPECT_EQ(b[16], 3);
  EXPECT_EQ(b[18], 8);
  EXPECT_EQ(b[22], 8);
  // The bit depths are two-byte entries from offset 18. Three are set, the third at 22, so the
  // fourth at 24 must still be zero. Eight entries end at 34, where BitsPerPixel starts.
  EXPECT_EQ(b[24], 0);
  EXPECT_EQ(b[34], 24);
  EXPECT_EQ(b[38], 2);

  // An array of them packs at 42-byte steps, as a host that keeps a page list expects.
  TW_IMAGEINFO two[2];
  EXPECT_EQ(reinterpret_cast<char*>(&two[1]) - reinterpret_cast<char*>(&two[0]), 42);
}

TEST(TwainRecords, DeviceEventKeepsItsPublishedLayout) {
  TW_DEVICEEVENT ev;
  std::memset(&ev, 0, sizeof ev);
  ev.Event = KD_DEVICEEVENT_SCANNING;
  ev.PowerSupply = -1;
  ev.TimeBetweenCaptures = 0xA1B2C3D4;
  const auto b = bytesOf(ev);
  ASSERT_EQ(b.size(), 296u);
  EXPECT_EQ(b[0], 0x04);
  EXPECT_EQ(b[1], 0x80);
  // A four-byte -1 is FF in every byte, so the first and last byte show where PowerSupply begins
  // and ends.
  EXPECT_EQ(b[268], 0xFF);
  EXPECT_EQ(b[271], 0xFF);
  EXPECT_EQ(b[266], 0);  // alignment gap stays untouched
  // The last field fills bytes 292 to 295, the end of the 296-byte record, with its low byte D4
  // first.
  EXPECT_EQ(b[292], 0xD4);
  EXPECT_EQ(b[295], 0xA1);
}

TEST(TwainRecords, ContainerHeadersPutTheirItemListsWhereHandlesExpectThem) {
  // An enumeration of three UINT16 values built in a raw buffer, as a source fills a handle.
  unsigned char handle[kTW_ENUMERATION_ItemListOffset + 3 * 2] = {};
  auto* en = reinterpret_cast<TW_ENUMERATION*>(handle);
  en->ItemType = TWTY_UINT16;
  // Count, current index and default index get the different values 3, 2 and 1, so two swapped
  // fields would fail the checks below.
  en->NumItems = 3;
  en->CurrentIndex = 2;
  en->DefaultIndex = 1;
  const TW_UINT16 values[3] = {TWPT_BW, TWPT_GRAY, TWPT_RGB};
  std::memcpy(handle + kTW_ENUMERATION_ItemListOffset, values, sizeof values);
  EXPECT_EQ(handle[4], 3);
  EXPECT_EQ(handle[8], 2);
  EXPECT_EQ(handle[12], 1);
  // The list starts after a 16-byte header and each value takes two bytes, so the third one's low
  // byte is at 16 + 2 * 2 = 20.
  EXPECT_EQ(handle[16 + 2 * 2], TWPT_RGB);
  // ItemList is indexed in bytes, not in items: index 4 is the start of the third UINT16.
  EXPECT_EQ(en->ItemList[4], TWPT_RGB);
  // An array has no current or default index, so its list starts right after the count, at byte 8
  // instead of 16.
  EXPECT_EQ(kTW_ARRAY_ItemListOffset, 8u);
}

// These figures hold for 8-byte pointers and handles. In TW_CAPABILITY two 16-bit fields come
// first, and the handle is then aligned from 4 to 8, which makes 16 bytes.
TEST(TwainRecords, RecordsWithPointersUseNaturalLayoutAndNamedSizes) {
  EXPECT_EQ(kSizeofTW_CAPABILITY, 16u);
  EXPECT_EQ(offsetof(TW_CAPABILITY, hContainer), 8u);
  EXPECT_EQ(kSizeofTW_USERINTERFACE, 16u);
  EXPECT_EQ(kSizeofTW_CALLBACK, 16u);
  EXPECT_EQ(offsetof(TW_CALLBACK, RefCon), 8u);
  // RefCon has only bytes 8 to 11 before Message, so a 64-bit pointer does not fit in it.
  EXPECT_EQ(offsetof(TW_CALLBACK, Message), 12u);
  EXPECT_EQ(offsetof(TW_IMAGEMEMXFER, Memory), 32u);
  EXPECT_EQ(kSizeofTW_IMAGEMEMXFER, 48u);
  EXPECT_EQ(kSizeofTW_PASSTHRU, 32u);
  EXPECT_EQ(offsetof(TW_PASSTHRU, pData), 16u);
  EXPECT_EQ(offsetof(TW_PASSTHRU, DataBytesXfered), 28u);
}

// Values the scanner's host and source agree on, as the protocol numbers them.
TEST(TwainConstants, WireValues) {
  struct Row {
    const char* name;
    std::uint32_t actual;
    std::uint32_t expected;
  };
  // The expected numbers are written out, not taken from the headers, so a changed constant fails
  // here. The back-side rows run through kdBackSideCap: ICAP_BRIGHTNESS, 0x1101 in the standard,
  // becomes 0x9901, with bits 0x8000 and 0x0800 added.
  const Row rows[] = {
      {"MSG_XFERREADY", MSG_XFERREADY, 0x0101},
      {"MSG_CLOSEDSREQ", MSG_CLOSEDSREQ, 0x0102},
      {"MSG_CLOSEDSOK", MSG_CLOSEDSOK, 0x0103},
      {"MSG_DEVICEEVENT", MSG_DEVICEEVENT, 0x0104},
      {"MSG_OPENDSM", MSG_OPENDSM, 0x0301},
      {"MSG_CLOSEDSM", MSG_CLOSEDSM, 0x0302},
      {"MSG_OPENDS", MSG_OPENDS, 0x0401},
      {"MSG_CLOSEDS", MSG_CLOSEDS, 0x0402},
      {"MSG_DISABLEDS", MSG_DISABLEDS, 0x0501},
      {"MSG_ENABLEDS", MSG_ENABLEDS, 0x0502},
      {"MSG_ENABLEDSUIONLY", MSG_ENABLEDSUIONLY, 0x0503},
      {"MSG_ENDXFER", MSG_ENDXFER, 0x0701},
      {"MSG_PASSTHRU", MSG_PASSTHRU, 0x0901},
      {"MSG_REGISTER_CALLBACK", MSG_REGISTER_CALLBACK, 0x0902},
      {"MSG_INVOKE_CALLBACK", MSG_INVOKE_CALLBACK, 0x0903},
      {"DAT_PENDINGXFERS", DAT_PENDINGXFERS, 5},
      {"DAT_SETUPMEMXFER", DAT_SETUPMEMXFER, 6},
      {"DAT_DEVICEEVENT", DAT_DEVICEEVENT, 0x0D},
      {"DAT_PASSTHRU", DAT_PASSTHRU, 0x0F},
      {"DAT_CALLBACK", DAT_CALLBACK, 16},
      {"DAT_IMAGEINFO", DAT_IMAGEINFO, 0x0101},
      {"DAT_IMAGEMEMXFER", DAT_IMAGEMEMXFER, 0x0103},
      {"TWRC_ENDOFLIST", TWRC_ENDOFLIST, 7},
      {"TWRC_INFONOTSUPPORTED", TWRC_INFONOTSUPPORTED, 8},
      {"TWCC_CHECKDEVICEONLINE", TWCC_CHECKDEVICEONLINE, 23},
      {"TWSS_JISB6", TWSS_JISB6, 39},
      {"TWSS_A6", TWSS_A6, 13},
      {"ICAP_AUTOMATICDESKEW", ICAP_AUTOMATICDESKEW, 0x1151},
      {"ICAP_MINIMUMWIDTH", ICAP_MINIMUMWIDTH, 0x1131},
      {"CAP_ENABLEDSUIONLY", CAP_ENABLEDSUIONLY, 0x1014},
      {"TWMF_APPOWNS|TWMF_POINTER", TWMF_APPOWNS | TWMF_POINTER, 9},
      {"back brightness", kdBackSideCap(ICAP_BRIGHTNESS), 0x9901},
      {"back curve", kdBackSideCap(CCAP_KDIM_GRAYCURVE), 0x8C10},
      {"back drop-out", kdBackSideCap(CCAP_KDI_DROPOUT), 0x8808},
  };
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

// The first character is in the highest byte: 0x41625271 reads A, b, R, q from the top down. On a
// little-endian machine the bytes lie in memory in the opposite order.
TEST(TwainConstants, PassThroughCodesAreTheirCharactersInHostOrder) {
  struct Row {
    std::uint32_t code;
    std::uint32_t expected;
  };
  const Row rows[] = {
      {KD_PASSTHRU_ABORTREQUEST, 0x41625271},   {KD_PASSTHRU_GETBUTTONSTATUS, 0x47744253},
      {KD_PASSTHRU_GETDEVICEINFO, 0x47744449},  {KD_PASSTHRU_GETMAXLENGTH, 0x4774584C},
      {KD_PASSTHRU_RESETPADCOUNTER, 0x52745043}, {KD_PASSTHRU_RESETROLLERCOUNTER, 0x52745243},
      {KD_PASSTHRU_SETSCANCOUNTER, 0x53745343}, {KD_PASSTHRU_SETSERIALNUMBER, 0x5374534E},
      {KD_PASSTHRU_SETMAXLENGTH, 0x5374584C},
  };
  for (const Row& row : rows) EXPECT_EQ(row.code, row.expected) << std::hex << row.expected;
}

}  // namespace
