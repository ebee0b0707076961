// The scanner's block-command protocol on top of the USB transport: one operation per
// command, each writing a 24-byte command container, then a data container or the data-in
// bytes, then reading the 4-byte response. The model driver derives from this class and
// reacts to the results: 0x1000 (stall) by ClearIO, 0x1000 and 0x100000 (check condition) by
// REQUEST SENSE and DecodeSense; DecodeFailure does both in one call.
//
// Everything the device sends is outside input: a residue larger than the request, a READ
// BUFFER piece of 0 bytes, a short response or an end-of-sheet status that never turns
// non-zero ends in an error code, never in a read past a buffer or an endless loop.
#pragma once

#include <cstdint>

#include "CDocUSBScanner.h"
#include "KestZQProtocolRecords.h"

class CKestZQProtocol : public CDocUSBScanner {
public:
    explicit CKestZQProtocol(const SScannerDesc& desc);
    ~CKestZQProtocol() override;

    // Container builders: fill a zeroed buffer of kContainerBufferSize (256) bytes. The CDB is
    // written by the caller from byte 12 on.
    static void SetupCommandContainer(uint8_t opcode, uint8_t* container);
    static void SetupDataContainer(uint32_t n, uint8_t* container);

    // Sense (key << 16 | ASC << 8 | ASCQ) to scanner error code.
    static uint32_t DecodeSense(uint32_t sense);
    // The sense read after a stall: as DecodeSense, except that an aborted command the sense
    // gives no reason for is a broken exchange (0x300).
    static uint32_t DecodeStallSense(uint32_t sense);

    // Reads the 4-byte response: 0 good, 0x100000 check condition, a transfer error mapped.
    uint32_t GetResponse() override;

    uint32_t ExecTestUnitReady();
    uint32_t ExecRequestSense(uint32_t* sense, uint8_t* endOfMedium, uint32_t* residue);
    // vendor 9, product 17, revision 5 bytes, each with a terminating zero.
    uint32_t ExecInquiry(char* vendor, char* product, char* revision, uint8_t* deviceType);
    uint32_t ExecInquiryEx(kd::proto::SVitalProductData* data);
    uint32_t ExecReserveUnit();
    uint32_t ExecReleaseUnit();
    // count 1 or 2 window ids (or calibration scan codes).
    uint32_t ExecScan(uint32_t count, const uint8_t* ids);
    uint32_t ExecSetWindow(const kd::proto::SWindowInfo& window);
    uint32_t ExecGetWindow(kd::proto::SWindowInfo* window);
    // length in: bytes wanted (at most the buffer); out: bytes received.
    uint32_t ExecRead(uint32_t* length, uint8_t* buffer, uint32_t kind);
    // Kinds 6 and 7; another kind sends type 0.
    uint32_t ExecSend(uint32_t length, const uint8_t* buffer, uint32_t kind);
    uint32_t ExecDefineScanMode(const kd::proto::SScanModeParam& param);
    // 0 unload (eject), 1 load, 2 → position code 4; other values are sent as they are.
    uint32_t ExecObjectPosition(uint32_t position);
    uint32_t ExecStopBatch();
    uint32_t ExecGetScannerStatus(uint8_t* a, uint8_t* b);
    // The library's two 20-byte register blocks.
    uint32_t ExecSetAdjustData(const uint8_t* front, const uint8_t* back);
    // READ BUFFER in pieces of at most 8192 bytes until total bytes are read. A piece of 0
    // bytes gives 0x300, a broken exchange (the device would otherwise keep the loop going
    // forever).
    uint32_t ExecGetMemory(uint32_t address, uint32_t total, uint8_t* buffer);
    uint32_t ExecErrorClear();

    // INQUIRY; *supported is true only for this scanner model (vendor "KESTO   ", device type
    // 6). Another device is not configured any further by the driver.
    uint32_t CheckDevice(bool* supported);
    static bool IsSupportedDevice(const char* vendor, uint8_t deviceType);

    // After a failed command: a stall (0x1000) first clears both pipes; a stall or check
    // condition then asks REQUEST SENSE and returns DecodeSense of it (0 for sense key 0;
    // DecodeStallSense after a stall).
    // Other errors come back unchanged. sense and residue receive the sense when asked.
    uint32_t DecodeFailure(uint32_t error, uint32_t* sense = nullptr, uint32_t* residue = nullptr);

    // One READ of image data (kind 0). On success *valid is the bytes received. At the end of
    // a sheet (check condition, sense key 0) *valid is requested minus the sense residue and
    // *sheetEnded is set. A residue above the request gives 0xF0000. Other sense decodes to
    // its error; *valid then holds the bytes received before the failure. A short READ whose
    // sense cannot be read because the scanner stopped answering or went away also sets
    // *sheetEnded, with the bytes received, and returns that failure.
    uint32_t ReadImageData(uint8_t* buffer, uint32_t requested, uint32_t* valid, bool* sheetEnded);

    // Polls the end-of-sheet status (kind 8) until it is non-zero, at most maxPolls times with
    // pauseMs between polls; a status that stays 0 gives time-out 0xA0000.
    uint32_t WaitSheetEndStatus(uint32_t maxPolls = 200, uint32_t pauseMs = 10,
                                uint8_t* status = nullptr);

protected:
    // One command: container, then either dataOut (outLength bytes) or dataIn (*inLength in/out),
    // then the response.
    uint32_t ExecCommand(const uint8_t* cdb, const uint8_t* dataOut, uint32_t outLength,
                         uint8_t* dataIn, uint32_t* inLength);

    uint32_t m_timeoutMs = kd::proto::kTransferTimeoutMs;
};
