// AppMainCntlr::LinkHooks: the outside world of printing, delivery and the agent link.
// Each hook left empty uses the system's own.
#pragma once

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "AppMainCntlr.h"
#include "PelDelivery.h"
#include "PelPrintOperation.h"
#include "PelPrintableView.h"

struct AppMainCntlr::LinkHooks {
    // Starts programs (the agent, the mail program, applications).
    PelDelivery::Launcher launcher;
    PelPrintOperation::PrinterFactory printerFactory;
    std::function<QStringList()> availablePrinters;
    // Reads page `index` of the run for printing, turned by its rotation. Empty: the
    // page reader of the output concern.
    PelPrintableView::PageLoader printPageLoader;
    // Whether the process window is shown (plug-in delivery needs it). Empty: shown.
    std::function<bool()> isProcWindowVisible;
    // The agent's program; empty: Info.plist KDTaskAppName beside the application.
    std::optional<QString> agentPath;
    // How long the launch query waits for a just-started agent to listen, in ms.
    int agentStartWaitMs = 5000;
};
