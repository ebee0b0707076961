// How the data source puts an alert on screen inside a host it does not control.
//
// In order of preference:
//   1. a presenter installed in the process (tests script one with SetOverride);
//   2. for the maker's own application, the alert the host provides by name: the host
//      exports the C function "KdAlert_runModal" (kHostAlertSymbol), which runs its themed
//      alert and answers which button was chosen;
//   3. a plain Qt message box (needs a QApplication; without one nothing is shown).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "kd/HostAlert.h"

struct SDSAlert {
    enum Style { Warning = 0, Informational = 1, Critical = 2 };
    QString messageText;
    QString informativeText;
    QStringList buttons;  // titles, first is the default button
    int style = Critical;
};

class CAlertPresenter {
public:
    virtual ~CAlertPresenter() = default;
    // 1 first button, 0 second, -1 third; none when the alert could not be shown.
    virtual std::optional<int> RunModal(const SDSAlert& alert) = 0;

    // A presenter that takes precedence over every other one (null removes it).
    static void SetOverride(CAlertPresenter* presenter);
    static CAlertPresenter* Override();

    // Shows the alert with the first presenter available; useHostAlert allows the host's
    // alert (the maker's own application).
    static std::optional<int> Present(const SDSAlert& alert, bool useHostAlert);
    // The host's alert function, when the process exports one.
    static KdHostAlertProc HostAlertProc();
    // Whether the host says it answers alerts at once without a window (a run of the
    // maker's application without one exports kHostWindowlessSymbol for that).
    static bool HostAnswersWithoutWindow();
    // Whether no window of this process can reach a user: no widget application, or a
    // platform that draws nowhere (offscreen, minimal). A modal window there waits for good.
    static bool ProcessShowsNoWindows();
};
