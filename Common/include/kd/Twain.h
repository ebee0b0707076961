// TWAIN 1.9 types and constants as host, manager and data source exchange them.
//
// Records follow the Mac 32-bit conventions the data source was built for: strings are
// length-prefixed (first byte = number of characters), TW_FIX32 keeps Whole in the low and
// Frac in the high half of its 32-bit word, containers live in memory handles. Records
// without pointers keep their published sizes and offsets (pinned below); records that
// hold pointers or handles use natural x86-64 layout, and code that needs their size uses
// the kSizeof... constants, never a literal.
//
// Names are TWAIN's own so that code reads like any TWAIN code. Constants are typed
// constexpr values, not macros. Custom capability ids, pass-through codes and custom
// device events are in TwainCustom.h; conversions in TwainUtil.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "kd/RecordSize.h"

// Reading a TW_FIX32 as one word depends on byte order: 300.0 lies in memory as 2C 01 00 00 and
// reads as 0x0000012C here, but a big-endian machine would store 01 2C 00 00 and find Whole in the
// high half.
static_assert(std::endian::native == std::endian::little,
              "TW_FIX32 and container words assume a little-endian machine");

// ---------------------------------------------------------------------------------------
// Basic types
// ---------------------------------------------------------------------------------------

typedef std::int8_t TW_INT8;
typedef std::int16_t TW_INT16;
typedef std::int32_t TW_INT32;
typedef std::uint8_t TW_UINT8;
typedef std::uint16_t TW_UINT16;
typedef std::uint32_t TW_UINT32;
// Two bytes wide, unlike the C++ bool, and record offsets depend on that: Planar in TW_IMAGEINFO
// takes bytes 36 and 37.
typedef std::uint16_t TW_BOOL;

// A memory handle: a pointer to the master pointer of a relocatable block. The block
// functions live in the Data Source Manager library (KdNewHandle and friends).
typedef char** TW_HANDLE;
// Carries no type or length, so the receiver must know from the accompanying fields or arguments
// what it points to. It takes eight bytes on x86-64, which is why records holding one have no
// pinned size here.
typedef void* TW_MEMREF;

// Length-prefixed strings: byte 0 holds the count of characters that follow. The sizes
// leave room for a terminating zero after the longest text.
typedef char TW_STR32[34];
// One length byte, 64 characters and a zero make 66. These are array types: sizeof gives the full
// size for a member or variable, but a function parameter of this type decays to char*, so the
// buffer size must be passed separately.
typedef char TW_STR64[66];
// A full text of 128 characters has the length byte 0x80, which a signed char reads as -128.
// Convert the length byte to unsigned char before using it as a count.
typedef char TW_STR128[130];
// Here the number in the name is not the usable length: 256 bytes less the length byte and a
// terminating zero leave 254 characters. A count of 255 would fill the array to its last byte and
// leave no room for the zero.
typedef char TW_STR255[256];

// ---------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------

// Fixed-point number: Whole + Frac / 65536. On this machine Whole is the low half of the
// 32-bit word a container carries.
struct TW_FIX32 {
  // Only this half is signed, so a negative number is the next lower whole number plus a positive
  // fraction: -1.5 is exactly Whole -2 and Frac 0x8000. Changing the sign of Whole alone does not
  // negate the number.
  TW_INT16 Whole;
  // Counts steps of 1/65536, so the largest value is 32767 + 65535/65536 and the smallest is
  // -32768.
  TW_UINT16 Frac;
};
// The record fills exactly one container word, but its two 16-bit members give it an alignment of
// only 2. Copy the bytes to get the word; a cast pointer to a 32-bit integer may be misaligned.
KD_RECORD_SIZE(TW_FIX32, 4);
KD_FIELD_OFFSET(TW_FIX32, Whole, 0);
KD_FIELD_OFFSET(TW_FIX32, Frac, 2);

// Holds edge positions, not a size: the width is Right - Left and the height Bottom - Top. A page
// 8.5 wide and 11 high from the origin has Right {8, 0x8000} and Bottom {11, 0}.
struct TW_FRAME {
  TW_FIX32 Left;
  TW_FIX32 Top;
  TW_FIX32 Right;
  TW_FIX32 Bottom;
};
KD_RECORD_SIZE(TW_FRAME, 16);

// Four 16-bit numbers and a 34-byte string make 42 bytes with alignment 2, so inside TW_IDENTITY
// the next field can follow at once, at offset 4 + 42 = 46.
struct TW_VERSION {
  TW_UINT16 MajorNum;
  TW_UINT16 MinorNum;
  TW_UINT16 Language;
  TW_UINT16 Country;
  TW_STR32 Info;
};
KD_RECORD_SIZE(TW_VERSION, 42);

struct TW_IDENTITY {
  // Tells apart identities at run time and is no part of what makes a product the same;
  // sameProduct accepts two identities whose Ids are 0 and 7 when their names agree.
  TW_UINT32 Id;
  TW_VERSION Version;
  // The TWAIN version the party speaks, to be compared with TWON_PROTOCOLMAJOR and
  // TWON_PROTOCOLMINOR. The product's own version is in Version.
  TW_UINT16 ProtocolMajor;
  TW_UINT16 ProtocolMinor;
  // A mask of DG_ bits, not a single group: control and image together are 0x0001 | 0x0002 =
  // 0x0003. Test it with a bitwise and, not with equality.
  TW_UINT32 SupportedGroups;
  TW_STR32 Manufacturer;
  TW_STR32 ProductFamily;
  TW_STR32 ProductName;
};
typedef TW_IDENTITY* pTW_IDENTITY;
// The three names end at 124 + 34 = 158, and two bytes of tail padding bring the size to a
// multiple of four.
KD_RECORD_SIZE(TW_IDENTITY, 160);
KD_FIELD_OFFSET(TW_IDENTITY, Id, 0);
KD_FIELD_OFFSET(TW_IDENTITY, Version, 4);
KD_FIELD_OFFSET(TW_IDENTITY, Version.MajorNum, 4);
KD_FIELD_OFFSET(TW_IDENTITY, Version.MinorNum, 6);
KD_FIELD_OFFSET(TW_IDENTITY, Version.Language, 8);
KD_FIELD_OFFSET(TW_IDENTITY, Version.Country, 10);
KD_FIELD_OFFSET(TW_IDENTITY, Version.Info, 12);
KD_FIELD_OFFSET(TW_IDENTITY, ProtocolMajor, 46);
KD_FIELD_OFFSET(TW_IDENTITY, ProtocolMinor, 48);
// ProtocolMinor ends at 50, so two bytes of padding come first to align this 32-bit word. A
// byte-by-byte reader must skip them.
KD_FIELD_OFFSET(TW_IDENTITY, SupportedGroups, 52);
KD_FIELD_OFFSET(TW_IDENTITY, Manufacturer, 56);
KD_FIELD_OFFSET(TW_IDENTITY, ProductFamily, 90);
KD_FIELD_OFFSET(TW_IDENTITY, ProductName, 124);

// The two flags take four bytes and four bytes of padding follow, which puts hParent at offset 8
// and makes the record 16 bytes on x86-64.
struct TW_USERINTERFACE {
  TW_BOOL ShowUI;
  TW_BOOL ModalUI;
  TW_HANDLE hParent;
};

struct TW_CAPABILITY {
  TW_UINT16 Cap;
  // Holds a TWON_ container kind and decides how the block behind hContainer is laid out. Read it
  // before choosing a container record: the item count of an array lies at the same offset as the
  // value of a TW_ONEVALUE.
  TW_UINT16 ConType;
  TW_HANDLE hContainer;
};

// Containers, as they lie at the start of a capability's handle.
struct TW_ONEVALUE {
  TW_UINT16 ItemType;
  // Smaller items lie in the low bytes of this word and a TW_FIX32 fills it, so 300.0 is
  // 0x0000012C. Frames and strings, at 16 to 256 bytes, do not fit in these four bytes, so
  // sizeof(TW_ONEVALUE) is no measure for a block that holds one.
  TW_UINT32 Item;
};
KD_RECORD_SIZE(TW_ONEVALUE, 8);
KD_FIELD_OFFSET(TW_ONEVALUE, Item, 4);

// The five values are raw words whose meaning depends on ItemType. Convert them before comparing:
// as TW_FIX32, 0.5 is 0x80000000 and 300 is 0x0000012C, so an unsigned comparison of the words
// would call 0.5 the larger.
struct TW_RANGE {
  TW_UINT16 ItemType;
  TW_UINT32 MinValue;
  TW_UINT32 MaxValue;
  // Values run from MinValue upward by this amount: 100 to 600 in steps of 100 gives (600 - 100) /
  // 100 + 1 = 6 values. Code that counts them this way must rule out a zero step first.
  TW_UINT32 StepSize;
  TW_UINT32 DefaultValue;
  TW_UINT32 CurrentValue;
};
KD_RECORD_SIZE(TW_RANGE, 24);
KD_FIELD_OFFSET(TW_RANGE, MinValue, 4);
KD_FIELD_OFFSET(TW_RANGE, MaxValue, 8);
KD_FIELD_OFFSET(TW_RANGE, StepSize, 12);
KD_FIELD_OFFSET(TW_RANGE, DefaultValue, 16);
KD_FIELD_OFFSET(TW_RANGE, CurrentValue, 20);

// ItemList holds NumItems items of the item type's size; the declared single byte only
// marks where the list begins (use kTW_ARRAY_ItemListOffset, not sizeof).
struct TW_ARRAY {
  TW_UINT16 ItemType;
  // Counts items, not bytes. Work out the byte size in 64 bits: 0x20000000 frames of 16 bytes need
  // 2^33 bytes, a product that wraps to 0 in 32 bits.
  TW_UINT32 NumItems;
  // Item i starts at 8 + i * item size, so three 16-bit items end at byte 14. sizeof(TW_ARRAY) is
  // 12 because of tail padding and would place the list four bytes too far on.
  TW_UINT8 ItemList[1];
};
KD_FIELD_OFFSET(TW_ARRAY, NumItems, 4);
KD_FIELD_OFFSET(TW_ARRAY, ItemList, 8);

struct TW_ENUMERATION {
  TW_UINT16 ItemType;
  TW_UINT32 NumItems;
  // This and DefaultIndex are zero-based positions in the list, not values: with the items 100,
  // 200, 300, an index of 1 selects 200. Each must be below NumItems, so an empty list has no
  // valid index.
  TW_UINT32 CurrentIndex;
  TW_UINT32 DefaultIndex;
  // The list begins at 16, while sizeof gives 20. Reading an item means multiplying the index by
  // the size that belongs to ItemType.
  TW_UINT8 ItemList[1];
};
KD_FIELD_OFFSET(TW_ENUMERATION, NumItems, 4);
KD_FIELD_OFFSET(TW_ENUMERATION, CurrentIndex, 8);
KD_FIELD_OFFSET(TW_ENUMERATION, DefaultIndex, 12);
KD_FIELD_OFFSET(TW_ENUMERATION, ItemList, 16);

inline constexpr std::size_t kTW_ARRAY_ItemListOffset = offsetof(TW_ARRAY, ItemList);
// Both list offsets, 8 and 16, are multiples of four, so 16-bit and 32-bit items are aligned
// whenever the block itself is.
inline constexpr std::size_t kTW_ENUMERATION_ItemListOffset = offsetof(TW_ENUMERATION, ItemList);

// The image information is 42 bytes, without the tail padding natural alignment would add;
// every field still lies at its natural offset.
#pragma pack(push, 2)
struct TW_IMAGEINFO {
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  // Signed, while Columns and Rows in TW_IMAGEMEMXFER are unsigned. In a direct comparison a
  // negative width is converted first, and -1 becomes 0xFFFFFFFF.
  TW_INT32 ImageWidth;
  TW_INT32 ImageLength;
  TW_INT16 SamplesPerPixel;
  // The array has eight places whatever the pixel type; SamplesPerPixel says how many count. Three
  // samples of 8 bits give a BitsPerPixel of 24.
  TW_INT16 BitsPerSample[8];
  TW_INT16 BitsPerPixel;
  TW_BOOL Planar;
  TW_INT16 PixelType;
  TW_UINT16 Compression;
};
#pragma pack(pop)
// Natural alignment would round 42 up to 44 and fail this check. The packing must also end before
// the next record: with it still on, BytesPerRow in TW_IMAGEMEMXFER would move from offset 4 to 2.
KD_RECORD_SIZE(TW_IMAGEINFO, 42);
KD_FIELD_OFFSET(TW_IMAGEINFO, YResolution, 4);
KD_FIELD_OFFSET(TW_IMAGEINFO, ImageWidth, 8);
KD_FIELD_OFFSET(TW_IMAGEINFO, ImageLength, 12);
KD_FIELD_OFFSET(TW_IMAGEINFO, SamplesPerPixel, 16);
KD_FIELD_OFFSET(TW_IMAGEINFO, BitsPerSample, 18);
KD_FIELD_OFFSET(TW_IMAGEINFO, BitsPerPixel, 34);
KD_FIELD_OFFSET(TW_IMAGEINFO, Planar, 36);
KD_FIELD_OFFSET(TW_IMAGEINFO, PixelType, 38);
KD_FIELD_OFFSET(TW_IMAGEINFO, Compression, 40);

struct TW_IMAGELAYOUT {
  TW_FRAME Frame;
  TW_UINT32 DocumentNumber;
  TW_UINT32 PageNumber;
  TW_UINT32 FrameNumber;
};
KD_RECORD_SIZE(TW_IMAGELAYOUT, 28);
KD_FIELD_OFFSET(TW_IMAGELAYOUT, DocumentNumber, 16);
KD_FIELD_OFFSET(TW_IMAGELAYOUT, PageNumber, 20);
KD_FIELD_OFFSET(TW_IMAGELAYOUT, FrameNumber, 24);

// Flags says both who owns the memory and what TheMem is. With TWMF_POINTER it addresses the data
// directly; with TWMF_HANDLE it is a TW_HANDLE and must be dereferenced once more to reach the
// data.
struct TW_MEMORY {
  TW_UINT32 Flags;
  TW_UINT32 Length;
  TW_MEMREF TheMem;
};

// Sizes are in bytes. A buffer should lie between the minimum and the maximum, and Preferred is
// the size the source suggests within those limits.
struct TW_SETUPMEMXFER {
  TW_UINT32 MinBufSize;
  TW_UINT32 MaxBufSize;
  TW_UINT32 Preferred;
};
KD_RECORD_SIZE(TW_SETUPMEMXFER, 12);

struct TW_IMAGEMEMXFER {
  TW_UINT16 Compression;
  // The distance from one row to the next, which may include padding. A row of 2550 one-bit pixels
  // needs at least 319 bytes but may take 320, so step by this value and not by a size worked out
  // from Columns.
  TW_UINT32 BytesPerRow;
  TW_UINT32 Columns;
  TW_UINT32 Rows;
  TW_UINT32 XOffset;
  TW_UINT32 YOffset;
  // The amount of valid data after a transfer, as opposed to Memory.Length, which describes the
  // buffer. The last strip of an image commonly fills only part of it.
  TW_UINT32 BytesWritten;
  // Contains a pointer and so starts at 32, after four bytes of padding, for a total of 48 bytes.
  // That is why the pinned offsets stop at BytesWritten.
  TW_MEMORY Memory;
};
KD_FIELD_OFFSET(TW_IMAGEMEMXFER, BytesPerRow, 4);
KD_FIELD_OFFSET(TW_IMAGEMEMXFER, Columns, 8);
KD_FIELD_OFFSET(TW_IMAGEMEMXFER, Rows, 12);
KD_FIELD_OFFSET(TW_IMAGEMEMXFER, XOffset, 16);
KD_FIELD_OFFSET(TW_IMAGEMEMXFER, YOffset, 20);
KD_FIELD_OFFSET(TW_IMAGEMEMXFER, BytesWritten, 24);

// The file transfer set-up with the name inside the record.
struct TW_SETUPFILEXFER {
  TW_STR255 FileName;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
};
KD_RECORD_SIZE(TW_SETUPFILEXFER, 260);
KD_FIELD_OFFSET(TW_SETUPFILEXFER, Format, 256);
KD_FIELD_OFFSET(TW_SETUPFILEXFER, VRefNum, 258);

// The file transfer set-up with the name elsewhere (a length-prefixed string here) and the
// folder given by volume and parent folder id.
struct TW_SETUPFILEXFER2 {
  // The record holds only an address, so the string must stay alive for as long as the receiver
  // may read it; copying the record does not copy the name.
  TW_MEMREF FileName;
  TW_UINT16 FileNameType;
  TW_UINT16 Format;
  TW_INT16 VRefNum;
  TW_UINT32 parID;
};

struct TW_PENDINGXFERS {
  // TWAIN uses 0xFFFF, which is -1 as a signed value, for an unknown number of remaining images.
  // Loop until the count is zero and do not take it as an exact total.
  TW_UINT16 Count;
  // Both names refer to the same four bytes, so writing one changes the other.
  union {
    TW_UINT32 EOJ;
    TW_UINT32 Reserved;
  };
};
KD_RECORD_SIZE(TW_PENDINGXFERS, 8);
KD_FIELD_OFFSET(TW_PENDINGXFERS, Reserved, 4);

// Explains a failed call: the return code says only that it failed, and the caller then asks for
// this record with DAT_STATUS and MSG_GET to learn the TWCC_ reason.
struct TW_STATUS {
  TW_UINT16 ConditionCode;
  TW_UINT16 Reserved;
};
KD_RECORD_SIZE(TW_STATUS, 4);

struct TW_EVENT {
  TW_MEMREF pEvent;
  // Filled in by the source when it handles an event: a MSG_ value such as MSG_XFERREADY, or
  // MSG_NULL when it has nothing to tell the application.
  TW_UINT16 TWMessage;
};

struct TW_PASSTHRU {
  TW_MEMREF pCommand;
  TW_UINT32 CommandBytes;
  TW_INT32 Direction;
  TW_MEMREF pData;
  TW_UINT32 DataBytes;
  // Reports what was really moved and can be less than DataBytes, so a reader should use this
  // count for the contents of pData.
  TW_UINT32 DataBytesXfered;
};

struct TW_DEVICEEVENT {
  TW_UINT32 Event;
  TW_STR255 DeviceName;
  TW_UINT32 BatteryMinutes;
  // Only two bytes wide, so two bytes of padding follow before PowerSupply at 268.
  TW_INT16 BatteryPercentage;
  TW_INT32 PowerSupply;
  TW_FIX32 XResolution;
  TW_FIX32 YResolution;
  TW_UINT32 FlashUsed2;
  TW_UINT32 AutomaticCapture;
  TW_UINT32 TimeBeforeFirstCapture;
  TW_UINT32 TimeBetweenCaptures;
};
KD_RECORD_SIZE(TW_DEVICEEVENT, 296);
KD_FIELD_OFFSET(TW_DEVICEEVENT, DeviceName, 4);
KD_FIELD_OFFSET(TW_DEVICEEVENT, BatteryMinutes, 260);
KD_FIELD_OFFSET(TW_DEVICEEVENT, BatteryPercentage, 264);
KD_FIELD_OFFSET(TW_DEVICEEVENT, PowerSupply, 268);
KD_FIELD_OFFSET(TW_DEVICEEVENT, XResolution, 272);
KD_FIELD_OFFSET(TW_DEVICEEVENT, YResolution, 276);
KD_FIELD_OFFSET(TW_DEVICEEVENT, FlashUsed2, 280);
KD_FIELD_OFFSET(TW_DEVICEEVENT, AutomaticCapture, 284);
KD_FIELD_OFFSET(TW_DEVICEEVENT, TimeBeforeFirstCapture, 288);
KD_FIELD_OFFSET(TW_DEVICEEVENT, TimeBetweenCaptures, 292);

// CallBackProc is a DSMENTRYPROC-shaped procedure of the application (see below).
struct TW_CALLBACK {
  // A function pointer kept as an untyped address. Cast it back to DSMENTRYPROC before calling; a
  // call through another signature is undefined.
  TW_MEMREF CallBackProc;
  // Has 32 bits and cannot carry a pointer on x86-64. Pass an index or id that the callback can
  // look up.
  TW_UINT32 RefCon;
  TW_INT16 Message;
};

struct TW_CUSTOMDSDATA {
  // The number of data bytes behind hData, which a reader needs because the handle type itself
  // carries no length.
  TW_UINT32 InfoLength;
  TW_HANDLE hData;
};

// Sizes of the records that hold pointers or handles, in this build's natural layout.
inline constexpr TW_UINT32 kSizeofTW_USERINTERFACE = kd::recordSize<TW_USERINTERFACE>;
inline constexpr TW_UINT32 kSizeofTW_CAPABILITY = kd::recordSize<TW_CAPABILITY>;
inline constexpr TW_UINT32 kSizeofTW_MEMORY = kd::recordSize<TW_MEMORY>;
// 48 bytes here. With four-byte pointers the same fields would take 40, so a literal copied from a
// 32-bit header would be too short.
inline constexpr TW_UINT32 kSizeofTW_IMAGEMEMXFER = kd::recordSize<TW_IMAGEMEMXFER>;
// The fields end at 20, and the pointer's alignment rounds the size up to 24.
inline constexpr TW_UINT32 kSizeofTW_SETUPFILEXFER2 = kd::recordSize<TW_SETUPFILEXFER2>;
inline constexpr TW_UINT32 kSizeofTW_EVENT = kd::recordSize<TW_EVENT>;
inline constexpr TW_UINT32 kSizeofTW_PASSTHRU = kd::recordSize<TW_PASSTHRU>;
inline constexpr TW_UINT32 kSizeofTW_CALLBACK = kd::recordSize<TW_CALLBACK>;
inline constexpr TW_UINT32 kSizeofTW_CUSTOMDSDATA = kd::recordSize<TW_CUSTOMDSDATA>;

// ---------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------

extern "C" {
// DSM_Entry and the application's callback procedure share this shape.
typedef TW_UINT16 (*DSMENTRYPROC)(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 DG,
                                  TW_UINT16 DAT, TW_UINT16 MSG, TW_MEMREF pData);
// A data source's DS_Entry.
typedef TW_UINT16 (*DSENTRYPROC)(pTW_IDENTITY pOrigin, TW_UINT32 DG, TW_UINT16 DAT,
                                 TW_UINT16 MSG, TW_MEMREF pData);
}

// ---------------------------------------------------------------------------------------
// Protocol version, languages, countries
// ---------------------------------------------------------------------------------------

inline constexpr TW_UINT16 TWON_PROTOCOLMAJOR = 1;
inline constexpr TW_UINT16 TWON_PROTOCOLMINOR = 9;

inline constexpr TW_UINT16 TWLG_USA = 13;
inline constexpr TW_UINT16 TWCY_USA = 1;
inline constexpr TW_UINT16 TWCY_JAPAN = 81;

// ---------------------------------------------------------------------------------------
// Data groups, data argument types, messages
// ---------------------------------------------------------------------------------------

inline constexpr TW_UINT32 DG_CONTROL = 0x0001;
// The groups are single bits so that SupportedGroups can combine them, whereas the DAT_ and MSG_
// values below are plain numbers and must be compared for equality.
inline constexpr TW_UINT32 DG_IMAGE = 0x0002;
inline constexpr TW_UINT32 DG_AUDIO = 0x0004;

inline constexpr TW_UINT16 DAT_NULL = 0x0000;
inline constexpr TW_UINT16 DAT_CUSTOMBASE = 0x8000;
inline constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
inline constexpr TW_UINT16 DAT_EVENT = 0x0002;
inline constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
inline constexpr TW_UINT16 DAT_PARENT = 0x0004;
inline constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
inline constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
inline constexpr TW_UINT16 DAT_SETUPFILEXFER = 0x0007;
inline constexpr TW_UINT16 DAT_STATUS = 0x0008;
inline constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
inline constexpr TW_UINT16 DAT_XFERGROUP = 0x000a;
inline constexpr TW_UINT16 DAT_TWUNKIDENTITY = 0x000b;
inline constexpr TW_UINT16 DAT_CUSTOMDSDATA = 0x000c;
inline constexpr TW_UINT16 DAT_DEVICEEVENT = 0x000d;
inline constexpr TW_UINT16 DAT_FILESYSTEM = 0x000e;
inline constexpr TW_UINT16 DAT_PASSTHRU = 0x000f;
inline constexpr TW_UINT16 DAT_CALLBACK = 0x0010;
// From here the ids belong to image operations and go with DG_IMAGE; the low-numbered ones above
// go with DG_CONTROL.
inline constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
inline constexpr TW_UINT16 DAT_IMAGELAYOUT = 0x0102;
inline constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
inline constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;
inline constexpr TW_UINT16 DAT_IMAGEFILEXFER = 0x0105;
inline constexpr TW_UINT16 DAT_CIECOLOR = 0x0106;
inline constexpr TW_UINT16 DAT_GRAYRESPONSE = 0x0107;
inline constexpr TW_UINT16 DAT_RGBRESPONSE = 0x0108;
inline constexpr TW_UINT16 DAT_JPEGCOMPRESSION = 0x0109;
inline constexpr TW_UINT16 DAT_PALETTE8 = 0x010a;
inline constexpr TW_UINT16 DAT_EXTIMAGEINFO = 0x010b;
// Equal to MSG_OPENDSM, which is no conflict because DAT and MSG are separate arguments. Both are
// 16-bit integers, however, so the compiler accepts them in swapped order.
inline constexpr TW_UINT16 DAT_SETUPFILEXFER2 = 0x0301;

inline constexpr TW_UINT16 MSG_NULL = 0x0000;
inline constexpr TW_UINT16 MSG_CUSTOMBASE = 0x8000;
inline constexpr TW_UINT16 MSG_GET = 0x0001;
inline constexpr TW_UINT16 MSG_GETCURRENT = 0x0002;
inline constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
inline constexpr TW_UINT16 MSG_GETFIRST = 0x0004;
inline constexpr TW_UINT16 MSG_GETNEXT = 0x0005;
inline constexpr TW_UINT16 MSG_SET = 0x0006;
inline constexpr TW_UINT16 MSG_RESET = 0x0007;
inline constexpr TW_UINT16 MSG_QUERYSUPPORT = 0x0008;
// This message and the next three travel the other way, from the source to the application.
// MSG_CLOSEDSREQ is only a request: the application still has to disable and close the source
// itself.
inline constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
inline constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
inline constexpr TW_UINT16 MSG_CLOSEDSOK = 0x0103;
inline constexpr TW_UINT16 MSG_DEVICEEVENT = 0x0104;
inline constexpr TW_UINT16 MSG_CHECKSTATUS = 0x0201;
inline constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
inline constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
// Sessions are nested: open the manager, open the source, enable it, then undo these steps in
// reverse order.
inline constexpr TW_UINT16 MSG_OPENDS = 0x0401;
inline constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
inline constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
inline constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
inline constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
inline constexpr TW_UINT16 MSG_ENABLEDSUIONLY = 0x0503;
inline constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
// Used with DAT_PENDINGXFERS after each image to finish that transfer and learn how many remain;
// MSG_RESET on the same data drops the remaining ones.
inline constexpr TW_UINT16 MSG_ENDXFER = 0x0701;
inline constexpr TW_UINT16 MSG_STOPFEEDER = 0x0702;
inline constexpr TW_UINT16 MSG_PASSTHRU = 0x0901;
inline constexpr TW_UINT16 MSG_REGISTER_CALLBACK = 0x0902;
inline constexpr TW_UINT16 MSG_INVOKE_CALLBACK = 0x0903;

// ---------------------------------------------------------------------------------------
// Return codes and condition codes
// ---------------------------------------------------------------------------------------

inline constexpr TW_UINT16 TWRC_SUCCESS = 0;
inline constexpr TW_UINT16 TWRC_FAILURE = 1;
// Not a failure: the request was carried out, but perhaps with an adjusted value, so read the
// value back. Code that treats every non-zero result as an error would reject it.
inline constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
inline constexpr TW_UINT16 TWRC_CANCEL = 3;
inline constexpr TW_UINT16 TWRC_DSEVENT = 4;
// This and TWRC_DSEVENT are the two normal answers to MSG_PROCESSEVENT. With this one the
// application must handle the event itself.
inline constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
// The success answer of an image transfer, so a check for TWRC_SUCCESS alone would miss a finished
// image.
inline constexpr TW_UINT16 TWRC_XFERDONE = 6;
inline constexpr TW_UINT16 TWRC_ENDOFLIST = 7;
inline constexpr TW_UINT16 TWRC_INFONOTSUPPORTED = 8;
inline constexpr TW_UINT16 TWRC_DATANOTAVAILABLE = 9;
inline constexpr TW_UINT16 TWRC_CUSTOMBASE = 0x8000;

inline constexpr TW_UINT16 TWCC_SUCCESS = 0;
inline constexpr TW_UINT16 TWCC_BUMMER = 1;
inline constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
inline constexpr TW_UINT16 TWCC_NODS = 3;
inline constexpr TW_UINT16 TWCC_MAXCONNECTIONS = 4;
inline constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
inline constexpr TW_UINT16 TWCC_BADCAP = 6;
// The numbers jump from 6 to 9, so a table indexed by condition code needs entries for the gap.
inline constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
inline constexpr TW_UINT16 TWCC_BADVALUE = 10;
inline constexpr TW_UINT16 TWCC_SEQERROR = 11;
inline constexpr TW_UINT16 TWCC_BADDEST = 12;
inline constexpr TW_UINT16 TWCC_CAPUNSUPPORTED = 13;
inline constexpr TW_UINT16 TWCC_CAPBADOPERATION = 14;
inline constexpr TW_UINT16 TWCC_CAPSEQERROR = 15;
inline constexpr TW_UINT16 TWCC_DENIED = 16;
inline constexpr TW_UINT16 TWCC_FILEEXISTS = 17;
inline constexpr TW_UINT16 TWCC_FILENOTFOUND = 18;
inline constexpr TW_UINT16 TWCC_NOTEMPTY = 19;
inline constexpr TW_UINT16 TWCC_PAPERJAM = 20;
inline constexpr TW_UINT16 TWCC_PAPERDOUBLEFEED = 21;
inline constexpr TW_UINT16 TWCC_FILEWRITEERROR = 22;
inline constexpr TW_UINT16 TWCC_CHECKDEVICEONLINE = 23;
inline constexpr TW_UINT16 TWCC_CUSTOMBASE = 0x8000;

// ---------------------------------------------------------------------------------------
// Containers, item types, memory flags
// ---------------------------------------------------------------------------------------

inline constexpr TW_UINT16 TWON_ARRAY = 3;
// Container kinds start at 3, so a zeroed ConType matches none of them.
inline constexpr TW_UINT16 TWON_ENUMERATION = 4;
inline constexpr TW_UINT16 TWON_ONEVALUE = 5;
inline constexpr TW_UINT16 TWON_RANGE = 6;
inline constexpr TW_UINT8 TWON_DONTCARE8 = 0xff;
// Compare at the field's own width: this value widened to 32 bits is 0x0000ffff and does not equal
// TWON_DONTCARE32.
inline constexpr TW_UINT16 TWON_DONTCARE16 = 0xffff;
inline constexpr TW_UINT32 TWON_DONTCARE32 = 0xffffffff;

// Zero is a real type, so a zeroed ItemType reads as an 8-bit integer and not as unset.
inline constexpr TW_UINT16 TWTY_INT8 = 0x0000;
inline constexpr TW_UINT16 TWTY_INT16 = 0x0001;
inline constexpr TW_UINT16 TWTY_INT32 = 0x0002;
inline constexpr TW_UINT16 TWTY_UINT8 = 0x0003;
inline constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
inline constexpr TW_UINT16 TWTY_UINT32 = 0x0005;
inline constexpr TW_UINT16 TWTY_BOOL = 0x0006;
inline constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
inline constexpr TW_UINT16 TWTY_FRAME = 0x0008;
inline constexpr TW_UINT16 TWTY_STR32 = 0x0009;
inline constexpr TW_UINT16 TWTY_STR64 = 0x000a;
inline constexpr TW_UINT16 TWTY_STR128 = 0x000b;
// The end of an unbroken run from 0, which lets code loop over the types or index a table with
// them.
inline constexpr TW_UINT16 TWTY_STR255 = 0x000c;

// Flags combine one owner bit with one bit for the kind of reference: an application-owned pointer
// is 0x0001 | 0x0008 = 0x0009.
inline constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
inline constexpr TW_UINT32 TWMF_DSMOWNS = 0x0002;
inline constexpr TW_UINT32 TWMF_DSOWNS = 0x0004;
inline constexpr TW_UINT32 TWMF_POINTER = 0x0008;
inline constexpr TW_UINT32 TWMF_HANDLE = 0x0010;

// MSG_QUERYSUPPORT answer bits.
inline constexpr TW_INT32 TWQC_GET = 0x0001;
inline constexpr TW_INT32 TWQC_SET = 0x0002;
// These bits do not follow the order of the MSG_ numbers. Shifting 1 by MSG_GETCURRENT - 1 gives
// 2, which is TWQC_SET, so map each message to its bit explicitly.
inline constexpr TW_INT32 TWQC_GETDEFAULT = 0x0004;
inline constexpr TW_INT32 TWQC_GETCURRENT = 0x0008;
inline constexpr TW_INT32 TWQC_RESET = 0x0010;

// ---------------------------------------------------------------------------------------
// Capabilities
// ---------------------------------------------------------------------------------------

inline constexpr TW_UINT16 CAP_CUSTOMBASE = 0x8000;
inline constexpr TW_UINT16 CAP_XFERCOUNT = 0x0001;
inline constexpr TW_UINT16 ICAP_COMPRESSION = 0x0100;
inline constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
// Gives frames and resolutions their meaning, so it must be known before they are read: 300 dots
// per inch is about 118.11 per centimetre.
inline constexpr TW_UINT16 ICAP_UNITS = 0x0102;
inline constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;

inline constexpr TW_UINT16 CAP_AUTHOR = 0x1000;
inline constexpr TW_UINT16 CAP_CAPTION = 0x1001;
inline constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
inline constexpr TW_UINT16 CAP_FEEDERLOADED = 0x1003;
inline constexpr TW_UINT16 CAP_TIMEDATE = 0x1004;
inline constexpr TW_UINT16 CAP_SUPPORTEDCAPS = 0x1005;
inline constexpr TW_UINT16 CAP_EXTENDEDCAPS = 0x1006;
inline constexpr TW_UINT16 CAP_AUTOFEED = 0x1007;
inline constexpr TW_UINT16 CAP_CLEARPAGE = 0x1008;
inline constexpr TW_UINT16 CAP_FEEDPAGE = 0x1009;
inline constexpr TW_UINT16 CAP_REWINDPAGE = 0x100a;
inline constexpr TW_UINT16 CAP_INDICATORS = 0x100b;
inline constexpr TW_UINT16 CAP_SUPPORTEDCAPSEXT = 0x100c;
inline constexpr TW_UINT16 CAP_PAPERDETECTABLE = 0x100d;
inline constexpr TW_UINT16 CAP_UICONTROLLABLE = 0x100e;
inline constexpr TW_UINT16 CAP_DEVICEONLINE = 0x100f;
inline constexpr TW_UINT16 CAP_AUTOSCAN = 0x1010;
inline constexpr TW_UINT16 CAP_THUMBNAILSENABLED = 0x1011;
inline constexpr TW_UINT16 CAP_DUPLEX = 0x1012;
// The switch for two-sided scanning; CAP_DUPLEX only reports which kind the device has, as a TWDX_
// value.
inline constexpr TW_UINT16 CAP_DUPLEXENABLED = 0x1013;
inline constexpr TW_UINT16 CAP_ENABLEDSUIONLY = 0x1014;
inline constexpr TW_UINT16 CAP_CUSTOMDSDATA = 0x1015;
inline constexpr TW_UINT16 CAP_ENDORSER = 0x1016;
inline constexpr TW_UINT16 CAP_JOBCONTROL = 0x1017;
inline constexpr TW_UINT16 CAP_ALARMS = 0x1018;
inline constexpr TW_UINT16 CAP_ALARMVOLUME = 0x1019;
inline constexpr TW_UINT16 CAP_AUTOMATICCAPTURE = 0x101a;
inline constexpr TW_UINT16 CAP_TIMEBEFOREFIRSTCAPTURE = 0x101b;
inline constexpr TW_UINT16 CAP_TIMEBETWEENCAPTURES = 0x101c;
inline constexpr TW_UINT16 CAP_CLEARBUFFERS = 0x101d;
inline constexpr TW_UINT16 CAP_MAXBATCHBUFFERS = 0x101e;
inline constexpr TW_UINT16 CAP_DEVICETIMEDATE = 0x101f;
inline constexpr TW_UINT16 CAP_POWERSUPPLY = 0x1020;
inline constexpr TW_UINT16 CAP_CAMERAPREVIEWUI = 0x1021;
inline constexpr TW_UINT16 CAP_DEVICEEVENT = 0x1022;
// 0x1023 has no name here, and the image ids below have gaps too, so a loop over a numeric range
// meets ids without a constant.
inline constexpr TW_UINT16 CAP_SERIALNUMBER = 0x1024;

inline constexpr TW_UINT16 ICAP_AUTOBRIGHT = 0x1100;
inline constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
inline constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
inline constexpr TW_UINT16 ICAP_CUSTHALFTONE = 0x1104;
inline constexpr TW_UINT16 ICAP_EXPOSURETIME = 0x1105;
inline constexpr TW_UINT16 ICAP_FILTER = 0x1106;
inline constexpr TW_UINT16 ICAP_FLASHUSED = 0x1107;
inline constexpr TW_UINT16 ICAP_GAMMA = 0x1108;
inline constexpr TW_UINT16 ICAP_HALFTONES = 0x1109;
inline constexpr TW_UINT16 ICAP_HIGHLIGHT = 0x110a;
inline constexpr TW_UINT16 ICAP_IMAGEFILEFORMAT = 0x110c;
inline constexpr TW_UINT16 ICAP_LAMPSTATE = 0x110d;
inline constexpr TW_UINT16 ICAP_LIGHTSOURCE = 0x110e;
inline constexpr TW_UINT16 ICAP_ORIENTATION = 0x1110;
inline constexpr TW_UINT16 ICAP_PHYSICALWIDTH = 0x1111;
inline constexpr TW_UINT16 ICAP_PHYSICALHEIGHT = 0x1112;
inline constexpr TW_UINT16 ICAP_SHADOW = 0x1113;
inline constexpr TW_UINT16 ICAP_FRAMES = 0x1114;
inline constexpr TW_UINT16 ICAP_XNATIVERESOLUTION = 0x1116;
inline constexpr TW_UINT16 ICAP_YNATIVERESOLUTION = 0x1117;
inline constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
inline constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
inline constexpr TW_UINT16 ICAP_MAXFRAMES = 0x111a;
inline constexpr TW_UINT16 ICAP_TILES = 0x111b;
inline constexpr TW_UINT16 ICAP_BITORDER = 0x111c;
inline constexpr TW_UINT16 ICAP_CCITTKFACTOR = 0x111d;
inline constexpr TW_UINT16 ICAP_LIGHTPATH = 0x111e;
inline constexpr TW_UINT16 ICAP_PIXELFLAVOR = 0x111f;
inline constexpr TW_UINT16 ICAP_PLANARCHUNKY = 0x1120;
inline constexpr TW_UINT16 ICAP_ROTATION = 0x1121;
inline constexpr TW_UINT16 ICAP_SUPPORTEDSIZES = 0x1122;
inline constexpr TW_UINT16 ICAP_THRESHOLD = 0x1123;
inline constexpr TW_UINT16 ICAP_XSCALING = 0x1124;
inline constexpr TW_UINT16 ICAP_YSCALING = 0x1125;
inline constexpr TW_UINT16 ICAP_BITORDERCODES = 0x1126;
inline constexpr TW_UINT16 ICAP_PIXELFLAVORCODES = 0x1127;
inline constexpr TW_UINT16 ICAP_JPEGPIXELTYPE = 0x1128;
inline constexpr TW_UINT16 ICAP_TIMEFILL = 0x112a;
// The depths on offer depend on the pixel type, so choose ICAP_PIXELTYPE first.
inline constexpr TW_UINT16 ICAP_BITDEPTH = 0x112b;
inline constexpr TW_UINT16 ICAP_BITDEPTHREDUCTION = 0x112c;
inline constexpr TW_UINT16 ICAP_UNDEFINEDIMAGESIZE = 0x112d;
inline constexpr TW_UINT16 ICAP_IMAGEDATASET = 0x112e;
inline constexpr TW_UINT16 ICAP_EXTIMAGEINFO = 0x112f;
inline constexpr TW_UINT16 ICAP_MINIMUMHEIGHT = 0x1130;
inline constexpr TW_UINT16 ICAP_MINIMUMWIDTH = 0x1131;
inline constexpr TW_UINT16 ICAP_FLIPROTATION = 0x1136;
inline constexpr TW_UINT16 ICAP_AUTOMATICBORDERDETECTION = 0x1150;
inline constexpr TW_UINT16 ICAP_AUTOMATICDESKEW = 0x1151;
inline constexpr TW_UINT16 ICAP_AUTOMATICROTATE = 0x1152;

// ---------------------------------------------------------------------------------------
// Capability values
// ---------------------------------------------------------------------------------------

// ICAP_PIXELTYPE
inline constexpr TW_UINT16 TWPT_BW = 0;
inline constexpr TW_UINT16 TWPT_GRAY = 1;
inline constexpr TW_UINT16 TWPT_RGB = 2;
// Pixels are indexes into a colour table, so they cannot be read as brightness without it.
inline constexpr TW_UINT16 TWPT_PALETTE = 3;
inline constexpr TW_UINT16 TWPT_CMY = 4;
inline constexpr TW_UINT16 TWPT_CMYK = 5;
inline constexpr TW_UINT16 TWPT_YUV = 6;
inline constexpr TW_UINT16 TWPT_YUVK = 7;
inline constexpr TW_UINT16 TWPT_CIEXYZ = 8;

// ICAP_UNITS
inline constexpr TW_UINT16 TWUN_INCHES = 0;
inline constexpr TW_UINT16 TWUN_CENTIMETERS = 1;
inline constexpr TW_UINT16 TWUN_PICAS = 2;
inline constexpr TW_UINT16 TWUN_POINTS = 3;
// There are 1440 to the inch, so 8.5 inches is 12240. As Whole stops at 32767, a TW_FIX32 in this
// unit reaches only about 22.75 inches.
inline constexpr TW_UINT16 TWUN_TWIPS = 4;
inline constexpr TW_UINT16 TWUN_PIXELS = 5;

// ICAP_XFERMECH
inline constexpr TW_UINT16 TWSX_NATIVE = 0;
inline constexpr TW_UINT16 TWSX_FILE = 1;
inline constexpr TW_UINT16 TWSX_MEMORY = 2;
// Goes with TW_SETUPFILEXFER2, while TWSX_FILE goes with TW_SETUPFILEXFER. The two records differ
// in layout, so the choice of mechanism decides which one to fill in.
inline constexpr TW_UINT16 TWSX_FILE2 = 3;

// ICAP_IMAGEFILEFORMAT
inline constexpr TW_UINT16 TWFF_TIFF = 0;
inline constexpr TW_UINT16 TWFF_PICT = 1;
inline constexpr TW_UINT16 TWFF_BMP = 2;
inline constexpr TW_UINT16 TWFF_XBM = 3;
inline constexpr TW_UINT16 TWFF_JFIF = 4;
inline constexpr TW_UINT16 TWFF_FPX = 5;
inline constexpr TW_UINT16 TWFF_TIFFMULTI = 6;
inline constexpr TW_UINT16 TWFF_PNG = 7;
inline constexpr TW_UINT16 TWFF_SPIFF = 8;
inline constexpr TW_UINT16 TWFF_EXIF = 9;

// ICAP_COMPRESSION
inline constexpr TW_UINT16 TWCP_NONE = 0;
inline constexpr TW_UINT16 TWCP_PACKBITS = 1;
inline constexpr TW_UINT16 TWCP_GROUP31D = 2;
inline constexpr TW_UINT16 TWCP_GROUP31DEOL = 3;
inline constexpr TW_UINT16 TWCP_GROUP32D = 4;
// Like the Group 3 schemes, it codes black-and-white images of one bit per pixel, so it cannot be
// paired with gray or colour.
inline constexpr TW_UINT16 TWCP_GROUP4 = 5;
inline constexpr TW_UINT16 TWCP_JPEG = 6;
inline constexpr TW_UINT16 TWCP_LZW = 7;
inline constexpr TW_UINT16 TWCP_JBIG = 8;
inline constexpr TW_UINT16 TWCP_PNG = 9;
inline constexpr TW_UINT16 TWCP_RLE4 = 10;
inline constexpr TW_UINT16 TWCP_RLE8 = 11;
inline constexpr TW_UINT16 TWCP_BITFIELDS = 12;

// ICAP_PLANARCHUNKY
inline constexpr TW_UINT16 TWPC_CHUNKY = 0;
// All samples of one colour lie together (RRR GGG BBB), while chunky data alternates them pixel by
// pixel (RGB RGB RGB).
inline constexpr TW_UINT16 TWPC_PLANAR = 1;

// ICAP_PIXELFLAVOR
inline constexpr TW_UINT16 TWPF_CHOCOLATE = 0;
// Zero is the lightest shade here and the darkest with TWPF_CHOCOLATE. Mixing them up yields a
// negative image.
inline constexpr TW_UINT16 TWPF_VANILLA = 1;

// ICAP_BITORDER
inline constexpr TW_UINT16 TWBO_LSBFIRST = 0;
// The leftmost of eight one-bit pixels is 0x80 in this order and 0x01 in the other.
inline constexpr TW_UINT16 TWBO_MSBFIRST = 1;

// ICAP_BITDEPTHREDUCTION
inline constexpr TW_UINT16 TWBR_THRESHOLD = 0;
inline constexpr TW_UINT16 TWBR_HALFTONE = 1;
inline constexpr TW_UINT16 TWBR_CUSTHALFTONE = 2;
inline constexpr TW_UINT16 TWBR_DIFFUSION = 3;

// CAP_DUPLEX
inline constexpr TW_UINT16 TWDX_NONE = 0;
inline constexpr TW_UINT16 TWDX_1PASSDUPLEX = 1;
inline constexpr TW_UINT16 TWDX_2PASSDUPLEX = 2;

// ICAP_ORIENTATION
inline constexpr TW_UINT16 TWOR_ROT0 = 0;
inline constexpr TW_UINT16 TWOR_ROT90 = 1;
inline constexpr TW_UINT16 TWOR_ROT180 = 2;
inline constexpr TW_UINT16 TWOR_ROT270 = 3;
inline constexpr TW_UINT16 TWOR_PORTRAIT = TWOR_ROT0;
// Landscape is the 270-degree value, not the 90-degree one. As an alias it cannot stand beside
// TWOR_ROT270 as a second case label in one switch.
inline constexpr TW_UINT16 TWOR_LANDSCAPE = TWOR_ROT270;

// CAP_POWERSUPPLY
inline constexpr TW_INT32 TWPS_EXTERNAL = 0;
inline constexpr TW_INT32 TWPS_BATTERY = 1;

// CAP_DEVICEEVENT: events above this value are the source's own.
inline constexpr TW_UINT32 TWDE_CUSTOMEVENTS = 0x8000;

// ICAP_SUPPORTEDSIZES
inline constexpr TW_UINT16 TWSS_NONE = 0;
inline constexpr TW_UINT16 TWSS_A4LETTER = 1;
// This B5 is the JIS size, whereas TWSS_B4, TWSS_B6 and TWSS_B3 are ISO sizes, as the aliases
// below show. JIS B sheets are larger than the ISO ones of the same number, so the wrong series
// gives a wrong scan area.
inline constexpr TW_UINT16 TWSS_B5LETTER = 2;
inline constexpr TW_UINT16 TWSS_USLETTER = 3;
inline constexpr TW_UINT16 TWSS_USLEGAL = 4;
inline constexpr TW_UINT16 TWSS_A5 = 5;
inline constexpr TW_UINT16 TWSS_B4 = 6;
inline constexpr TW_UINT16 TWSS_B6 = 7;
inline constexpr TW_UINT16 TWSS_USLEDGER = 9;
inline constexpr TW_UINT16 TWSS_USEXECUTIVE = 10;
inline constexpr TW_UINT16 TWSS_A3 = 11;
inline constexpr TW_UINT16 TWSS_B3 = 12;
inline constexpr TW_UINT16 TWSS_A6 = 13;
inline constexpr TW_UINT16 TWSS_C4 = 14;
inline constexpr TW_UINT16 TWSS_C5 = 15;
inline constexpr TW_UINT16 TWSS_C6 = 16;
// Values follow no order of size: this one is four times the area of A0 but has a lower number, so
// do not compare the codes to compare sheets.
inline constexpr TW_UINT16 TWSS_4A0 = 17;
inline constexpr TW_UINT16 TWSS_2A0 = 18;
inline constexpr TW_UINT16 TWSS_A0 = 19;
inline constexpr TW_UINT16 TWSS_A1 = 20;
inline constexpr TW_UINT16 TWSS_A2 = 21;
inline constexpr TW_UINT16 TWSS_A4 = TWSS_A4LETTER;
inline constexpr TW_UINT16 TWSS_A7 = 22;
inline constexpr TW_UINT16 TWSS_A8 = 23;
inline constexpr TW_UINT16 TWSS_A9 = 24;
inline constexpr TW_UINT16 TWSS_A10 = 25;
inline constexpr TW_UINT16 TWSS_ISOB0 = 26;
inline constexpr TW_UINT16 TWSS_ISOB1 = 27;
inline constexpr TW_UINT16 TWSS_ISOB2 = 28;
inline constexpr TW_UINT16 TWSS_ISOB3 = TWSS_B3;
inline constexpr TW_UINT16 TWSS_ISOB4 = TWSS_B4;
// New numbers are given only to sizes without an earlier name, so the ISO series runs 26, 27, 28,
// then 12 and 6 through aliases, then 29. Adding an offset to TWSS_ISOB0 therefore does not work.
inline constexpr TW_UINT16 TWSS_ISOB5 = 29;
inline constexpr TW_UINT16 TWSS_ISOB6 = TWSS_B6;
inline constexpr TW_UINT16 TWSS_ISOB7 = 30;
inline constexpr TW_UINT16 TWSS_ISOB8 = 31;
inline constexpr TW_UINT16 TWSS_ISOB9 = 32;
inline constexpr TW_UINT16 TWSS_ISOB10 = 33;
inline constexpr TW_UINT16 TWSS_JISB0 = 34;
inline constexpr TW_UINT16 TWSS_JISB1 = 35;
inline constexpr TW_UINT16 TWSS_JISB2 = 36;
inline constexpr TW_UINT16 TWSS_JISB3 = 37;
inline constexpr TW_UINT16 TWSS_JISB4 = 38;
// Reuses the value 2, so the next size, JIS B6, continues with 39 straight after the 38 of JIS B4.
inline constexpr TW_UINT16 TWSS_JISB5 = TWSS_B5LETTER;
inline constexpr TW_UINT16 TWSS_JISB6 = 39;
inline constexpr TW_UINT16 TWSS_JISB7 = 40;
inline constexpr TW_UINT16 TWSS_JISB8 = 41;
inline constexpr TW_UINT16 TWSS_JISB9 = 42;
inline constexpr TW_UINT16 TWSS_JISB10 = 43;
