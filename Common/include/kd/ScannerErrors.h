// Scanner error codes: what the driver, the data source and the agent pass around as the
// result of a scanner operation (unsigned 32-bit, 0 success). One enumeration, and one
// function that names each code for logs and test output.
#pragma once

#include <cstdint>

namespace kd::scanerr {

enum Code : uint32_t {
    None = 0,
    OutOfMemory = 2,
    ImageCreateFailed = 3,
    ScannerNotFound = 0x100,        // unplugged, not powered or not answering
    UsbBusy = 0x200,                // another process holds the device
    UsbIoError = 0x300,
    UnsupportedDevice = 0x400,      // the device answering is not a scanner of this model
    PipeStall = 0x1000,             // clear both pipes, then ask for sense
    NotReady = 0x10000,
    NoPaper = 0x20000,
    PaperJam = 0x30000,
    CoverOpen = 0x40000,
    DoubleFeed = 0x50000,
    LampError = 0x60000,
    HardwareError = 0x70000,
    IllegalRequest = 0x80000,
    TimeOut = 0xA0000,
    CommandSequenceError = 0xB0000,
    SystemResourceFailure = 0xC0000,
    OtherDeviceError = 0xF0000,
    CheckCondition = 0x100000,      // the response was non-zero; ask for sense
    OperatorAbort = 0x400000,       // no message
    NoDocumentFed = 0x800000,
    ImageProcessing = 0x8000000,    // plus a detail number
    StopWithoutMessage = 0x40000000,
    EndOfBatch = 0x90000000u,
};

// A stable name for every code; image-processing failures carry a detail number in their
// low bits and are named as a group. Unknown codes give "unknown".
constexpr const char* name(uint32_t code) {
    switch (code) {
    case None: return "none";
    case OutOfMemory: return "out of memory";
    case ImageCreateFailed: return "image not created";
    case ScannerNotFound: return "scanner not found";
    case UsbBusy: return "busy";
    case UsbIoError: return "I/O error";
    case UnsupportedDevice: return "unsupported device";
    case PipeStall: return "pipe stall";
    case NotReady: return "not ready";
    case NoPaper: return "no paper";
    case PaperJam: return "paper jam";
    case CoverOpen: return "cover open";
    case DoubleFeed: return "double feed";
    case LampError: return "lamp error";
    case HardwareError: return "hardware error";
    case IllegalRequest: return "illegal request";
    case TimeOut: return "time-out";
    case CommandSequenceError: return "command sequence error";
    case SystemResourceFailure: return "system resource failure";
    case OtherDeviceError: return "other device error";
    case CheckCondition: return "check condition";
    case OperatorAbort: return "operator abort";
    case NoDocumentFed: return "no document fed";
    case ImageProcessing: return "image processing failure";
    case StopWithoutMessage: return "stop without message";
    case EndOfBatch: return "end of batch";
    default: break;
    }
    if (code > ImageProcessing && code < 0x10000000u) return "image processing failure";
    return "unknown";
}

}  // namespace kd::scanerr
