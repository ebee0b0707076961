// The TWAIN side of twain-scan: the Data Source Manager session, one data source, its
// capabilities and the page transfers.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "ScanOptions.h"
#include "kd/Twain.h"

namespace twainscan {

// Exit codes.
enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitDevice = 3, kExitTimeout = 4 };

class TwainHost {
public:
    explicit TwainHost(ScanOptions options);
    ~TwainHost();
    TwainHost(const TwainHost&) = delete;
    TwainHost& operator=(const TwainHost&) = delete;

    // Lists the sources, or scans; an exit code. Messages go to stdout and stderr.
    int run();

    // Files written by the last run, in page order.
    const std::vector<std::string>& written() const { return m_written; }

private:
    static TW_UINT16 Callback(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg, TW_UINT16 dat,
                              TW_UINT16 msg, TW_MEMREF data);

    TW_UINT16 toManager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    TW_UINT16 toSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
    // The condition code of the last failure, from the source or the manager.
    TW_UINT16 condition(bool fromSource);
    // Reports a failed operation on stderr; always false.
    bool fail(const std::string& what, TW_UINT16 rc, bool fromSource);
    // The same with the condition code already read.
    bool failWith(const std::string& what, TW_UINT16 rc, TW_UINT16 cc);
    bool failPlain(const std::string& message);
    void note(const std::string& message) const;

    bool openManager();
    bool listSources(std::vector<TW_IDENTITY>& out);
    bool chooseSource(const std::vector<TW_IDENTITY>& sources);
    bool openSource();
    // MSG_SET of a one-value container; the return code.
    TW_UINT16 sendOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item);
    bool setOneValue(TW_UINT16 cap, TW_UINT16 itemType, TW_UINT32 item, const std::string& what, bool required);
    bool currentValues(TW_UINT16 cap, std::vector<TW_UINT32>& values);
    bool negotiate();
    bool enable();
    bool waitForTransfer();
    bool transferPages();
    bool transferFile(int page);
    bool transferMemory(int page);
    bool transferNative(int page);
    bool endTransfer(int& pending);
    void resetPending();
    void shutdown();

    std::string pagePath(int page, const char* extension) const;

    ScanOptions m_options;
    TW_IDENTITY m_app{};
    TW_IDENTITY m_source{};
    bool m_managerOpen = false, m_sourceOpen = false, m_enabled = false;
    bool m_zeroIsBlack = true;
    // The source reported a fault of the scanner (paper jam, cover open, ...).
    bool m_deviceFault = false;
    TW_UINT16 m_fileMech = 0;
    std::atomic<bool> m_xferReady{false};
    std::atomic<bool> m_closeRequested{false};
    std::vector<std::string> m_written;
    std::string m_outputFolder;  // absolute
};

}  // namespace twainscan
