/*
 * Drives a TWAIN data source from the command line without any user interface and writes each
 * scanned page to its own numbered file. run() walks the TWAIN states upwards: open the manager,
 * list and open a source, negotiate capabilities, enable it, wait for a page, then transfer pages
 * until none is pending. shutdown() walks the same states down again, guided by flags that record
 * which steps succeeded. The source reports back through a static callback that just sets flags on
 * the one registered host, and the event loop polls those flags. Failures print to stderr and
 * return false, so a step can stop the chain in one statement; a fault of the scanner itself is
 * also remembered, to select the exit code and silence follow-up errors.
 */
#include "TwainHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Foundation/MainThread.h"
#include "PnmPage.h"
#include "TiffCompression.h"
#include "TWAIN/DataSourceManager.h"
#include "TWAIN/MemoryHandles.h"
#include "kd/TwainCustom.h"
#include "kd/PartFiles.h"
#include "kd/TwainUtil.h"

namespace twainscan {

namespace fs = std::filesystem;

namespace {

// The TWAIN callback here gets no user pointer of ours, so it finds its host through this
// variable. The host constructed last holds it, so one host at a time receives events.
TwainHost* gHost = nullptr;

const char* ReturnCodeName(TW_UINT16 rc) {
    switch (rc) {
    case TWRC_SUCCESS: return "success";
    case TWRC_FAILURE: return "failure";
    case TWRC_CHECKSTATUS: return "check status";
    case TWRC_CANCEL: return "cancelled";
    case TWRC_XFERDONE: return "transfer done";
    case TWRC_ENDOFLIST: return "end of list";
    case TWRC_INFONOTSUPPORTED: return "information not supported";
    case TWRC_DATANOTAVAILABLE: return "data not available";
    default: return "unknown return code";
    }
}

// Covers the standard TWCC codes together with the KDCC codes from kd/TwainCustom.h. An unlisted
// code still gives printable text, and callers print the number beside it.
const char* ConditionName(TW_UINT16 cc) {
    switch (cc) {
    case TWCC_SUCCESS: return "no condition";
    case TWCC_BUMMER: return "failure in the source";
    case TWCC_LOWMEMORY: return "not enough memory";
    case TWCC_NODS: return "no data source";
    case TWCC_MAXCONNECTIONS: return "the source is in use";
    case TWCC_OPERATIONERROR: return "operation error";
    case TWCC_BADCAP: return "unknown capability";
    case TWCC_BADPROTOCOL: return "operation not supported";
    case TWCC_BADVALUE: return "bad value";
    case TWCC_SEQERROR: return "out of sequence";
    case TWCC_BADDEST: return "unknown destination";
    case TWCC_CAPUNSUPPORTED: return "capability not supported";
    case TWCC_CAPBADOPERATION: return "operation not supported on the capability";
    case TWCC_CAPSEQERROR: return "capability depends on another";
    case TWCC_DENIED: return "denied";
    case TWCC_FILEEXISTS: return "file exists";
    case TWCC_FILENOTFOUND: return "file or folder not found";
    case TWCC_NOTEMPTY: return "folder not empty";
    case TWCC_PAPERJAM: return "paper jam";
    case TWCC_PAPERDOUBLEFEED: return "double feed";
    case TWCC_FILEWRITEERROR: return "file write error";
    case TWCC_CHECKDEVICEONLINE: return "scanner unplugged";
    case KDCC_COVEROPEN: return "cover open";
    case KDCC_NOPAPER: return "no paper";
    case KDCC_NORESPONSE: return "scanner did not answer";
    case KDCC_COMMUNICATION: return "communication with the scanner failed";
    case KDCC_BUSY: return "scanner busy";
    case KDCC_NOTSUPPORTED: return "not a supported scanner";
    default: return "unknown condition";
    }
}

// TIFF leaves the switch and shares the final return, so a value outside the enumeration also
// yields a valid TWAIN code.
TW_UINT16 FileFormatCode(FileFormat f) {
    switch (f) {
    case FileFormat::Jpeg: return TWFF_JFIF;
    case FileFormat::Bmp: return TWFF_BMP;
    case FileFormat::Tiff: break;
    }
    return TWFF_TIFF;
}

// Takes 32 bits because currentValues() widens every capability item to that size; the 16-bit
// codes of FileFormatCode() convert without loss.
const char* FileFormatName(TW_UINT32 f) {
    switch (f) {
    case TWFF_TIFF: return "TIFF";
    case TWFF_PICT: return "PICT";
    case TWFF_BMP: return "BMP";
    case TWFF_JFIF: return "JPEG";
    case TWFF_PNG: return "PNG";
    default: return "other";
    }
}

std::string IdentityText(const TW_IDENTITY& id) {
    using kd::twain::pstring;
    return pstring(id.ProductName) + "  (" + pstring(id.Manufacturer) + ", " + pstring(id.ProductFamily) +
           ", version " + pstring(id.Version.Info) + ")";
}

// Three digits is a minimum width, not a limit: page 7 with "bmp" gives page-007.bmp, page 1000
// gives page-1000.bmp. From there on, sorting by name no longer follows page order. snprintf cuts
// anything over 31 characters, which bounds the extension.
std::string PageName(int page, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.%s", page, extension);
    return name;
}

}  // namespace

// Fills in the identity that goes with every call to the manager and the source, and registers
// this object for the callback. No TWAIN call is made yet, so construction cannot fail on a
// missing manager or scanner.
TwainHost::TwainHost(ScanOptions options) : m_options(std::move(options)) {
    m_app.Id = 0;
    m_app.Version.MajorNum = 1;
    m_app.Version.MinorNum = 0;
    m_app.Version.Language = TWLG_USA;
    m_app.Version.Country = TWCY_USA;
    kd::twain::setPString(m_app.Version.Info, "1.0");
    m_app.ProtocolMajor = TWON_PROTOCOLMAJOR;
    m_app.ProtocolMinor = TWON_PROTOCOLMINOR;
    m_app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    kd::twain::setPString(m_app.Manufacturer, "Kesto Scan Suite");
    kd::twain::setPString(m_app.ProductFamily, "Tools");
    kd::twain::setPString(m_app.ProductName, "twain-scan");
    gHost = this;
}

// The session is closed before gHost is cleared, so a callback that arrives during the closing
// calls still finds a live object. The comparison keeps a newer host registered when an older one
// is destroyed.
TwainHost::~TwainHost() {
    shutdown();
    if (gHost == this) gHost = nullptr;
}

// ---------------------------------------------------------------------------------------
// Calls and errors

TW_UINT16 TwainHost::toManager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    // A null destination addresses the manager itself instead of a source.
    return DSM_Entry(&m_app, nullptr, DG_CONTROL, dat, msg, data);
}

// m_source must hold the identity that openSource() opened; the group is a parameter because pages
// travel under DG_IMAGE and the set-up under DG_CONTROL.
TW_UINT16 TwainHost::toSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
    return DSM_Entry(&m_app, &m_source, dg, dat, msg, data);
}

// Fetches the reason behind the last failure, from the source if one is open and otherwise from
// the manager, even when fromSource is true. Reading it also clears it, so ask once per failure,
// before any other call, and pass the code on. If the status call itself fails, the general
// TWCC_BUMMER stands in.
TW_UINT16 TwainHost::condition(bool fromSource) {
    TW_STATUS status{};
    const TW_UINT16 rc = fromSource && m_sourceOpen
        ? DSM_Entry(&m_app, &m_source, DG_CONTROL, DAT_STATUS, MSG_GET, &status)
        : DSM_Entry(&m_app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return rc == TWRC_SUCCESS ? status.ConditionCode : TWCC_BUMMER;
}

// The scanner's own faults, as a source reports them to a host without user interface.
static bool IsDeviceFault(TW_UINT16 cc) {
    // A code listed here makes the run end with kExitDevice rather than kExitFailure, so adding
    // one changes the exit status that callers of the tool see.
    return cc == TWCC_PAPERJAM || cc == TWCC_PAPERDOUBLEFEED || cc == TWCC_CHECKDEVICEONLINE || cc == KDCC_COVEROPEN ||
           cc == KDCC_NOPAPER || cc == KDCC_NORESPONSE || cc == KDCC_COMMUNICATION || cc == KDCC_BUSY ||
           cc == KDCC_NOTSUPPORTED;
}

// Reads the condition code itself, so use it when nobody has read it yet; with a code already in
// hand call failWith(). Return codes such as TWRC_CANCEL carry no condition, and the status call
// is skipped for them. The result is false on every path, which lets callers write "return
// fail(...)".
bool TwainHost::fail(const std::string& what, TW_UINT16 rc, bool fromSource) {
    const bool hasCondition = rc == TWRC_FAILURE || rc == TWRC_CHECKSTATUS;
    return failWith(what, rc, hasCondition ? condition(fromSource) : TWCC_SUCCESS);
}

// Prints one line and returns false. The first device fault sets m_deviceFault, and from then on
// this method prints nothing, while failPlain() still does.
bool TwainHost::failWith(const std::string& what, TW_UINT16 rc, TW_UINT16 cc) {
    // After a fault of the scanner its name is all there is to say; the clean-up that
    // follows may fail for the same reason and stays quiet.
    if (m_deviceFault) return false;
    std::string message = "twain-scan: " + what + ": " + ReturnCodeName(rc) + " (return code " + std::to_string(rc) + ")";
    if (rc == TWRC_FAILURE || rc == TWRC_CHECKSTATUS) {
        // The manager answers for a source whose open failed with the source's own code.
        if (IsDeviceFault(cc)) {
            m_deviceFault = true;
            std::fprintf(stderr, "twain-scan: %s (%s)\n", ConditionName(cc), what.c_str());
            return false;
        }
        message += ", condition code " + std::to_string(cc) + " (" + ConditionName(cc) + ")";
    }
    std::fprintf(stderr, "%s\n", message.c_str());
    return false;
}

// For failures the host finds itself, with no TWAIN return code to show. It neither checks nor
// sets m_deviceFault.
bool TwainHost::failPlain(const std::string& message) {
    std::fprintf(stderr, "twain-scan: %s\n", message.c_str());
    return false;
}

// Goes to stderr like the errors, so that stdout carries just the results, even in verbose mode.
void TwainHost::note(const std::string& message) const {
    if (m_options.verbose) std::fprintf(stderr, "twain-scan: %s\n", message.c_str());
}

// Called from within the manager or the source, possibly while a call of ours is still running. It
// therefore only sets flags and leaves the transfers to waitForTransfer() and transferPages();
// starting a TWAIN call from here would nest it inside the source's own work.
TW_UINT16 TwainHost::Callback(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF) {
    TwainHost* host = gHost;
    if (!host) return TWRC_FAILURE;
    switch (msg) {
    case MSG_XFERREADY: host->m_xferReady = true; break;
    case MSG_CLOSEDSREQ:
    case MSG_CLOSEDSOK: host->m_closeRequested = true; break;
    default: break;  // device events and the like need no answer here
    }
    return TWRC_SUCCESS;
}

// ---------------------------------------------------------------------------------------
// Manager and source

bool TwainHost::openManager() {
    // The folder has to be set before the manager opens and goes looking for sources. A relative
    // path is made absolute first; if that fails, it is passed on as given.
    if (!m_options.sourceFolder.empty()) {
        std::error_code ec;
        const fs::path folder = fs::absolute(m_options.sourceFolder, ec);
        KdDSMSetDataSourceFolder((ec ? fs::path(m_options.sourceFolder) : folder).c_str());
    }
    TW_UINT16 rc = toManager(DAT_PARENT, MSG_OPENDSM, nullptr);
    if (rc != TWRC_SUCCESS) return fail("opening the Data Source Manager", rc, false);
    // Set before the callback is registered: if the registration fails, shutdown() still closes
    // the manager.
    m_managerOpen = true;
    TW_CALLBACK callback{};
    callback.CallBackProc = reinterpret_cast<TW_MEMREF>(&TwainHost::Callback);
    rc = toManager(DAT_CALLBACK, MSG_REGISTER_CALLBACK, &callback);
    if (rc != TWRC_SUCCESS) return fail("registering the callback with the Data Source Manager", rc, false);
    return true;
}

// Walks the manager's list with GETFIRST and GETNEXT until it returns something other than
// success. On true the list has at least one entry, which chooseSource() relies on when it takes
// front().
bool TwainHost::listSources(std::vector<TW_IDENTITY>& out) {
    out.clear();
    TW_IDENTITY id{};
    TW_UINT16 rc = toManager(DAT_IDENTITY, MSG_GETFIRST, &id);
    // The bound of 1000 ends the loop if the manager never reports the end of the list. Stopping
    // there leaves rc at TWRC_SUCCESS, which is accepted below like a normal end.
    while (rc == TWRC_SUCCESS && out.size() < 1000) {
        out.push_back(id);
        // A fresh identity for each call, so no field of the previous source can show through in
        // the next.
        id = TW_IDENTITY{};
        rc = toManager(DAT_IDENTITY, MSG_GETNEXT, &id);
    }
    const TW_UINT16 cc = rc == TWRC_FAILURE ? condition(false) : TWCC_SUCCESS;
    // An empty list is an error even when the enumeration ended normally. The message adds the
    // folder searched and the manager's last load error, since a source that failed to load looks
    // the same as one that is not there.
    if (out.empty()) {
        std::string message = "no data source found in " + std::string(KdDSMDataSourceFolder());
        if (rc != TWRC_ENDOFLIST)
            message += " (" + std::string(ReturnCodeName(rc)) + ", condition code " + std::to_string(cc) + ")";
        const std::string why = KdDSMLastLoadError();
        if (!why.empty()) message += "; " + why;
        return failPlain(message);
    }
    if (rc != TWRC_ENDOFLIST && rc != TWRC_SUCCESS)
        return fail("listing the data sources", rc, false);
    return true;
}

// With no name given the first source listed wins. Otherwise the product name must match exactly,
// case included; the names passed over are collected so that a failed search can show the valid
// choices.
bool TwainHost::chooseSource(const std::vector<TW_IDENTITY>& sources) {
    if (m_options.source.empty()) {
        m_source = sources.front();
        return true;
    }
    std::string names;
    for (const TW_IDENTITY& id : sources) {
        if (kd::twain::pstring(id.ProductName) == m_options.source) {
            m_source = id;
            return true;
        }
        names += (names.empty() ? "" : ", ") + kd::twain::pstring(id.ProductName);
    }
    return failPlain("no data source named '" + m_options.source + "' (found: " + names + ")");
}

bool TwainHost::openSource() {
    // m_source goes in by address, and the same structure serves all later source calls, so
    // whatever the manager fills in on opening is kept.
    const TW_UINT16 rc = toManager(DAT_IDENTITY, MSG_OPENDS, &m_source);
    if (rc != TWRC_SUCCESS) {
        const std::string name = kd::twain::pstring(m_source.ProductName);
        // The source did not open, so the manager is asked for the reason. The code is read once
        // here and handed to failWith(), because fail() would read it a second time after it was
        // cleared.
        const TW_UINT16 cc = rc == TWRC_FAILURE ? condition(false) : TWCC_SUCCESS;
        // The source is there; the scanner it drives is not.
        if (cc == TWCC_NODS)
            return failPlain("no scanner found for '" + name +
                             "': check that the scanner is plugged in and switched on, that its udev rule "
                             "(share/udev/rules.d/60-t20-scanner.rules) is in /etc/udev/rules.d/, or start a "
                             "virtual scanner in this session (virtual-scanner serve)");
        return failWith("opening the data source '" + name + "'", rc, cc);
    }
    m_sourceOpen = true;
    std::printf("twain-scan: opened %s\n", IdentityText(m_source).c_str());
    return true;
}

// ---------------------------------------------------------------------------------------
// Capabilities

TW_UINT16 TwainHost::sendOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item) {
    TW_HANDLE h = KdNewHandleClear(sizeof(TW_ONEVALUE));
    if (!h) return TWRC_FAILURE;
    auto* one = reinterpret_cast<TW_ONEVALUE*>(KdHLock(h));
    one->ItemType = itemType;
    one->Item = item;
    // Unlocked before the call, as the source locks the container itself to read it.
    KdHUnlock(h);
    TW_CAPABILITY capability{cap, TWON_ONEVALUE, h};
    const TW_UINT16 rc = toSource(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &capability);
    // On MSG_SET the container stays the application's property, so it is released here whether or
    // not the source took the value.
    KdDisposeHandle(h);
    return rc;
}

// A refusal of a required value prints an error and returns false. For an optional one it prints a
// warning and returns true, so the negotiation goes on with whatever the source has set.
bool TwainHost::setOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item, const std::string& what,
                            bool required) {
    note("setting " + what);
    const TW_UINT16 rc = sendOneValue(cap, itemType, item);
    if (rc == TWRC_SUCCESS) return true;
    if (required) return fail("setting " + what, rc, true);
    const TW_UINT16 cc = rc == TWRC_FAILURE ? condition(true) : TWCC_SUCCESS;
    std::fprintf(stderr, "twain-scan: warning: the source did not take %s (condition code %u, %s)\n", what.c_str(),
                 unsigned(cc), ConditionName(cc));
    return true;
}

// Reads a capability with MSG_GET and flattens a one-value, enumeration or array container into
// 32-bit numbers. For an enumeration these are all the values offered, not just the current one.
// Whenever the result is false the list is empty.
bool TwainHost::currentValues(TW_UINT16 cap, std::vector<TW_UINT32>& values) {
    values.clear();
    TW_CAPABILITY capability{cap, TWON_DONTCARE16, nullptr};
    const TW_UINT16 rc = toSource(DG_CONTROL, DAT_CAPABILITY, MSG_GET, &capability);
    if (rc != TWRC_SUCCESS) {
        if (rc == TWRC_FAILURE) condition(true);  // clears the source's condition
        return false;
    }
    const size_t size = KdGetHandleSize(capability.hContainer);
    const char* p = KdHLock(capability.hContainer);
    // Copies bytes instead of casting the pointer, since list items need not be aligned for their
    // type. Smaller items are extended with zeros: a 16-bit -1 comes out as 65535.
    auto word = [&](size_t at, TW_UINT16 type) -> TW_UINT32 {
        switch (kd::twain::itemSize(type)) {
        case 1: return uint8_t(p[at]);
        case 2: { uint16_t v; std::memcpy(&v, p + at, 2); return v; }
        case 4: { uint32_t v; std::memcpy(&v, p + at, 4); return v; }
        default: return 0;
        }
    };
    bool ok = p != nullptr;
    if (ok && capability.ConType == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
        const auto* one = reinterpret_cast<const TW_ONEVALUE*>(p);
        values.push_back(one->Item);
    } else if (ok && (capability.ConType == TWON_ENUMERATION || capability.ConType == TWON_ARRAY)) {
        const bool isEnum = capability.ConType == TWON_ENUMERATION;
        const size_t listAt = isEnum ? kTW_ENUMERATION_ItemListOffset : kTW_ARRAY_ItemListOffset;
        TW_UINT16 type = 0;
        TW_UINT32 count = 0;
        // Item type and count sit at bytes 0 and 4 of both list containers. They are read only if
        // the block reaches the start of the list; otherwise the size test below rejects it.
        if (size >= listAt) {
            std::memcpy(&type, p, 2);
            std::memcpy(&count, p + 4, 4);
        }
        const size_t item = kd::twain::itemSize(type);
        // The count comes from the source and is checked against the real block size. Dividing
        // avoids an overflow that multiplying could cause, and the earlier tests rule out division
        // by zero and a negative difference. For instance, a 20-byte block with its list at byte 8
        // and 2-byte items has room for 6, so a count of 7 is refused.
        if (item == 0 || item > 4 || size < listAt || count > (size - listAt) / item) ok = false;
        for (TW_UINT32 i = 0; ok && i < count; ++i) values.push_back(word(listAt + i * item, type));
    } else {
        ok = false;
    }
    // On MSG_GET the container passes to the application, so it is released for malformed contents
    // as well.
    if (capability.hContainer) {
        KdHUnlock(capability.hContainer);
        KdDisposeHandle(capability.hContainer);
    }
    return ok;
}

// Applies the options in an order where later settings survive earlier ones, and ends with the
// transfer mechanism. The first required value refused stops it. Duplex is required only when
// switched on: a one-sided scanner that refuses "off" causes a warning, not a failure.
bool TwainHost::negotiate() {
    const ScanOptions& o = m_options;
    // Going through int32_t keeps a negative count intact in the low 16 bits: -1, TWAIN's "as many
    // as there are", becomes 0xFFFFFFFF, which a source reads as the INT16 value -1.
    if (!setOneValue(CAP_XFERCOUNT, TWTY_INT16, TW_UINT32(int32_t(o.count)),
                     "the page count (CAP_XFERCOUNT " + std::to_string(o.count) + ")", true))
        return false;
    if (o.pixelType) {
        static const char* const kNames[] = {"black and white", "grey", "colour"};
        // The value also indexes kNames, so it must already be 0, 1 or 2 when it gets here.
        if (!setOneValue(ICAP_PIXELTYPE, TWTY_UINT16, *o.pixelType,
                         std::string("the pixel type (ICAP_PIXELTYPE ") + kNames[*o.pixelType] + ")", true))
            return false;
    }
    if (o.resolution) {
        // A resolution is a fixed-point TW_FIX32, so it has to be packed into the container's
        // 32-bit item; sending the plain integer 300 would not mean 300 dpi. One word serves both
        // axes.
        const TW_UINT32 word = kd::twain::fix32ToWord(kd::twain::floatToFix32(float(*o.resolution)));
        const std::string dpi = std::to_string(*o.resolution) + " dpi";
        if (!setOneValue(ICAP_XRESOLUTION, TWTY_FIX32, word, "the resolution (ICAP_XRESOLUTION " + dpi + ")", true) ||
            !setOneValue(ICAP_YRESOLUTION, TWTY_FIX32, word, "the resolution (ICAP_YRESOLUTION " + dpi + ")", true))
            return false;
    }
    // The source keeps its last settings: both sides only when asked for.
    if (!setOneValue(CAP_DUPLEXENABLED, TWTY_BOOL, o.duplex ? 1 : 0,
                     std::string("duplex scanning (CAP_DUPLEXENABLED ") + (o.duplex ? "on" : "off") + ")", o.duplex))
        return false;
    // Set after the resolution and the pixel type, which a source may let reset them.
    if (o.deskew && !setOneValue(ICAP_AUTOMATICDESKEW, TWTY_BOOL, 1, "straightening (ICAP_AUTOMATICDESKEW on)", true))
        return false;
    if (o.autoSize && !setOneValue(CCAP_KDI_DETECTPAGESIZE, TWTY_INT32, 1,
                                   "automatic page size (the scanner's page-size detection)", true))
        return false;
    // No progress window: nobody may be there to see it.
    setOneValue(CAP_INDICATORS, TWTY_BOOL, 0, "no progress window (CAP_INDICATORS off)", false);

    if (o.transfer == Transfer::Memory)
        return setOneValue(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY, "memory transfer (ICAP_XFERMECH)", true);
    if (o.transfer == Transfer::Native)
        return setOneValue(ICAP_XFERMECH, TWTY_UINT16, TWSX_NATIVE, "native transfer (ICAP_XFERMECH)", true);

    // File transfer: the form with the request in the transfer call, else the older one.
    std::vector<TW_UINT32> mechs;
    const bool listed = currentValues(ICAP_XFERMECH, mechs);
    auto offered = [&](TW_UINT16 m) {
        for (TW_UINT32 v : mechs)
            if (v == m) return true;
        return false;
    };
    // TWSX_FILE goes first only if the source's list was readable and names it without TWSX_FILE2.
    // If the list is missing, or names both or neither, TWSX_FILE2 is tried first. The other one
    // is the fallback in either case.
    const TW_UINT16 first = listed && !offered(TWSX_FILE2) && offered(TWSX_FILE) ? TWSX_FILE : TWSX_FILE2;
    const TW_UINT16 second = first == TWSX_FILE2 ? TWSX_FILE : TWSX_FILE2;
    // Sent without setOneValue() because a refusal is expected here and must print nothing; the
    // second try does report.
    const TW_UINT16 rc = sendOneValue(ICAP_XFERMECH, TWTY_UINT16, first);
    if (rc == TWRC_FAILURE) condition(true);  // clears it before the second try
    if (rc == TWRC_SUCCESS) {
        m_fileMech = first;
    } else if (setOneValue(ICAP_XFERMECH, TWTY_UINT16, second, "file transfer (ICAP_XFERMECH)", true)) {
        m_fileMech = second;
    } else {
        return failPlain("the source offers no file transfer; try --transfer memory");
    }
    std::vector<TW_UINT32> formats;
    if (currentValues(ICAP_IMAGEFILEFORMAT, formats) && !formats.empty()) {
        // An enumeration lists every format; a single value may be only the current one.
        bool found = false;
        std::string names;
        for (TW_UINT32 f : formats) {
            found = found || f == FileFormatCode(o.format);
            names += (names.empty() ? "" : ", ") + std::string(FileFormatName(f));
        }
        // A lone value that differs from the requested format proves nothing, so it passes here
        // and transferFile() finds out when the page is written.
        if (!found && formats.size() > 1)
            return failPlain(std::string("the source does not write ") + FileFormatName(FileFormatCode(o.format)) +
                             " files (it offers " + names + "); choose another --format or --transfer memory");
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Scanning

bool TwainHost::enable() {
    // Both flags are reset before the call, not after it: the source may call back from inside
    // MSG_ENABLEDS, and a later reset would wipe out that page and leave the wait to time out.
    m_xferReady = false;
    m_closeRequested = false;
    TW_USERINTERFACE ui{};
    ui.ShowUI = 0;
    ui.ModalUI = 0;
    ui.hParent = nullptr;
    const TW_UINT16 rc = toSource(DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
    // TWRC_CHECKSTATUS also means enabled: it is a source's way of saying that it could not honour
    // the request to hide its user interface.
    if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS) return fail("enabling the data source", rc, true);
    m_enabled = true;
    return true;
}

bool TwainHost::waitForTransfer() {
    // The page may be ready inside the enable call already, or come from the source's timers.
    kd::MainThread::runEventLoopUntil([this] { return m_xferReady.load() || m_closeRequested.load(); },
                          m_options.timeoutSeconds, 0.1);
    // Checked first, so a page that is ready is still fetched when the source has asked to be
    // closed as well.
    if (m_xferReady) return true;
    if (m_closeRequested) {
        // A source that met a fault of the scanner before the first page names it.
        const TW_UINT16 cc = condition(true);
        if (IsDeviceFault(cc)) {
            // Set by hand because this message bypasses failWith(); run() then returns
            // kExitDevice, and TWAIN errors during shutdown() stay quiet.
            m_deviceFault = true;
            std::fprintf(stderr, "twain-scan: %s (before the first page)\n", ConditionName(cc));
            return false;
        }
        return failPlain("the data source asked to be closed before it had a page ready");
    }
    return failPlain("no page became ready within " + std::to_string(int(m_options.timeoutSeconds)) + " s");
}

std::string TwainHost::pagePath(int page, const char* extension) const {
    return (fs::path(m_outputFolder) / PageName(page, extension)).string();
}

// Has the source write the page itself, then checks the file on disk and recompresses a TIFF if
// asked. The page counts as written only after all of that.
bool TwainHost::transferFile(int page) {
    const std::string path = pagePath(page, FileExtension(m_options.format));
    // Counted in bytes, not characters. The test stands before the unlink below, so an overlong
    // path fails without touching any file.
    if (path.size() > 254) return failPlain("the page's path is longer than a TWAIN file name can be: " + path);
    const TW_UINT16 format = FileFormatCode(m_options.format);
    // A source describes the page before any transfer of it.
    TW_IMAGEINFO info{};
    TW_UINT16 rc = toSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    if (rc != TWRC_SUCCESS) return fail("image information of page " + std::to_string(page), rc, true);
    // An old page of the same name must not pass for this one.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return failPlain("cannot replace " + path + ": " + std::strerror(errno));

    // The classic set-up first; a source that takes the request with the transfer itself
    // does not know it.
    TW_SETUPFILEXFER setup{};
    kd::twain::setPString(setup.FileName, path);
    setup.Format = format;
    setup.VRefNum = 0;
    rc = toSource(DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup);
    if (rc != TWRC_SUCCESS) {
        const TW_UINT16 cc = rc == TWRC_FAILURE ? condition(true) : TWCC_SUCCESS;
        // Only "operation not supported" lets the transfer go on, as such a source takes its
        // request below. Any other refusal ends the page.
        if (cc != TWCC_BADPROTOCOL) {
            std::fprintf(stderr,
                         "twain-scan: setting up the file transfer of page %d: %s (return code %u), condition code %u (%s)\n",
                         page, ReturnCodeName(rc), unsigned(rc), unsigned(cc), ConditionName(cc));
            return false;
        }
    }
    TW_STR255 name;
    kd::twain::setPString(name, path);
    // Repeats the path and format of the set-up above, this time as the data of the transfer call.
    TW_SETUPFILEXFER2 request{};
    request.FileName = name;
    request.FileNameType = TWTY_STR255;
    request.Format = format;
    request.VRefNum = 0;
    request.parID = 0;
    note("file transfer of page " + std::to_string(page) + " to " + path);
    rc = toSource(DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, &request);
    if (rc == TWRC_CANCEL) return failPlain("the data source cancelled page " + std::to_string(page));
    // For a file transfer completion is TWRC_XFERDONE; plain success means that the call was
    // accepted but no page came out of it.
    if (rc == TWRC_SUCCESS)
        return failPlain("the data source wrote no file for page " + std::to_string(page) + " (it may not write " +
                         FileFormatName(format) + " files; try another --format or --transfer memory)");
    if (rc != TWRC_XFERDONE) return fail("file transfer of page " + std::to_string(page), rc, true);
    struct stat st {};
    // The source's word is not enough: the file must exist and have contents. The old page was
    // removed beforehand, so what is found here is new. The size is kept for the message and read
    // again after compression.
    if (::stat(path.c_str(), &st) != 0 || st.st_size == 0)
        return failPlain("the data source reported page " + std::to_string(page) + " done but " + path +
                         " is missing or empty");
    if (m_options.format == FileFormat::Tiff && m_options.compression != Compression::None) {
        std::string error;
        if (!CompressTiff(path, m_options.compression, &error)) return failPlain("page " + std::to_string(page) + ": " + error);
        ::stat(path.c_str(), &st);
    }
    m_written.push_back(path);
    std::printf("twain-scan: page %d: %s (%dx%d, %lld bytes)\n", page, path.c_str(), int(info.ImageWidth),
                int(info.ImageLength), static_cast<long long>(st.st_size));
    return true;
}

// Pulls the page as uncompressed strips into one buffer and passes them to a PnmPage, which writes
// the file. Depths of 1, 8 and 24 bits are accepted; anything else is refused before memory is
// allocated or a file begun.
bool TwainHost::transferMemory(int page) {
    const std::string label = "page " + std::to_string(page);
    TW_IMAGEINFO info{};
    TW_UINT16 rc = toSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    if (rc != TWRC_SUCCESS) return fail("image information of " + label, rc, true);
    const int bits = info.BitsPerPixel;
    if (info.ImageWidth <= 0 || (bits != 1 && bits != 8 && bits != 24))
        return failPlain(label + ": cannot write an image of " + std::to_string(info.ImageWidth) + " pixels at " +
                         std::to_string(bits) + " bits per pixel as PNM");
    if (info.Compression != TWCP_NONE) return failPlain(label + ": the source sends compressed memory strips");
    if (bits == 1) {
        std::vector<TW_UINT32> flavour;
        // Matters for 1-bit pages alone. Zero is taken as black unless the source answers with the
        // single value TWPF_VANILLA; a capability that cannot be read counts as zero is black.
        m_zeroIsBlack = !(currentValues(ICAP_PIXELFLAVOR, flavour) && flavour.size() == 1 && flavour[0] == TWPF_VANILLA);
    }
    TW_SETUPMEMXFER setup{};
    rc = toSource(DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
    if (rc != TWRC_SUCCESS) return fail("memory transfer set-up of " + label, rc, true);
    // Bits are packed eight to a byte and rounded up: 2481 pixels take 311 bytes at 1 bit and 7443
    // bytes at 24 bits.
    const uint32_t rowBytes = bits == 1 ? (uint32_t(info.ImageWidth) + 7) / 8 : uint32_t(info.ImageWidth) * uint32_t(bits / 8);
    // The source's preferred size, within reason, and never less than its minimum or a row.
    constexpr uint32_t kMaxBuffer = 64u << 20;
    // An absent or oversized preference becomes 1 MiB, then the size is raised to the source's
    // minimum and to one row rounded up to 4 bytes. With a preference of 4000, a minimum of 2048
    // and rows of 7443 bytes the buffer gets 7444. The limit is tested again afterwards because
    // the minimum or the row may exceed it.
    uint32_t size = setup.Preferred;
    if (size == 0 || size == TWON_DONTCARE32 || size > kMaxBuffer) size = 1u << 20;
    size = std::max<uint32_t>({size, setup.MinBufSize, (rowBytes + 3) / 4 * 4});
    if (size > kMaxBuffer) return failPlain(label + ": the source asks for a memory buffer over 64 MiB");
    std::vector<uint8_t> buffer(size);

    // The page goes to its file strip by strip as it arrives; a page that fails on the way
    // leaves no file.
    const std::string path = pagePath(page, PnmPage::Extension(uint32_t(bits)));
    PnmPage pnm;
    std::string error;
    // A length of zero or less means that the source does not know it yet, so it is passed as 0
    // and the real count comes from the strips.
    if (!pnm.begin(path, uint32_t(info.ImageWidth), uint32_t(bits), m_zeroIsBlack,
                   uint32_t(std::max<TW_INT32>(info.ImageLength, 0)), &error))
        return failPlain(label + ": " + error);
    int emptyStrips = 0;
    for (;;) {
        TW_IMAGEMEMXFER x{};
        x.Compression = TWON_DONTCARE16;
        // Preset to "don't care" so that fields the source leaves alone are noticed: untouched
        // BytesPerRow and Rows multiply to far more than the buffer and the strip is refused
        // below.
        x.BytesPerRow = x.Columns = x.Rows = x.XOffset = x.YOffset = x.BytesWritten = TWON_DONTCARE32;
        // The host owns this memory and reuses it, so each strip must be handed on before the next
        // call overwrites it.
        x.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        x.Memory.Length = size;
        x.Memory.TheMem = buffer.data();
        rc = toSource(DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &x);
        if (rc == TWRC_CANCEL) return failPlain("the data source cancelled " + label);
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) return fail("memory transfer of " + label, rc, true);
        if (x.Rows != 0) {
            // Multiplied in 64 bits, because 65536 bytes by 65536 rows would wrap to 0 in 32 bits
            // and pass. Without this test addRows() could be sent past the end of the buffer.
            if (x.BytesPerRow == 0 || uint64_t(x.BytesPerRow) * x.Rows > size)
                return failPlain(label + ": the source describes a strip larger than the buffer");
            if (!pnm.addRows(buffer.data(), x.BytesPerRow, x.YOffset, x.Rows, &error))
                return failPlain(label + ": " + error);
            emptyStrips = 0;
        } else if (rc == TWRC_SUCCESS && ++emptyStrips > 1000) {
            return failPlain(label + ": the source keeps sending empty strips");
        }
        // Tested after the rows are stored, because the strip that comes with TWRC_XFERDONE is the
        // last one and carries data.
        if (rc == TWRC_XFERDONE) break;
    }
    // A different line count is just a warning; the file keeps the rows that actually arrived.
    if (info.ImageLength > 0 && pnm.rows() != uint32_t(info.ImageLength))
        std::fprintf(stderr, "twain-scan: warning: %s has %u lines, the source announced %d\n", label.c_str(),
                     pnm.rows(), int(info.ImageLength));
    if (!pnm.finish(&error)) return failPlain(error);
    m_written.push_back(path);
    std::printf("twain-scan: page %d: %s (%ux%u)\n", page, path.c_str(), pnm.width(), pnm.rows());
    return true;
}

// Receives the whole page in memory as a bitmap handle and saves it as a BMP file, whatever file
// format was requested.
bool TwainHost::transferNative(int page) {
    const std::string label = "page " + std::to_string(page);
    TW_IMAGEINFO info{};
    TW_UINT16 rc = toSource(DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info);
    if (rc != TWRC_SUCCESS) return fail("image information of " + label, rc, true);
    TW_HANDLE picture = nullptr;
    rc = toSource(DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &picture);
    if (rc == TWRC_CANCEL) return failPlain("the data source cancelled " + label);
    if (rc != TWRC_XFERDONE) {
        // A failed transfer may still have left a handle behind, and the owner that would release
        // it is not set up until further down.
        if (picture != nullptr) KdDisposeHandle(picture);
        return fail("native transfer of " + label, rc, true);
    }
    if (picture == nullptr || *picture == nullptr) return failPlain("the data source handed over no bitmap for " + label);
    // The handle holds a device-independent bitmap: its information header, colour table and
    // rows. A BMP file is the same behind a 14-byte file header that says where the rows start.
    const std::unique_ptr<void, void (*)(void*)> owned(picture, [](void* h) { KdDisposeHandle(static_cast<TW_HANDLE>(h)); });
    const auto* dib = reinterpret_cast<const uint8_t*>(*picture);
    const size_t size = KdGetHandleSize(picture);
    // Assembles little-endian values byte by byte, which works at any alignment and on any
    // processor. The top byte is widened before its shift, as shifting it by 24 in a signed int
    // could overflow.
    auto le32 = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
    // 40 bytes is the size of the classic BITMAPINFOHEADER. The block must hold that much before
    // any field is read, and a longer header must still fit inside the block.
    const uint32_t headerSize = size >= 40 ? le32(dib) : 0;
    if (headerSize < 40 || headerSize > size) return failPlain(label + ": the native bitmap has no valid header");
    // Offsets 14 and 32 are the header's bits per pixel and number of colours used.
    const unsigned bits = unsigned(dib[14] | dib[15] << 8);
    const uint32_t used = le32(dib + 32);
    // Zero colours used means a full table up to 8 bits and none above. An 8-bit bitmap with a
    // 40-byte header thus has 256 entries of 4 bytes, and its rows start at 14 + 40 + 1024 = 1078;
    // at 24 bits they start at 54. The 64-bit sum keeps a huge colour count from wrapping past the
    // test below.
    const uint64_t entries = used != 0 ? used : (bits <= 8 ? 1u << bits : 0u);
    const uint64_t offset = 14 + uint64_t(headerSize) + entries * 4;
    if (offset - 14 > size) return failPlain(label + ": the native bitmap's colour table runs past its end");
    const uint64_t fileSize = 14 + uint64_t(size);
    // The BMP header stores the file size in 32 bits, so a larger file could not be described.
    if (fileSize > 0xFFFFFFFFu) return failPlain(label + ": the native bitmap is too large for a BMP file");
    uint8_t fileHeader[14] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        // Lowest byte first, as BMP requires: 1078 is stored as 36 04 00 00 in hexadecimal. The
        // reserved bytes 6 to 9 stay zero from the initialiser.
        for (int i = 0; i < 4; ++i) fileHeader[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, uint32_t(fileSize));
    put32(10, uint32_t(offset));
    const std::string path = pagePath(page, "bmp");
    // Built new under a part name (never through whatever is at a name) and renamed into place.
    std::string part;
    const int fd = kd::createPartFile(path, O_WRONLY, 0666, &part);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        // Saved at once, since close() and unlink() may change errno before the message is built.
        const int saved = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(part.c_str());
        }
        return failPlain("cannot write " + path + ": " + std::strerror(saved));
    }
    const bool written = std::fwrite(fileHeader, 1, sizeof fileHeader, f) == sizeof fileHeader &&
                         std::fwrite(dib, 1, size, f) == size;
    // fclose() stands first so that the stream is closed even after a failed write, and because
    // buffered data may fail to reach the disk only then. The rename runs last and only if
    // everything before it succeeded, so the final name never shows a partial page.
    if (std::fclose(f) != 0 || !written || std::rename(part.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(part.c_str());
        return failPlain("cannot write " + path + ": " + std::strerror(saved));
    }
    m_written.push_back(path);
    std::printf("twain-scan: page %d: %s (%dx%d)\n", page, path.c_str(), int(info.ImageWidth), int(info.ImageLength));
    return true;
}

// Must follow each finished page, as the source will not move on to the next one without it.
bool TwainHost::endTransfer(int& pending) {
    TW_PENDINGXFERS p{};
    const TW_UINT16 rc = toSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &p);
    if (rc != TWRC_SUCCESS) return fail("ending the page's transfer", rc, true);
    // The count is an unsigned field that can carry -1 for "more pages, number unknown": 65535
    // turns into -1 here, which is not 0, so transferPages() continues.
    pending = int16_t(p.Count);
    return true;
}

// Returns nothing, as its callers are already failing; an error here is reported and closing goes
// on.
void TwainHost::resetPending() {
    TW_PENDINGXFERS p{};
    const TW_UINT16 rc = toSource(DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &p);
    if (rc != TWRC_SUCCESS) fail("dropping the pages still pending", rc, true);
}

// Transfers pages in order and closes each with endTransfer() until the source has none left.
// Every failing way out drops the pending pages first, because a source cannot be disabled while
// it still has transfers open.
bool TwainHost::transferPages() {
    for (int page = 1;; ++page) {
        const bool ok = m_options.transfer == Transfer::File     ? transferFile(page)
                        : m_options.transfer == Transfer::Memory ? transferMemory(page)
                                                                 : transferNative(page);
        if (!ok) {
            resetPending();
            return false;
        }
        int pending = 0;
        if (!endTransfer(pending)) {
            resetPending();
            return false;
        }
        note("pending transfers: " + std::to_string(pending));
        // Comes before the close request is looked at, so a source that asks to be closed along
        // with its last page still ends in success.
        if (pending == 0) return true;
        if (m_closeRequested) {
            resetPending();
            return failPlain("the data source asked to be closed with pages still pending");
        }
    }
}

// Undoes the steps in reverse order, as TWAIN demands: disable, close the source, close the
// manager. Each flag is cleared even if its call fails, so the later levels are still closed and a
// second call, such as the destructor's after run(), does nothing.
void TwainHost::shutdown() {
    if (m_enabled) {
        TW_USERINTERFACE ui{};
        const TW_UINT16 rc = toSource(DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        if (rc != TWRC_SUCCESS) fail("disabling the data source", rc, true);
        m_enabled = false;
    }
    if (m_sourceOpen) {
        const TW_UINT16 rc = toManager(DAT_IDENTITY, MSG_CLOSEDS, &m_source);
        if (rc != TWRC_SUCCESS) fail("closing the data source", rc, false);
        m_sourceOpen = false;
    }
    if (m_managerOpen) {
        const TW_UINT16 rc = toManager(DAT_PARENT, MSG_CLOSEDSM, nullptr);
        if (rc != TWRC_SUCCESS) fail("closing the Data Source Manager", rc, false);
        m_managerOpen = false;
    }
}

// Every return below calls shutdown() first, so no source or manager stays open. The output folder
// is not touched until the sources are listed, so a plain --list creates nothing.
int TwainHost::run() {
    m_written.clear();
    if (!openManager()) {
        shutdown();
        return kExitFailure;
    }
    std::vector<TW_IDENTITY> sources;
    if (!listSources(sources)) {
        shutdown();
        return kExitFailure;
    }
    if (m_options.list) {
        for (const TW_IDENTITY& id : sources) std::printf("%s\n", IdentityText(id).c_str());
        shutdown();
        return kExitOk;
    }
    std::error_code ec;
    fs::create_directories(m_options.output, ec);
    const fs::path folder = fs::absolute(m_options.output, ec);
    if (ec || !fs::is_directory(folder)) {
        shutdown();
        failPlain("cannot use the output folder " + m_options.output + (ec ? ": " + ec.message() : ""));
        return kExitFailure;
    }
    // Absolute, so the page paths handed to the source do not depend on the working directory, and
    // freed of "." and ".." parts, which also saves length under the file name limit.
    m_outputFolder = folder.lexically_normal().string();
    // Part files that killed runs left behind go before this run adds its own.
    kd::clearStalePartFiles(m_outputFolder);
    // Each step needs the state that the one before it reached, and && stops at the first failure.
    // Reordering them would send TWAIN calls out of sequence.
    const bool ok = chooseSource(sources) && openSource() && negotiate() && enable() && waitForTransfer() &&
                    transferPages();
    shutdown();
    if (!ok) return m_deviceFault ? kExitDevice : kExitFailure;
    std::printf("twain-scan: %zu page(s) written to %s\n", m_written.size(), m_outputFolder.c_str());
    return kExitOk;
}

}  // namespace twainscan
