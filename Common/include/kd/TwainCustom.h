// The scanner's own TWAIN vocabulary, shared by the data source, its settings window and
// the application: custom capability ids, the private float item type, the side selector
// and back-side twins, the pass-through command codes and the custom device events.
#pragma once

#include "kd/Twain.h"

// A single-precision float held inside the data source. Hosts never see it: containers
// carry it as TWTY_FIX32.
inline constexpr TW_UINT16 KDTY_FLOAT = 0x0100;

// ---------------------------------------------------------------------------------------
// Custom capabilities
// ---------------------------------------------------------------------------------------

inline constexpr TW_UINT16 CCAP_KDI_DETECTPAGESIZE = 0x8000;
inline constexpr TW_UINT16 CCAP_KDI_BLANKSKIP = 0x8001;
inline constexpr TW_UINT16 CCAP_KDI_MANUALFEED = 0x8003;
inline constexpr TW_UINT16 CCAP_KDI_AUTOSTARTDELAY = 0x8004;
inline constexpr TW_UINT16 CCAP_KDI_MARGINLENGTH = 0x8007;
inline constexpr TW_UINT16 CCAP_KDI_DROPOUT = 0x8008;
inline constexpr TW_UINT16 CCAP_KDI_EDGEEMPHASIS = 0x8009;
inline constexpr TW_UINT16 CCAP_KDI_DESKEW = 0x800D;
inline constexpr TW_UINT16 CCAP_KDI_REVERSESCANTYPE = 0x800E;
inline constexpr TW_UINT16 CCAP_KDI_PRESCAN = 0x8018;
inline constexpr TW_UINT16 CCAP_KDI_TEXTENHANCE = 0x8029;
inline constexpr TW_UINT16 CCAP_KDI_COLORENHANCE = 0x8032;
inline constexpr TW_UINT16 CCAP_KDI_WINDOW = 0x8034;
inline constexpr TW_UINT16 CCAP_KDI_FOLDLARGESIZE = 0x8037;
inline constexpr TW_UINT16 CCAP_KDI_RECOGNIZE_DIRECTION = 0x803B;
inline constexpr TW_UINT16 CCAP_KDI_DETECTDBLFEED_LENGTH = 0x803F;
inline constexpr TW_UINT16 CCAP_KDI_DETECTDBLFEED_ULTRASONIC = 0x8040;
inline constexpr TW_UINT16 CCAP_KDI_TEXTENHANCE_BRIGHTNESS = 0x8057;
inline constexpr TW_UINT16 CCAP_KDI_FEEDER_JAMLESS = 0x8068;
inline constexpr TW_UINT16 CCAP_KDI_DATAORIENTATION = 0x8069;
inline constexpr TW_UINT16 CCAP_KDI_TEXTENHANCE_CONTRAST = 0x806B;
inline constexpr TW_UINT16 CCAP_KDI_DETECTPAGETYPE = 0x806C;
inline constexpr TW_UINT16 CCAP_KDI_DETECTPAGETYPE_AMOUNT = 0x806E;
inline constexpr TW_UINT16 CCAP_KDI_DETECTPAGETYPE_THRESHOLD = 0x806F;
inline constexpr TW_UINT16 CCAP_KDI_REDUCE_MOIRE = 0x8070;
inline constexpr TW_UINT16 CCAP_KDI_BLANKSKIPSLICE3 = 0x8076;
inline constexpr TW_UINT16 CCAP_KDI_BLEEDTHROUGH = 0x8077;
inline constexpr TW_UINT16 CCAP_KDI_BLEEDTHROUGH_THRESHOLD = 0x8078;
inline constexpr TW_UINT16 CCAP_KDI_AUTORESOLUTION = 0x80C8;
inline constexpr TW_UINT16 CCAP_KDI_REMOVESHADOW = 0x80C9;
inline constexpr TW_UINT16 CCAP_KDI_COLORSATURATION = 0x80CA;
inline constexpr TW_UINT16 CCAP_KDI_ROTATEFEEDINGDIRECTION = 0x80CB;
inline constexpr TW_UINT16 CCAP_KDI_DETECTPAGETYPE_MODE = 0x80CC;
inline constexpr TW_UINT16 CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT = 0x80CD;
inline constexpr TW_UINT16 CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD = 0x80CE;
inline constexpr TW_UINT16 CCAP_KDI_EPUBFILTER = 0x812C;

inline constexpr TW_UINT16 CCAP_KDIM_PAPERSIZE = 0x8400;
inline constexpr TW_UINT16 CCAP_KDIM_CUSTOMPAGESIZENAME = 0x8401;
inline constexpr TW_UINT16 CCAP_KDIM_FAVORITENAME = 0x8402;
inline constexpr TW_UINT16 CCAP_KDIM_BACKCONTRASTENABLED = 0x8403;
inline constexpr TW_UINT16 CCAP_KDIM_BACKBRIGHTNESSENABLED = 0x8404;
inline constexpr TW_UINT16 CCAP_KDIM_DETECTPAGETYPE_BWMODE = 0x8405;
inline constexpr TW_UINT16 CCAP_KDIM_UNIT = 0x8406;
inline constexpr TW_UINT16 CCAP_KDIM_CUSTOM_SCANAREA = 0x8407;
inline constexpr TW_UINT16 CCAP_KDIM_GRAYCURVE = 0x8410;
inline constexpr TW_UINT16 CCAP_KDIM_REDCURVE = 0x8411;
inline constexpr TW_UINT16 CCAP_KDIM_GREENCURVE = 0x8412;
inline constexpr TW_UINT16 CCAP_KDIM_BLUECURVE = 0x8413;
inline constexpr TW_UINT16 CCAP_KDIM_GRAYGAMMA = 0x8414;
inline constexpr TW_UINT16 CCAP_KDIM_REDGAMMA = 0x8415;
inline constexpr TW_UINT16 CCAP_KDIM_GREENGAMMA = 0x8416;
inline constexpr TW_UINT16 CCAP_KDIM_BLUEGAMMA = 0x8417;
inline constexpr TW_UINT16 CCAP_KDIM_GAMMAMODE = 0x8418;
inline constexpr TW_UINT16 CCAP_KDIM_GAMMAMETHOD = 0x8419;
inline constexpr TW_UINT16 CCAP_KDIM_CUSTOMGAMMANAME = 0x841A;

inline constexpr TW_UINT16 CCAP_KDIM_SCANAREA_X = 0xA000;
inline constexpr TW_UINT16 CCAP_KDIM_SCANAREA_Y = 0xA001;
inline constexpr TW_UINT16 CCAP_KDIM_SCANAREA_WIDTH = 0xA002;
inline constexpr TW_UINT16 CCAP_KDIM_SCANAREA_HEIGHT = 0xA003;

// ---------------------------------------------------------------------------------------
// Side selector and back-side twins
// ---------------------------------------------------------------------------------------

// Values of CCAP_KDI_WINDOW.
inline constexpr TW_INT32 KD_WINDOW_BOTH = 0;
inline constexpr TW_INT32 KD_WINDOW_FRONT = 1;
inline constexpr TW_INT32 KD_WINDOW_BACK = -1;

// A tone capability's back-side twin is its id with these bits set (0x1101 -> 0x9901,
// 0x8410 -> 0x8C10).
inline constexpr TW_UINT16 KD_BACKSIDE_CAPBITS = 0x8800;

constexpr TW_UINT16 kdBackSideCap(TW_UINT16 cap) {
  return static_cast<TW_UINT16>(cap | KD_BACKSIDE_CAPBITS);
}

// ---------------------------------------------------------------------------------------
// Pass-through commands (DAT_PASSTHRU): a 32-bit four-character code in host byte order
// ---------------------------------------------------------------------------------------

constexpr TW_UINT32 kdFourCC(const char (&code)[5]) {
  return (static_cast<TW_UINT32>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<TW_UINT32>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<TW_UINT32>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<TW_UINT32>(static_cast<unsigned char>(code[3]));
}

inline constexpr TW_UINT32 KD_PASSTHRU_ABORTREQUEST = kdFourCC("AbRq");      // abort the scan
inline constexpr TW_UINT32 KD_PASSTHRU_GETBUTTONSTATUS = kdFourCC("GtBS");   // panel key
inline constexpr TW_UINT32 KD_PASSTHRU_GETDEVICEINFO = kdFourCC("GtDI");     // service data
inline constexpr TW_UINT32 KD_PASSTHRU_GETMAXLENGTH = kdFourCC("GtXL");      // max scan length
inline constexpr TW_UINT32 KD_PASSTHRU_RESETPADCOUNTER = kdFourCC("RtPC");
inline constexpr TW_UINT32 KD_PASSTHRU_RESETROLLERCOUNTER = kdFourCC("RtRC");
inline constexpr TW_UINT32 KD_PASSTHRU_SETSCANCOUNTER = kdFourCC("StSC");
inline constexpr TW_UINT32 KD_PASSTHRU_SETSERIALNUMBER = kdFourCC("StSN");
inline constexpr TW_UINT32 KD_PASSTHRU_SETMAXLENGTH = kdFourCC("StXL");

// Every command code is exactly this many bytes (TW_PASSTHRU::CommandBytes).
inline constexpr TW_UINT32 KD_PASSTHRU_COMMANDBYTES = 4;

// The key-status bit or-ed in by GtBS: a card in the card path and no documents in the feeder.
inline constexpr TW_UINT32 KD_BUTTONSTATUS_CARDONLY = 0x10000;

// ---------------------------------------------------------------------------------------
// Custom device events (TW_DEVICEEVENT::Event)
// ---------------------------------------------------------------------------------------

inline constexpr TW_UINT32 KD_DEVICEEVENT_IDLE = 0x8001;          // between scans, never signalled
inline constexpr TW_UINT32 KD_DEVICEEVENT_SCANNERREADY = 0x8002;  // waiting for paper
inline constexpr TW_UINT32 KD_DEVICEEVENT_SCANSTART = 0x8003;     // a page's scan starts
inline constexpr TW_UINT32 KD_DEVICEEVENT_SCANNING = 0x8004;      // idle tick while scanning

// ---------------------------------------------------------------------------------------
// Custom condition codes
// ---------------------------------------------------------------------------------------

// Device faults that TWAIN 1.9 has no condition code for, given to a host that shows no
// user interface (paper jams, double feeds and a scanner gone use the standard codes).
inline constexpr TW_UINT16 KDCC_COVEROPEN = TWCC_CUSTOMBASE + 1;
inline constexpr TW_UINT16 KDCC_NOPAPER = TWCC_CUSTOMBASE + 2;
inline constexpr TW_UINT16 KDCC_NORESPONSE = TWCC_CUSTOMBASE + 3;    // the scanner did not answer in time
inline constexpr TW_UINT16 KDCC_COMMUNICATION = TWCC_CUSTOMBASE + 4; // the exchange with the scanner broke off
inline constexpr TW_UINT16 KDCC_BUSY = TWCC_CUSTOMBASE + 5;          // another program holds the scanner
inline constexpr TW_UINT16 KDCC_NOTSUPPORTED = TWCC_CUSTOMBASE + 6;  // the device is not a scanner of this model
