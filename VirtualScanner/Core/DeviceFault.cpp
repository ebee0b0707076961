/*
 * Translates between the text names of faults and commands and the values the device compares. One
 * table per kind of name serves both directions, so a new entry is parsed and printed from the
 * same row. The parsers fold case and dashes first, and return no value for text they do not
 * recognise. A fault given without a command gets its target from a separate default, which may
 * wait for a sheet's end instead of an opcode.
 */
#include "DeviceFault.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "KestZQProtocolRecords.h"

namespace VirtualScanner {

using namespace kd::proto;

namespace {
struct KindName {
    FaultKind kind;
    const char* name;
};
constexpr KindName kKindNames[] = {
    {FaultKind::Jam, "jam"},
    {FaultKind::DoubleFeed, "doublefeed"},
    {FaultKind::CoverOpen, "cover"},
    {FaultKind::NoPaper, "nopaper"},
    {FaultKind::Stall, "stall"},
    {FaultKind::Timeout, "timeout"},
    {FaultKind::Unplug, "unplug"},
    {FaultKind::WrongVendor, "vendor"},
    {FaultKind::Busy, "busy"},
    {FaultKind::IoError, "ioerror"},
    {FaultKind::OversizedResidue, "residue"},
    {FaultKind::EmptyPiece, "emptypiece"},
    {FaultKind::NoSheetEnd, "nosheetend"},
};

struct OpName {
    uint8_t opcode;
    const char* name;
};
constexpr OpName kOpNames[] = {
    {kOpTestUnitReady, "TEST_UNIT_READY"},
    {kOpRequestSense, "REQUEST_SENSE"},
    {kOpInquiry, "INQUIRY"},
    {kOpReserveUnit, "RESERVE_UNIT"},
    {kOpReleaseUnit, "RELEASE_UNIT"},
    {kOpScan, "SCAN"},
    {kOpSetWindow, "SET_WINDOW"},
    {kOpGetWindow, "GET_WINDOW"},
    {kOpRead10, "READ"},
    {kOpSend10, "SEND"},
    {kOpObjectPosition, "OBJECT_POSITION"},
    {kOpReadBuffer, "READ_BUFFER"},
    {kOpGetScannerStatus, "GET_SCANNER_STATUS"},
    {kOpErrorClear, "ERROR_CLEAR"},
    {kOpDefineScanMode, "DEFINE_SCAN_MODE"},
    {kOpStopBatch, "STOP_BATCH"},
    {kOpSetAdjustData, "SET_ADJUST_DATA"},
};

std::string lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}
}  // namespace

// Dashes are dropped, not replaced, so "Double-Feed" becomes "doublefeed" and matches its table
// entry. An underscore stays and makes the name unknown.
std::optional<FaultKind> ParseFaultKind(const std::string& text) {
    std::string t = lower(text);
    t.erase(std::remove(t.begin(), t.end(), '-'), t.end());
    for (const auto& k : kKindNames)
        if (t == k.name) return k.kind;
    return std::nullopt;
}

const char* FaultKindName(FaultKind kind) {
    for (const auto& k : kKindNames)
        if (k.kind == kind) return k.name;
    return "?";
}

const char* CommandName(uint8_t opcode) {
    for (const auto& o : kOpNames)
        if (o.opcode == opcode) return o.name;
    return "UNKNOWN";
}

std::optional<FaultTarget> ParseFaultTarget(const std::string& text) {
    const std::string t = upper(text);
    FaultTarget target;
    if (t == "ANY") return target;
    if (t == "READ_IMAGE") {
        target.opcode = kOpRead10;
        target.readKind = kKindImage;
        return target;
    }
    // The kind is decimal and must fill the rest of the text: "read.15" is accepted, while
    // "READ.", "READ.16" and "READ.3x" give no target.
    if (t.rfind("READ.", 0) == 0) {
        char* end = nullptr;
        long kind = std::strtol(t.c_str() + 5, &end, 10);
        if (end == t.c_str() + 5 || *end || kind < 0 || kind > 15) return std::nullopt;
        target.opcode = kOpRead10;
        target.readKind = int32_t(kind);
        return target;
    }
    // The text is in upper case by now, so "0x28" arrives as "0X28" and the digits after the
    // prefix give opcode 40. Values above 0xFF are refused because an opcode is one byte.
    if (t.rfind("0X", 0) == 0) {
        char* end = nullptr;
        long op = std::strtol(t.c_str() + 2, &end, 16);
        if (end == t.c_str() + 2 || *end || op < 0 || op > 255) return std::nullopt;
        target.opcode = int32_t(op);
        return target;
    }
    // Plain "READ" ends here with readKind left at -1, so it matches a READ of any kind.
    for (const auto& o : kOpNames)
        if (t == o.name) {
            target.opcode = o.opcode;
            return target;
        }
    return std::nullopt;
}

// Kinds without a case keep opcode -1 and strike at the next command, whichever it is. With
// atSheetEnd set, the opcode plays no part: the device looks for such faults when it starts a
// sheet.
FaultTarget DefaultFaultTarget(FaultKind kind) {
    FaultTarget t;
    switch (kind) {
    case FaultKind::Jam:
        t.opcode = kOpRead10;
        t.readKind = kKindImage;
        break;
    case FaultKind::DoubleFeed:
    case FaultKind::OversizedResidue:
    case FaultKind::NoSheetEnd: t.atSheetEnd = true; break;
    case FaultKind::NoPaper: t.opcode = kOpScan; break;
    case FaultKind::WrongVendor: t.opcode = kOpInquiry; break;
    case FaultKind::EmptyPiece: t.opcode = kOpReadBuffer; break;
    default: break;
    }
    return t;
}

}  // namespace VirtualScanner
