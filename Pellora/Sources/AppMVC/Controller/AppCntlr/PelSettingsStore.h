// PelSettingsStore: the job list and the main window's geometry in the user defaults, the
// settings-version rule, and the blobs the settings backup carries. Built on the job-list
// holder (PelConcernPorts.h) and the window whose geometry it keeps.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

#include "AppMainCntlrUI.h"
#include "PelConcernPorts.h"

class PelSettingsStore {
public:
    // The job list and the application settings it stores and loads, and the window whose
    // geometry it keeps.
    PelSettingsStore(PelJobListHolder& jobs, const std::shared_ptr<AppMainCntlrUI>& ui) : mJobs(jobs), mUI(ui) {}
    PelSettingsStore(const PelSettingsStore&) = delete;
    PelSettingsStore& operator=(const PelSettingsStore&) = delete;

    static constexpr const char* kFileVerKey = "FileVerKey";
    static constexpr const char* kMainWindowFrameKey = "MainWindowFrameKey";
    static constexpr const char* kJobListViewSizeKey = "JobListViewSizeKey";
    static constexpr const char* kIsShowThumbnailViewKey = "IsShowThumbnailViewKey";
    static constexpr const char* kMainJobJLMdlKey = "MainJobJLMdlKey";
    static constexpr const char* kIsShowedRegEvernoteKey = "IsShowedRegEvernoteKey";

    // Once per process, before any setting is read: a stored version that differs from the
    // running one (or none) discards the preferences file.
    static void checkAppPlistIfDiffRemove();
    // Renames a damaged settings file to "<name>.damaged" (or the next free
    // "<name>.damaged.N"), never replacing anything; the new path, empty when it stays.
    static QString moveAsideDamagedFile(const QString& path);
    // The running settings version (Info.plist "KDCurrentFileVersion"; 0 when missing).
    static uint32_t currentFileVersion();
    // The preferences file that the version rule deletes.
    static QString userPreferencesFilePath();

    void loadJobListMdlFromFile();
    void saveJobListMdlToFile();
    QByteArray jobJLMdlDictData() const;
    // False (nothing changed) when the data does not decode to a dictionary.
    bool loadJobJLMdlFromData(const QByteArray& data);
    QByteArray appStngMdlDictData() const;
    bool loadAppStngMdlFromData(const QByteArray& data);
    static void saveFileVersionToFile(QVariantMap& dict);
    static void saveFileVersionToUserDefaults();
    static uint32_t loadFileVersionFromFile(const QVariantMap& dict);
    static uint32_t loadFileVersionFromUserDefaults();

    // Rectangle and size in their stored string forms ("{{x, y}, {w, h}}", "{w, h}").
    static QString stringFromRect(const QRect& rect);
    static std::optional<QRect> rectFromString(const QString& text);
    static QString stringFromSize(const QSize& size);
    static std::optional<QSize> sizeFromString(const QString& text);

private:
    PelJobListHolder& mJobs;
    const std::shared_ptr<AppMainCntlrUI>& mUI;
};
