// What the desktop journeys share: the program's one desktop, and a job stored and run as a
// person runs it from the main window.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "JobOutput.h"
#include "PelloraAtDesk.h"

namespace desktop {

// The main window's and the process window's controls a journey clicks.
enum JourneyTag : int {
    kTagJobTable = 1000,
    kTagStart = 3000,
    kTagConfirmExecute = 5027,
    kTagProcStateLine = 7000,
    kTagProcBackToMain = 7004,
    kTagProcOpenFolder = 7005,
};

class DesktopJourney : public ::testing::Test {
protected:
    void SetUp() override;

    // Stores a "Save as File" job titled "Acceptance" in slot 2: one PDF without a text
    // layer into `folder`, no confirm view.
    bool StoreSaveJob(const QString& folder);
    // Selects the stored job in the job list, starts it and waits for its end in the process
    // window (answering a confirm view with its Save button).
    void RunStoredJob(PelloraAtDesk& pel);
    // Clicks a job list row by its title.
    void SelectJob(PelloraAtDesk& pel, const QString& title);

    Session* desk = nullptr;
    QString error;
};

}  // namespace desktop
