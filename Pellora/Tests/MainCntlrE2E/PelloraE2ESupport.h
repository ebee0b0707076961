// What the end-to-end tests share: a private application bundle naming the staged data
// source, a stored job list with one configured job, and the virtual scanner daemon.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "KdTestEnv.h"
#include "KdTestProcess.h"
#include "PelJobList.h"
#include "PelScanSettingMdl.h"

namespace pele2e {

inline const QString kIdentifier = QStringLiteral("com.example.PelloraE2E");
constexpr uint32_t kVersion = 3;

inline QString home()
{
    return QString::fromStdString(kdtest::privateHome());
}

// The application bundle: the scanner's data-source identity, the settings version and the
// application's texts.
inline QString writeBundle()
{
    const QString path = home() + QStringLiteral("/bundle/Pellora");
    QDir().mkpath(path + QStringLiteral("/Resources/en.lproj"));
    const QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), kIdentifier},
        {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
        {QStringLiteral("KDDeviceName"), QStringLiteral("T20")},
        {QStringLiteral("KDCurrentFileVersion"), int(kVersion)},
        {QStringLiteral("KDDSManufacturer"), QStringLiteral("Copyright Kesto Electronics 2013")},
        {QStringLiteral("KDDSProductFamily"), QStringLiteral("Kesto T-20 Driver")},
        {QStringLiteral("KDDSProductName"), QStringLiteral("Kesto T-20 TWAIN")},
    };
    kd::PropertyList::writeDictionary(path + QStringLiteral("/Info.plist"), info);
    // The application's own texts, so that what it says is what a user reads.
    const QString strings = path + QStringLiteral("/Resources/en.lproj/Localizable.strings");
    QFile::remove(strings);
    QFile::copy(QStringLiteral(KD_SOURCE_DIR "/Pellora/Resources/en.lproj/Localizable.strings"), strings);
    return path;
}

// Stores a job list whose slot holds `job`, as the application keeps it.
inline void storeJobList(int slot, const std::function<void(PelJobListSettingMdl&)>& configure)
{
    PelJobListArray list = PelJobList::factoryJobList();
    for (int i = 2; i < PelJobListSettingMdl::kSlotCount; ++i) {
        if (!list[size_t(i)] || list[size_t(i)]->isBlankJob())
            list[size_t(i)] = PelJobListSettingMdl::initWithBlankJobMdlIndex(i);
    }
    std::shared_ptr<PelJobListSettingMdl> job(PelJobListSettingMdl::initWithBlankJobMdlIndex(slot));
    job->setJList_Title(QStringLiteral("End to end"));
    auto scan = job->jList_ScanSettingMdl();
    scan->setIsFullAutoMode(false);
    scan->setIsUseDriverSetting(false);
    scan->setScnStColType(PelScanSettingMdl::ColGray);
    scan->setScnStResType(PelScanSettingMdl::Res300);
    scan->setScnStReaderSideType(PelScanSettingMdl::SideOne);
    scan->setScnStPapSizeType(PelScanSettingMdl::PapA4);
    configure(*job);
    list[size_t(slot)] = job;
    // One job holds the scanner's key at most.
    if (job->jList_ScanBtnStatus() == 1) {
        for (auto& other : list) {
            if (other && other != job)
                other->setJList_ScanBtnStatus(-1);
        }
    }
    auto& defaults = kd::UserDefaults::forIdentifier(kIdentifier);
    defaults.setObject(QStringLiteral("FileVerKey"), kVersion);
    defaults.setObject(QStringLiteral("MainJobJLMdlKey"), PelJobList::jobListToData(list));
    defaults.synchronize();
}


inline std::string scannerSocketPath()
{
    return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/kesto-virtual-scanner/scanner.sock";
}

// Plugs the virtual scanner in with `sheets` and waits for its socket; the daemon's pid
// (check scannerReady()).
inline pid_t plugInScanner(std::vector<std::string> sheets)
{
    ::unlink(scannerSocketPath().c_str());
    std::vector<std::string> args{KD_VIRTUAL_SCANNER_PATH, "serve"};
    args.insert(args.end(), sheets.begin(), sheets.end());
    const pid_t daemon = kdtest::spawn(args);
    struct stat st {};
    for (int i = 0; i < 200 && ::stat(scannerSocketPath().c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return daemon;
}

inline bool scannerReady()
{
    struct stat st {};
    return ::stat(scannerSocketPath().c_str(), &st) == 0;
}

}  // namespace pele2e
