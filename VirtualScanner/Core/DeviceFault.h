// Faults the virtual scanner can be told to show, each once, at a chosen command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace VirtualScanner {

enum class FaultKind {
    Jam,              // check condition, sense 3/0x8000; the sheet is lost
    DoubleFeed,       // sense 3/0x8101; by default at the end of the next sheet, with residue
    CoverOpen,        // sense 3/0x8001
    NoPaper,          // sense 3/0x3A00
    Stall,            // the bulk-in pipe halts in the command's data or response phase
    Timeout,          // the command's data or response never comes
    Unplug,           // the device disappears at the command
    WrongVendor,      // the next INQUIRY reports another vendor
    Busy,             // the command container is refused with busy
    IoError,          // the command container fails with an I/O error
    OversizedResidue, // the next sheet's end reports a residue larger than the READ
    EmptyPiece,       // the next READ BUFFER answers with 0 data bytes
    NoSheetEnd,       // the next sheet's end-of-sheet status never turns non-zero
};

// Which command a fault waits for. opcode -1: any command; readKind -1: any READ kind.
struct FaultTarget {
    int32_t opcode = -1;
    int32_t readKind = -1;
    // Double feed and residue without a named command: at the next sheet's end.
    bool atSheetEnd = false;
    // The fault waits until this many sheets of the feeder have been scanned whole, so that
    // it can be set for a given sheet of a batch before the batch starts.
    uint32_t afterSheets = 0;
};

struct Fault {
    FaultKind kind = FaultKind::Jam;
    FaultTarget target;
};

// "jam", "doublefeed", "cover", "nopaper", "stall", "timeout", "unplug", "vendor", "busy",
// "ioerror", "residue", "emptypiece", "nosheetend".
std::optional<FaultKind> ParseFaultKind(const std::string& text);
const char* FaultKindName(FaultKind kind);
// Command names: TEST_UNIT_READY, REQUEST_SENSE, INQUIRY, RESERVE_UNIT, RELEASE_UNIT, SCAN,
// SET_WINDOW, GET_WINDOW, READ, READ_IMAGE (READ of kind 0), READ.<kind>, SEND,
// OBJECT_POSITION, READ_BUFFER, GET_SCANNER_STATUS, ERROR_CLEAR, DEFINE_SCAN_MODE,
// STOP_BATCH, SET_ADJUST_DATA, ANY, or an opcode such as 0x28. Case does not matter.
std::optional<FaultTarget> ParseFaultTarget(const std::string& text);
// The command a fault waits for when none is named.
FaultTarget DefaultFaultTarget(FaultKind kind);
const char* CommandName(uint8_t opcode);

}  // namespace VirtualScanner
