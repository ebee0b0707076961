// The main window's view tags: the job list, the top view, the job panel, the scan-settings
// and output sections, the confirmation view and the not-connected view. The controller and
// the window code find a control by these; the values are published and never change.
// The preview's tool bar has its own table (PreviewTags.h), as do the process window, the
// Evernote sheet and the about window.
#pragma once

#include "kd/ViewTag.h"

enum class MainWindowTag : int {
    // Job list
    JobTable = 1000,
    AddJob = 1001,  // enabled only in the main states

    // Top view
    TopBrandPicture = 2000,
    BackToScan = 2001,  // enabled at confirmation; last stop of its focus loop

    // Job panel
    Start = 3000,
    FreeScanName = 3001,
    JobTitleCaption = 3002,
    JobTitle = 3003,
    FunctionCaption = 3004,
    Function = 3005,  // items 0 save, 1 mail, 2 print, 3 application, plug-ins from 4
    ScannerKeyCaption = 3006,
    ScannerKey = 3007,  // radios: column 0 runs from the scanner's key
    ConfirmOutputCaption = 3008,
    ConfirmOutput = 3009,
    ContinuousScanCaption = 3010,
    ContinuousScan = 3011,
    FullAutoCaption = 3012,
    FullAuto = 3013,
    ScanSettingsDisclosure = 3014,
    OutputSettingsDisclosure = 3015,

    // Scan-settings section
    ColorModeCaption = 4000,
    ColorMode = 4001,
    PaperSizeCaption = 4002,
    PaperSize = 4003,
    ResolutionCaption = 4006,
    Resolution = 4007,
    SidesCaption = 4008,
    Sides = 4009,
    DeskewCaption = 4010,
    Deskew = 4011,
    TextDirectionCaption = 4012,
    TextDirection = 4013,
    DriverSettingCaption = 4014,
    UseDriverSetting = 4015,   // radios
    DriverSettingButton = 4016,  // opens the data source's own settings dialog

    // Output section and confirmation view
    OutputFunctionCaption = 5000,
    OutputFunction = 5001,  // items as Function
    SendAppCaption = 5002,
    SendApp = 5003,
    FileNameRuleCaption = 5004,
    FileNameRule = 5005,  // radios: column 0 rule, 1 free name
    FreeFileNameCaption = 5006,
    FreeFileName = 5007,
    FileNameRuleButton = 5008,
    JobFileNameCaption = 5009,
    JobFileName = 5010,  // the job's written-file names
    FileFormatCaption = 5011,
    FileFormat = 5012,
    FileOption = 5013,
    LeaveFileCaption = 5014,
    LeaveFile = 5015,
    SaveFolderCaption = 5016,
    SaveFolder = 5017,  // item 3 is the job's own folder
    PluginSetting = 5019,
    PrinterCaption = 5020,
    PrinterName = 5021,
    Printer = 5022,
    PageLayout = 5023,
    PrintLayoutCaption = 5024,
    PrintLayout = 5025,
    ConfirmCancel = 5026,   // back to the main view
    ConfirmExecute = 5027,  // runs the output

    // Not-connected view
    NotConnectedBrandPicture = 8000,
    NotConnectedRetry = 8001,
    NotConnectedUsbPicture = 8002,
    NotConnectedMessage = 8003,
};
