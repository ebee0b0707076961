// Writes the pipeline's interface records into the diagnostic log as tagged text, one
// field per line, and raw image dumps. Everything is a no-op while the log is off.
#pragma once

#include "Calibration/AdjustInfo.h"
#include "Core/CImg.h"
#include "Core/SpecialFilterInfo.h"
#include "IpvexExport.h"

namespace Kdi::Ipvex::ZQNimbo {

class IPVEX_EXPORT ZQNimboLogger {
public:
    virtual ~ZQNimboLogger();

    static void createLogger(const char* path);

    static void writeADJUSTINFO(const tagADJUSTINFO* info);
    static void writeIMAGEINFO(const Kdi::tagIMAGEINFO* info);
    static void writeNORMALFILTERINFO(const Kdi::Ipvex::tagNORMALFILTERINFO* info);
    static void writeSPECIALFILTERINFO(const tagSPECIALFILTERINFO* info);
    static void writeFILTERSIMPLEXINFO(const tagFILTERSIMPLEXINFO* info);
    static void writeFILTERDUPLEXINFO(const tagFILTERDUPLEXINFO* info);

    // Writes `image` as a raw dump named "<prefix>NNN.kdi" with the first unused counter
    // from 000 to 999; gives up when all are taken. The file is created new, never reused.
    static bool writeKdi(Kdi::Ipvex::CImg& image, const char* prefix);

    // Record dumps with a leading indent, for records nested in others.
    static void writeIMAGEINFO(const Kdi::tagIMAGEINFO* info, const char* indent);
    static void writeNORMALFILTERINFO(const Kdi::Ipvex::tagNORMALFILTERINFO* info,
                                      const char* indent);
    static void writeSPECIALFILTERINFO(const tagSPECIALFILTERINFO* info, const char* indent);

    // One field line: indent, "." and the name padded so values line up, the value as
    // "%10u". Exposed for the calibration record's dump.
    static void writeField(const char* indent, const char* name, unsigned long long value);
};

}  // namespace Kdi::Ipvex::ZQNimbo
