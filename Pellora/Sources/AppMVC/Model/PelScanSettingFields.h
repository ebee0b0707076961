// The fields of the scan setting model, in their stored order: the nine simple-mode
// fields, then one field per capability that the application can send to the data source.
//
//   X(kind, getter, Name, default, key prefix, min, max)
//
// The field is m<Name>, the setter set<Name>, the stored key <prefix><Name>Key. min and
// max bound what a stored value may hold before the loader falls back to the default;
// they are only used by the integer kinds, whose range is otherwise the full width.
#pragma once

#include <cstdint>


// Generates nothing until code expands it with a macro of its own as X, so one row describes a
// field for every such use. Prefix and name form the key: "Scn" with CAP_AUTOFEED gives
// ScnCAP_AUTOFEEDKey. Only Int32 rows carry real bounds; the 0, 0 elsewhere is filler, as
// CAP_XFERCOUNT with its default of -1 shows. Defaults such as PelScanSettingMdl::identityCurve()
// and std::nullopt must be declared wherever the list is expanded, since this header includes only
// cstdint. Moving a row changes the stored order. Every row but the last needs its trailing
// backslash, and a line comment inside would swallow the rows after it.
#define PEL_SCAN_SETTING_FIELDS(X)                                                              \
    X(Bool, isFullAutoMode, IsFullAutoMode, true, "ScnMdl", 0, 0)                        \
    X(Bool, isUseDriverSetting, IsUseDriverSetting, false, "ScnMdl", 0, 0)               \
    X(Int32, scnStColType, ScnStColType, 1, "ScnMdl", 0, 3)                                      \
    X(Int32, scnStPapSizeType, ScnStPapSizeType, 0, "ScnMdl", 0, 7)                              \
    X(Int32, scnStDirectionType, ScnStDirectionType, 0, "ScnMdl", INT32_MIN, INT32_MAX)                   \
    X(Int32, scnStResType, ScnStResType, 2, "ScnMdl", 0, 5)                                      \
    X(Int32, scnStReaderSideType, ScnStReaderSideType, 0, "ScnMdl", 0, 2)                        \
    X(Bool, isRevisionSlope, IsRevisionSlope, true, "ScnMdl", 0, 0)                      \
    X(Bool, isRecCharDir, IsRecCharDir, false, "ScnMdl", 0, 0)                           \
    X(Int16, cap_XFERCOUNT, CAP_XFERCOUNT, -1, "Scn", 0, 0)                              \
    X(UInt16, cap_AUTOFEED, CAP_AUTOFEED, 1, "Scn", 0, 0)                                \
    X(Int32, ccap_KDIM_SCANAREA_X, CCAP_KDIM_SCANAREA_X, 0, "Scn", INT32_MIN, INT32_MAX)                  \
    X(Int32, ccap_KDIM_SCANAREA_Y, CCAP_KDIM_SCANAREA_Y, 0, "Scn", INT32_MIN, INT32_MAX)                  \
    X(Int32, ccap_KDIM_SCANAREA_WIDTH, CCAP_KDIM_SCANAREA_WIDTH, 0, "Scn", INT32_MIN, INT32_MAX)          \
    X(Int32, ccap_KDIM_SCANAREA_HEIGHT, CCAP_KDIM_SCANAREA_HEIGHT, 0, "Scn", INT32_MIN, INT32_MAX)        \
    X(Int32, ccap_KDIM_UNIT, CCAP_KDIM_UNIT, 2, "Scn", INT32_MIN, INT32_MAX)                              \
    X(Int32, ccap_KDIM_CUSTOM_SCANAREA, CCAP_KDIM_CUSTOM_SCANAREA, 0, "Scn", INT32_MIN, INT32_MAX)        \
    X(Int32, ccap_KDI_MARGINLENGTH, CCAP_KDI_MARGINLENGTH, 0, "Scn", INT32_MIN, INT32_MAX)                \
    X(UInt16, icap_PIXELTYPE, ICAP_PIXELTYPE, 2, "Scn", 0, 0)                            \
    X(Int32, ccap_KDI_TEXTENHANCE, CCAP_KDI_TEXTENHANCE, 0, "Scn", INT32_MIN, INT32_MAX)                  \
    X(Int32, ccap_KDI_TEXTENHANCE_BRIGHTNESS, CCAP_KDI_TEXTENHANCE_BRIGHTNESS, 128, "Scn",      \
      INT32_MIN, INT32_MAX)                                                                               \
    X(Int32, ccap_KDI_TEXTENHANCE_CONTRAST, CCAP_KDI_TEXTENHANCE_CONTRAST, 128, "Scn",          \
      INT32_MIN, INT32_MAX)                                                                               \
    X(HalftoneBlock, icap_HALFTONES, ICAP_HALFTONES, PelScanSettingMdl::noneHalftone(), "Scn",        \
      0, 0)                                                                              \
    X(Int32, ccap_KDI_DETECTPAGETYPE, CCAP_KDI_DETECTPAGETYPE, 0, "Scn", INT32_MIN, INT32_MAX)            \
    X(Int32, ccap_KDI_DETECTPAGETYPE_THRESHOLD, CCAP_KDI_DETECTPAGETYPE_THRESHOLD, 2, "Scn",    \
      INT32_MIN, INT32_MAX)                                                                               \
    X(Int32, ccap_KDI_DETECTPAGETYPE_AMOUNT, CCAP_KDI_DETECTPAGETYPE_AMOUNT, 2, "Scn",          \
      INT32_MIN, INT32_MAX)                                                                               \
    X(Int32, ccap_KDIM_DETECTPAGETYPE_BWMODE, CCAP_KDIM_DETECTPAGETYPE_BWMODE, 0, "Scn",        \
      INT32_MIN, INT32_MAX)                                                                               \
    X(Float, icap_XRESOLUTION, ICAP_XRESOLUTION, 200.0f, "Scn", 0, 0)                    \
    X(Float, icap_YRESOLUTION, ICAP_YRESOLUTION, 200.0f, "Scn", 0, 0)                    \
    X(UInt16, cap_DUPLEXENABLED, CAP_DUPLEXENABLED, 1, "Scn", 0, 0)                      \
    X(Int32, ccap_KDI_BLANKSKIP, CCAP_KDI_BLANKSKIP, 1, "Scn", INT32_MIN, INT32_MAX)                      \
    X(Int32, ccap_KDI_FOLDLARGESIZE, CCAP_KDI_FOLDLARGESIZE, 0, "Scn", INT32_MIN, INT32_MAX)              \
    X(Int32, ccap_KDI_BLANKSKIPSLICE3, CCAP_KDI_BLANKSKIPSLICE3, 10, "Scn", INT32_MIN, INT32_MAX)         \
    X(Int32, ccap_KDIM_PAPERSIZE, CCAP_KDIM_PAPERSIZE, -2, "Scn", INT32_MIN, INT32_MAX)                   \
    X(Int32, ccap_KDI_DETECTPAGESIZE, CCAP_KDI_DETECTPAGESIZE, 1, "Scn", INT32_MIN, INT32_MAX)            \
    X(NameBlock, ccap_KDIM_CUSTOMPAGESIZENAME, CCAP_KDIM_CUSTOMPAGESIZENAME, std::nullopt, "Scn",     \
      0, 0)                                                                              \
    X(Int32, ccap_KDI_DESKEW, CCAP_KDI_DESKEW, 1, "Scn", INT32_MIN, INT32_MAX)                            \
    X(Int32, ccap_KDI_REDUCE_MOIRE, CCAP_KDI_REDUCE_MOIRE, 1, "Scn", INT32_MIN, INT32_MAX)                \
    X(Float, icap_BRIGHTNESS, ICAP_BRIGHTNESS, 0.0f, "Scn", 0, 0)                        \
    X(Float, icap_BRIGHTNESS_Back, ICAP_BRIGHTNESS_Back, 0.0f, "Scn", 0, 0)              \
    X(UInt16, ccap_KDIM_BACKBRIGHTNESSENABLED, CCAP_KDIM_BACKBRIGHTNESSENABLED, 0, "Scn",       \
      0, 0)                                                                              \
    X(Float, icap_CONTRAST, ICAP_CONTRAST, 0.0f, "Scn", 0, 0)                            \
    X(Float, icap_CONTRAST_Back, ICAP_CONTRAST_Back, 0.0f, "Scn", 0, 0)                  \
    X(UInt16, ccap_KDIM_BACKCONTRASTENABLED, CCAP_KDIM_BACKCONTRASTENABLED, 0, "Scn",           \
      0, 0)                                                                              \
    X(Int32, ccap_KDI_EDGEEMPHASIS, CCAP_KDI_EDGEEMPHASIS, 3, "Scn", INT32_MIN, INT32_MAX)                \
    X(Int32, ccap_KDI_DATAORIENTATION, CCAP_KDI_DATAORIENTATION, 1, "Scn", INT32_MIN, INT32_MAX)          \
    X(Int32, ccap_KDI_REVERSESCANTYPE, CCAP_KDI_REVERSESCANTYPE, 0, "Scn", INT32_MIN, INT32_MAX)          \
    X(Int32, ccap_KDI_RECOGNIZE_DIRECTION, CCAP_KDI_RECOGNIZE_DIRECTION, 0, "Scn", INT32_MIN, INT32_MAX)  \
    X(Int32, ccap_KDI_BLEEDTHROUGH, CCAP_KDI_BLEEDTHROUGH, 0, "Scn", INT32_MIN, INT32_MAX)                \
    X(Int32, ccap_KDI_BLEEDTHROUGH_THRESHOLD, CCAP_KDI_BLEEDTHROUGH_THRESHOLD, 4, "Scn",        \
      INT32_MIN, INT32_MAX)                                                                               \
    X(Int32, ccap_KDI_DROPOUT, CCAP_KDI_DROPOUT, 0, "Scn", INT32_MIN, INT32_MAX)                          \
    X(Int32, ccap_KDI_DROPOUT_Back, CCAP_KDI_DROPOUT_Back, 0, "Scn", INT32_MIN, INT32_MAX)                \
    X(Int32, ccap_KDI_COLORENHANCE, CCAP_KDI_COLORENHANCE, 0, "Scn", INT32_MIN, INT32_MAX)                \
    X(Int32, ccap_KDI_COLORENHANCE_Back, CCAP_KDI_COLORENHANCE_Back, 0, "Scn", INT32_MIN, INT32_MAX)      \
    X(Int32, ccap_KDI_FEEDER_JAMLESS, CCAP_KDI_FEEDER_JAMLESS, 0, "Scn", INT32_MIN, INT32_MAX)            \
    X(Int32, ccap_KDI_DETECTDBLFEED_LENGTH, CCAP_KDI_DETECTDBLFEED_LENGTH, 0, "Scn",            \
      INT32_MIN, INT32_MAX)                                                                               \
    X(Int32, ccap_KDI_DETECTDBLFEED_ULTRASONIC, CCAP_KDI_DETECTDBLFEED_ULTRASONIC, 0, "Scn",    \
      INT32_MIN, INT32_MAX)                                                                               \
    X(Int32, ccap_KDI_MANUALFEED, CCAP_KDI_MANUALFEED, 0, "Scn", INT32_MIN, INT32_MAX)                    \
    X(Int32, ccap_KDI_AUTOSTARTDELAY, CCAP_KDI_AUTOSTARTDELAY, 0, "Scn", INT32_MIN, INT32_MAX)            \
    X(Int32, ccap_KDI_PRESCAN, CCAP_KDI_PRESCAN, 0, "Scn", INT32_MIN, INT32_MAX)                          \
    X(CurveBlock, ccap_KDIM_GRAYCURVE, CCAP_KDIM_GRAYCURVE, PelScanSettingMdl::identityCurve(),      \
      "Scn", 0, 0)                                                                       \
    X(CurveBlock, ccap_KDIM_REDCURVE, CCAP_KDIM_REDCURVE, PelScanSettingMdl::identityCurve(), "Scn", \
      0, 0)                                                                              \
    X(CurveBlock, ccap_KDIM_GREENCURVE, CCAP_KDIM_GREENCURVE, PelScanSettingMdl::identityCurve(),    \
      "Scn", 0, 0)                                                                       \
    X(CurveBlock, ccap_KDIM_BLUECURVE, CCAP_KDIM_BLUECURVE, PelScanSettingMdl::identityCurve(),      \
      "Scn", 0, 0)                                                                       \
    X(Float, ccap_KDIM_GRAYGAMMA, CCAP_KDIM_GRAYGAMMA, 1.0f, "Scn", 0, 0)                \
    X(Float, ccap_KDIM_REDGAMMA, CCAP_KDIM_REDGAMMA, 1.0f, "Scn", 0, 0)                  \
    X(Float, ccap_KDIM_GREENGAMMA, CCAP_KDIM_GREENGAMMA, 1.0f, "Scn", 0, 0)              \
    X(Float, ccap_KDIM_BLUEGAMMA, CCAP_KDIM_BLUEGAMMA, 1.0f, "Scn", 0, 0)                \
    X(CurveBlock, ccap_KDIM_GRAYCURVE_Back, CCAP_KDIM_GRAYCURVE_Back,                                \
      PelScanSettingMdl::identityCurve(), "Scn", 0, 0)                                   \
    X(CurveBlock, ccap_KDIM_REDCURVE_Back, CCAP_KDIM_REDCURVE_Back,                                  \
      PelScanSettingMdl::identityCurve(), "Scn", 0, 0)                                   \
    X(CurveBlock, ccap_KDIM_GREENCURVE_Back, CCAP_KDIM_GREENCURVE_Back,                              \
      PelScanSettingMdl::identityCurve(), "Scn", 0, 0)                                   \
    X(CurveBlock, ccap_KDIM_BLUECURVE_Back, CCAP_KDIM_BLUECURVE_Back,                                \
      PelScanSettingMdl::identityCurve(), "Scn", 0, 0)                                   \
    X(Float, ccap_KDIM_GRAYGAMMA_Back, CCAP_KDIM_GRAYGAMMA_Back, 1.0f, "Scn", 0, 0)      \
    X(Float, ccap_KDIM_REDGAMMA_Back, CCAP_KDIM_REDGAMMA_Back, 1.0f, "Scn", 0, 0)        \
    X(Float, ccap_KDIM_GREENGAMMA_Back, CCAP_KDIM_GREENGAMMA_Back, 1.0f, "Scn", 0, 0)    \
    X(Float, ccap_KDIM_BLUEGAMMA_Back, CCAP_KDIM_BLUEGAMMA_Back, 1.0f, "Scn", 0, 0)      \
    X(Int32, ccap_KDIM_GAMMAMODE, CCAP_KDIM_GAMMAMODE, 0, "Scn", INT32_MIN, INT32_MAX)                    \
    X(UInt32, ccap_KDIM_GAMMAMETHOD, CCAP_KDIM_GAMMAMETHOD, 0, "Scn", 0, 0)              \
    X(NameBlock, ccap_KDIM_CUSTOMGAMMANAME, CCAP_KDIM_CUSTOMGAMMANAME, std::nullopt, "Scn",           \
      0, 0)                                                                              \
    X(NameBlock, ccap_KDIM_FAVORITENAME, CCAP_KDIM_FAVORITENAME, std::nullopt, "Scn", 0, 0)   \
    X(Int32, ccap_KDI_DETECTPAGETYPE_MODE, CCAP_KDI_DETECTPAGETYPE_MODE, 1, "Scn", INT32_MIN, INT32_MAX)  \
    X(UInt16, ccap_KDI_AUTORESOLUTION, CCAP_KDI_AUTORESOLUTION, 0, "Scn", 0, 0)          \
    X(UInt16, ccap_KDI_REMOVESHADOW, CCAP_KDI_REMOVESHADOW, 1, "Scn", 0, 0)              \
    X(UInt16, ccap_KDI_COLORSATURATION, CCAP_KDI_COLORSATURATION, 0, "Scn", 0, 0)        \
    X(UInt16, ccap_KDI_ROTATEFEEDINGDIRECTION, CCAP_KDI_ROTATEFEEDINGDIRECTION, 1, "Scn",       \
      0, 0)                                                                              \
    X(Int32, ccap_KDI_DETECTPAGETYPE_GRAY_AMOUNT, CCAP_KDI_DETECTPAGETYPE_GRAY_AMOUNT, 2, "Scn", \
      INT32_MIN, INT32_MAX)                                                                               \
    X(Int32, ccap_KDI_DETECTPAGETYPE_GRAY_THRESHOLD, CCAP_KDI_DETECTPAGETYPE_GRAY_THRESHOLD, 2,  \
      "Scn", INT32_MIN, INT32_MAX)                                                                        \
    X(Int32, ccap_KDI_EPUBFILTER, CCAP_KDI_EPUBFILTER, 1, "Scn", INT32_MIN, INT32_MAX)
