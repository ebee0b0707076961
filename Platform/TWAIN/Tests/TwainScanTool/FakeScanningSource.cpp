// A data source that scans made-up pages, for the command-line host's tests. Its
// behaviour comes from the environment of the process that loads it:
//   FAKE_SCAN_PAGES   sheets in the feeder (default 3); duplex doubles the pages
//   FAKE_SCAN_MECHS   "file2" (default: the request travels with the transfer call, the
//                     set-up triplet is unknown) or "file" (the classic set-up triplet)
//   FAKE_SCAN_FAIL    "NAME:CC": that operation fails with condition code CC; NAME is one of
//                     OPENDS, ENABLEDS, IMAGEINFO, IMAGEMEMXFER, IMAGEFILEXFER, ENDXFER, or
//                     CAP<hex id> for MSG_SET of that capability
//   FAKE_SCAN_LATER   "1": the first page is announced from the event loop, after ENABLEDS;
//                     "never": it is never announced
//   FAKE_SCAN_UNKNOWN "1": ENDXFER answers -1 while pages remain
//   FAKE_SCAN_STRIPS  memory strips: "padded" (default: rows padded to four bytes) or
//                     "tight" (no padding); either may be followed by ",bottom-up" (the
//                     strips come from the last row to the first)
//   FAKE_SCAN_LENGTH  the length the image information announces (default the page's own;
//                     -1: not known)
//   FAKE_SCAN_LOG     a file that receives one line per operation
// Pages are FAKE_WIDTH x FAKE_HEIGHT; pixel values follow FakePixel below, so a test can
// check every byte.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FakeScanningSource.h"
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainUtil.h"

namespace {

// Plays a scanner with a feeder: it computes its pages instead of scanning them and logs what the
// host asks for. DS_Entry passes the operation to handle, which walks through guards for open,
// enabled and ready, and all state but the identity lives in g. The host opens the source, sets
// capabilities, enables it and waits for MSG_XFERREADY; then for each page it asks for the image
// information, transfers by memory or file, and ends the transfer. Capabilities steer the later
// steps: pixel type and resolution shape the data, the mechanism picks the kind of transfer, and
// duplex and count set the number of pages.
TW_IDENTITY gIdentity = [] {
  TW_IDENTITY id{};
  id.Version.MajorNum = 2;
  id.Version.Language = TWLG_USA;
  id.Version.Country = TWCY_USA;
  kd::twain::setPString(id.Version.Info, "2.0");
  id.ProtocolMajor = TWON_PROTOCOLMAJOR;
  id.ProtocolMinor = TWON_PROTOCOLMINOR;
  id.SupportedGroups = DG_CONTROL | DG_IMAGE;
  kd::twain::setPString(id.Manufacturer, "Fake Maker");
  kd::twain::setPString(id.ProductFamily, "Fake Scanners");
  kd::twain::setPString(id.ProductName, "Fake Scanning Source");
  return id;
}();

// One session's settings and progress. MSG_OPENDS replaces the whole of it, so the defaults here
// are what a host finds after opening, apart from what the environment changes.
struct State {
  bool open = false, enabled = false, ready = false;
  TW_UINT16 condition = TWCC_SUCCESS;
  int sheets = 3;
  bool classicFile = false, later = false, never = false, unknownCount = false;
  bool tightRows = false, bottomUp = false;
  int announcedLength = FAKE_HEIGHT;
  // Empty means that no operation is made to fail, since the names it is compared with are not
  // empty.
  std::string failName;
  TW_UINT16 failCode = 0;
  std::string log;
  // Capabilities.
  int xferCount = -1;
  TW_UINT16 pixelType = TWPT_GRAY, mech = TWSX_MEMORY;
  bool duplex = false;
  int resolution = 300;
  // Transfer.
  int page = 0;        // pages transferred so far
  int rowsDone = 0;    // rows of the current page sent by memory
  bool described = false;  // the host asked for the page's image information
  std::string setupPath;
  TW_UINT16 setupFormat = 0;
} g;

// The count limits the pages but does not add to them. Three sheets in duplex give 6 pages: a
// count of 4 gives 4, a count of 10 gives 6, and -1 or 0 gives all 6.
int pagesTotal() {
  const int all = g.sheets * (g.duplex ? 2 : 1);
  return g.xferCount > 0 && g.xferCount < all ? g.xferCount : all;
}

// The file is opened and closed for each line, so what was logged is on disk even if the process
// ends abruptly. Appending means that several runs with the same path add up in one file.
void logLine(const std::string& line) {
  if (g.log.empty()) return;
  if (FILE* f = std::fopen(g.log.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

TW_UINT16 failWith(TW_UINT16 cc) {
  g.condition = cc;
  return TWRC_FAILURE;
}

// An exact comparison, so a capability's hex digits must be written as setCapability formats them.
bool injected(const std::string& name) { return g.failName == name; }

TW_UINT16 invokeCallback(TW_UINT16 message) {
  TW_CALLBACK callback{};
  callback.Message = static_cast<TW_INT16>(message);
  return DSM_Entry(&gIdentity, nullptr, DG_CONTROL, DAT_CALLBACK, MSG_INVOKE_CALLBACK, &callback);
}

void readEnvironment() {
  const char* v = std::getenv("FAKE_SCAN_PAGES");
  g.sheets = v ? std::atoi(v) : 3;
  v = std::getenv("FAKE_SCAN_MECHS");
  g.classicFile = v && std::string(v) == "file";
  v = std::getenv("FAKE_SCAN_LATER");
  g.later = v && std::string(v) == "1";
  g.never = v && std::string(v) == "never";
  v = std::getenv("FAKE_SCAN_UNKNOWN");
  g.unknownCount = v && std::string(v) == "1";
  v = std::getenv("FAKE_SCAN_STRIPS");
  const std::string strips = v ? v : "";
  // Tests only the beginning of the text, so "tight,bottom-up" counts as tight as well.
  g.tightRows = strips.rfind("tight", 0) == 0;
  g.bottomUp = strips.find(",bottom-up") != std::string::npos;
  v = std::getenv("FAKE_SCAN_LENGTH");
  g.announcedLength = v ? std::atoi(v) : FAKE_HEIGHT;
  v = std::getenv("FAKE_SCAN_LOG");
  g.log = v ? v : "";
  v = std::getenv("FAKE_SCAN_FAIL");
  // Cleared first, so that an unset variable leaves no failure from an earlier reading.
  g.failName.clear();
  if (v) {
    const std::string s = v;
    const size_t colon = s.find(':');
    g.failName = s.substr(0, colon);
    // "CAP1118:10" gives the name CAP1118 and code 10. Without a colon the whole text is the name
    // and the code is TWCC_BUMMER.
    g.failCode = colon == std::string::npos ? TWCC_BUMMER : TW_UINT16(std::atoi(s.c_str() + colon + 1));
  }
}

TW_UINT16 bitsOf(TW_UINT16 pixelType) { return pixelType == TWPT_BW ? 1 : pixelType == TWPT_RGB ? 24 : 8; }

TW_UINT16 setCapability(const TW_CAPABILITY* cap) {
  if (cap->ConType != TWON_ONEVALUE || KdGetHandleSize(cap->hContainer) < sizeof(TW_ONEVALUE))
    return failWith(TWCC_BADVALUE);
  const auto* one = reinterpret_cast<const TW_ONEVALUE*>(*cap->hContainer);
  char name[16];
  // Four lower-case hex digits with leading zeros: capability 0x1 becomes CAP0001 and 0x100b
  // becomes CAP100b. The log and FAKE_SCAN_FAIL share this form.
  std::snprintf(name, sizeof name, "CAP%04x", cap->Cap);
  // Logged before any check of the value, so a setting that is then refused shows up in the log
  // too.
  logLine(std::string("SET ") + name + " type " + std::to_string(one->ItemType) + " item " + std::to_string(one->Item));
  if (injected(name)) return failWith(g.failCode);
  switch (cap->Cap) {
  // Only the low 16 bits count, read as signed: an item of 0xFFFFFFFF becomes -1, which pagesTotal
  // takes as no limit.
  case CAP_XFERCOUNT: g.xferCount = int16_t(one->Item & 0xFFFF); return TWRC_SUCCESS;
  case ICAP_PIXELTYPE:
    if (one->Item > TWPT_RGB) return failWith(TWCC_BADVALUE);
    g.pixelType = TW_UINT16(one->Item);
    return TWRC_SUCCESS;
  case ICAP_XRESOLUTION:
  case ICAP_YRESOLUTION:
    if (one->ItemType != TWTY_FIX32) return failWith(TWCC_BADVALUE);
    // Only the whole part is kept, and both directions share one field, so the last one set wins.
    g.resolution = kd::twain::fix32FromWord(one->Item).Whole;
    return TWRC_SUCCESS;
  case CAP_DUPLEXENABLED: g.duplex = one->Item != 0; return TWRC_SUCCESS;
  // Accepted without effect on the pages; the log is where a test sees that they were set.
  case CAP_INDICATORS:
  case ICAP_AUTOMATICDESKEW:
  case 0x8000:  // the scanner's page-size detection
    return TWRC_SUCCESS;
  case ICAP_XFERMECH: {
    // Only one of the two file mechanisms is accepted, depending on FAKE_SCAN_MECHS. A host that
    // tries the other gets TWCC_BADVALUE and can fall back.
    const TW_UINT16 fileMech = g.classicFile ? TWSX_FILE : TWSX_FILE2;
    if (one->Item != TWSX_MEMORY && one->Item != fileMech) return failWith(TWCC_BADVALUE);
    g.mech = TW_UINT16(one->Item);
    return TWRC_SUCCESS;
  }
  default: return failWith(TWCC_CAPUNSUPPORTED);
  }
}

TW_UINT16 getCapability(TW_CAPABILITY* cap) {
  if (cap->Cap == ICAP_IMAGEFILEFORMAT) {
    const TW_UINT16 formats[] = {TWFF_TIFF, TWFF_BMP, TWFF_JFIF};
    // The list of three two-byte formats takes 6 bytes behind the fixed part of the container. The
    // handle goes to the host through hContainer and is not freed here.
    TW_HANDLE h = KdNewHandleClear(kTW_ENUMERATION_ItemListOffset + sizeof formats);
    char* p = KdHLock(h);
    auto* e = reinterpret_cast<TW_ENUMERATION*>(p);
    e->ItemType = TWTY_UINT16;
    e->NumItems = 3;
    std::memcpy(p + kTW_ENUMERATION_ItemListOffset, formats, sizeof formats);
    KdHUnlock(h);
    cap->ConType = TWON_ENUMERATION;
    cap->hContainer = h;
    return TWRC_SUCCESS;
  }
  return failWith(TWCC_CAPUNSUPPORTED);
}

TW_IMAGEINFO imageInfo() {
  TW_IMAGEINFO info{};
  info.XResolution = info.YResolution = kd::twain::floatToFix32(float(g.resolution));
  info.ImageWidth = FAKE_WIDTH;
  // This may differ from the rows really sent: memoryTransfer delivers FAKE_HEIGHT rows whatever
  // was announced.
  info.ImageLength = g.announcedLength;
  const TW_UINT16 bits = bitsOf(g.pixelType);
  info.SamplesPerPixel = g.pixelType == TWPT_RGB ? 3 : 1;
  for (int i = 0; i < info.SamplesPerPixel; ++i) info.BitsPerSample[i] = bits == 1 ? 1 : 8;
  info.BitsPerPixel = TW_INT16(bits);
  info.PixelType = TW_INT16(g.pixelType);
  info.Compression = TWCP_NONE;
  return info;
}

// Rows padded to four bytes, as many hosts' buffers expect, unless asked for tight rows.
uint32_t bytesPerRow() {
  // For the width of 41, tight rows take 41 bytes in grey, 123 in colour and 6 in black and white.
  // Padded rows take 44, 124 and 8: grey has 328 bits, (328 + 31) / 32 is 11, times 4 is 44.
  const uint32_t bits = FAKE_WIDTH * bitsOf(g.pixelType);
  return g.tightRows ? (bits + 7) / 8 : (bits + 31) / 32 * 4;
}

void fillRow(uint8_t* row, int page, int y) {
  const TW_UINT16 bits = bitsOf(g.pixelType);
  // The padding gets a value other than zero, so a host that copies it into its output as if it
  // were pixels produces bytes a test can notice.
  std::memset(row, 0xEE, bytesPerRow());
  if (bits == 1) {
    // The pixel bytes must start at zero because set bits are only ORed in below. The leftmost
    // pixel is the highest bit, and the 7 unused bits of the sixth byte stay zero.
    std::memset(row, 0, (FAKE_WIDTH + 7) / 8);
    for (int x = 0; x < FAKE_WIDTH; ++x)
      if (FakePixel(page, x, y, 0) & 1) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    return;
  }
  const int samples = bits / 8;
  for (int x = 0; x < FAKE_WIDTH; ++x)
    for (int c = 0; c < samples; ++c) row[x * samples + c] = FakePixel(page, x, y, samples == 1 ? 0 : c);
}

// Sends the next strip of the current page. The host calls it until it answers TWRC_XFERDONE;
// g.rowsDone carries the position from one call to the next and MSG_ENDXFER sets it back.
TW_UINT16 memoryTransfer(TW_IMAGEMEMXFER* x) {
  if (injected("IMAGEMEMXFER")) return failWith(g.failCode);
  if (g.mech != TWSX_MEMORY) return failWith(TWCC_SEQERROR);
  const uint32_t bpr = bytesPerRow();
  // The buffer must hold at least one whole row, since a strip never ends inside a row.
  if (x->Memory.Length < bpr || x->Memory.TheMem == nullptr) return failWith(TWCC_BADVALUE);
  // At most 7 rows per strip, so a page takes several.
  const int rows = std::min<int>({int(x->Memory.Length / bpr), 7, FAKE_HEIGHT - g.rowsDone});
  // With a large enough buffer a page of 30 rows goes out as 7, 7, 7, 7 and 2 rows. Bottom-up, the
  // strips start at rows 23, 16, 9, 2 and 0. Within a strip the rows still run downwards, so the
  // host has to place it by YOffset.
  const int top = g.bottomUp ? FAKE_HEIGHT - g.rowsDone - rows : g.rowsDone;
  auto* out = static_cast<uint8_t*>(x->Memory.TheMem);
  // g.page counts finished pages from 0, while FakePixel numbers them from 1.
  for (int r = 0; r < rows; ++r) fillRow(out + size_t(r) * bpr, g.page + 1, top + r);
  x->Compression = TWCP_NONE;
  x->BytesPerRow = bpr;
  x->Columns = FAKE_WIDTH;
  x->Rows = uint32_t(rows);
  x->XOffset = 0;
  x->YOffset = uint32_t(top);
  x->BytesWritten = bpr * uint32_t(rows);
  g.rowsDone += rows;
  // The last strip itself carries TWRC_XFERDONE, so the host must store its rows before it stops.
  return g.rowsDone == FAKE_HEIGHT ? TWRC_XFERDONE : TWRC_SUCCESS;
}

// Writes the page in one call. The path comes from the earlier set-up in classic mode, where
// request is not looked at, and otherwise from request itself.
TW_UINT16 fileTransfer(const TW_SETUPFILEXFER2* request) {
  if (injected("IMAGEFILEXFER")) return failWith(g.failCode);
  // Memory is the default mechanism, so a host that never sets ICAP_XFERMECH is refused here.
  if (g.mech == TWSX_MEMORY) return failWith(TWCC_SEQERROR);
  std::string path;
  TW_UINT16 format = 0;
  if (g.classicFile) {
    path = g.setupPath;
    format = g.setupFormat;
  } else {
    if (request == nullptr || request->FileName == nullptr) return failWith(TWCC_BADVALUE);
    path = kd::twain::pstring(*static_cast<const TW_STR255*>(request->FileName));
    format = request->Format;
  }
  // Logged before the file is opened, so the path can be seen even when it cannot be written.
  logLine("FILE " + std::to_string(format) + " " + path);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return failWith(TWCC_FILEWRITEERROR);
  // The file holds a line of text, not an image. It names page, format, pixel type and resolution,
  // so a test can check all four settings at once.
  std::fprintf(f, "%s", FakeFileText(g.page + 1, format, g.pixelType, g.resolution).c_str());
  std::fclose(f);
  return TWRC_XFERDONE;
}

void announceLater() {
  // The timer fires only if the host runs the Qt event loop after MSG_ENABLEDS has returned.
  QTimer::singleShot(300, QCoreApplication::instance(), [] {
    // The host may have disabled or closed the source in the meantime; then there is nothing left
    // to announce.
    if (!g.enabled || g.ready) return;
    g.ready = true;
    logLine("XFERREADY later");
    invokeCallback(MSG_XFERREADY);
  });
}

// The order of the checks matters: each guard applies to all that follows it, so a triplet placed
// above a guard is answered in more states than one below it.
TW_UINT16 handle(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_GET) {
    auto* id = static_cast<TW_IDENTITY*>(data);
    // Keeps the Id the caller assigned; invokeCallback later sends it as origin.
    gIdentity.Id = id->Id;
    *id = gIdentity;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
    static_cast<TW_STATUS*>(data)->ConditionCode = g.condition;
    static_cast<TW_STATUS*>(data)->Reserved = 0;
    g.condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_OPENDS) {
    // Read before anything else, because the log's path and the failure to inject must be known
    // even for an open that is refused.
    readEnvironment();
    logLine("OPENDS");
    if (injected("OPENDS")) return failWith(g.failCode);
    if (g.open) return failWith(TWCC_SEQERROR);
    g = State{};
    // The assignment above also wiped what the environment had set, so it is read again.
    readEnvironment();
    g.open = true;
    if (data != nullptr) *static_cast<TW_IDENTITY*>(data) = gIdentity;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_IDENTITY && msg == MSG_CLOSEDS) {
    // The text tells a host that skipped MSG_DISABLEDS from one that closed in the right order;
    // the operation succeeds in both cases.
    logLine(g.enabled ? "CLOSEDS while enabled" : "CLOSEDS");
    g.open = g.enabled = g.ready = false;
    return TWRC_SUCCESS;
  }
  if (!g.open) return failWith(TWCC_SEQERROR);

  if (dg == DG_CONTROL && dat == DAT_CAPABILITY && msg == MSG_SET) {
    // Settings are frozen while the source is enabled, so the format of the pages cannot change
    // between two transfers.
    if (g.enabled) return failWith(TWCC_SEQERROR);
    return setCapability(static_cast<TW_CAPABILITY*>(data));
  }
  if (dg == DG_CONTROL && dat == DAT_CAPABILITY && (msg == MSG_GET || msg == MSG_GETCURRENT))
    return getCapability(static_cast<TW_CAPABILITY*>(data));
  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS) {
    const auto* ui = static_cast<TW_USERINTERFACE*>(data);
    logLine("ENABLEDS ShowUI " + std::to_string(ui->ShowUI));
    // Fails before g.enabled is set, so the host has nothing to disable afterwards.
    if (injected("ENABLEDS")) return failWith(g.failCode);
    if (g.enabled) return failWith(TWCC_SEQERROR);
    g.enabled = true;
    g.page = g.rowsDone = 0;
    // In both cases the host gets success without a page. With "never" no timer is started, and
    // only the host's own time limit ends the wait.
    if (g.later || g.never) {
      if (g.later) announceLater();
      return TWRC_SUCCESS;
    }
    // Set before the callback, so a host that starts transferring from inside it is not turned
    // away by the guard below.
    g.ready = true;
    return invokeCallback(MSG_XFERREADY);
  }
  if (dg == DG_CONTROL && dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS) {
    logLine("DISABLEDS");
    if (!g.enabled) return failWith(TWCC_SEQERROR);
    g.enabled = g.ready = false;
    return TWRC_SUCCESS;
  }
  // Until a page is ready, everything below is out of sequence, even a triplet that would be
  // unknown later.
  if (!g.ready) return failWith(TWCC_SEQERROR);

  if (dg == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) {
    if (injected("IMAGEINFO")) return failWith(g.failCode);
    *static_cast<TW_IMAGEINFO*>(data) = imageInfo();
    g.described = true;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_SETUPMEMXFER && msg == MSG_GET) {
    auto* s = static_cast<TW_SETUPMEMXFER*>(data);
    // For padded grey rows of 44 bytes this gives 44, 1320 and 880. The preferred size holds 20
    // rows, yet a strip brings no more than 7.
    s->MinBufSize = bytesPerRow();
    s->MaxBufSize = bytesPerRow() * FAKE_HEIGHT;
    s->Preferred = bytesPerRow() * 20;
    return TWRC_SUCCESS;
  }
  if (dg == DG_CONTROL && dat == DAT_SETUPFILEXFER && msg == MSG_SET) {
    // Without the classic set-up the triplet is treated as unknown, so the host has to pass the
    // path with the transfer call.
    if (!g.classicFile) return failWith(TWCC_BADPROTOCOL);
    const auto* s = static_cast<TW_SETUPFILEXFER*>(data);
    // Kept until the next set-up. A host that sets it once and transfers two pages writes the
    // second over the first.
    g.setupPath = kd::twain::pstring(s->FileName);
    g.setupFormat = s->Format;
    return TWRC_SUCCESS;
  }
  // Like the scanner's source: no transfer of a page the host has not had described.
  if (dg == DG_IMAGE && (dat == DAT_IMAGEMEMXFER || dat == DAT_IMAGEFILEXFER) && !g.described) return TWRC_CANCEL;
  if (dg == DG_IMAGE && dat == DAT_IMAGEMEMXFER && msg == MSG_GET)
    return memoryTransfer(static_cast<TW_IMAGEMEMXFER*>(data));
  if (dg == DG_IMAGE && dat == DAT_IMAGEFILEXFER && msg == MSG_GET)
    return fileTransfer(static_cast<const TW_SETUPFILEXFER2*>(data));
  if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && msg == MSG_ENDXFER) {
    if (injected("ENDXFER")) return failWith(g.failCode);
    // Moves on whether or not the page was transferred. Clearing g.described below makes the host
    // ask for the image information again for the next page.
    ++g.page;
    g.rowsDone = 0;
    g.described = false;
    const int left = pagesTotal() - g.page;
    logLine("ENDXFER " + std::to_string(left));
    auto* p = static_cast<TW_PENDINGXFERS*>(data);
    // Count is unsigned, so -1 arrives as 65535. It stands in only while pages remain; after the
    // last page Count is 0 in either mode, which ends the host's loop.
    p->Count = TW_UINT16(left > 0 && g.unknownCount ? -1 : left);
    // No page is left to transfer, but the source stays enabled: the host still has to send
    // MSG_DISABLEDS.
    if (left <= 0) g.ready = false;
    return TWRC_SUCCESS;
  }
  // Drops the remaining pages at once, as a host needs after a failure in mid-scan. The source
  // stays enabled here too.
  if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS && msg == MSG_RESET) {
    logLine("RESET");
    static_cast<TW_PENDINGXFERS*>(data)->Count = 0;
    g.ready = false;
    return TWRC_SUCCESS;
  }
  return failWith(TWCC_BADPROTOCOL);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TW_UINT16 DS_Entry(pTW_IDENTITY, TW_UINT32 dg, TW_UINT16 dat,
                                                                      TW_UINT16 msg, TW_MEMREF data) {
  return handle(dg, dat, msg, data);
}
