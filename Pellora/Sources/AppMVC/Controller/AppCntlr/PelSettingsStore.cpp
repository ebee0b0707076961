// The job list and the main window's geometry in the user defaults, the settings-version
// rule, and the blobs the settings backup carries.
#include "PelSettingsStore.h"

#include "AppMainCntlr.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>


#include "Foundation/PropertyList.h"
#include "Foundation/SafeFile.h"
#include "Foundation/UserDefaults.h"
#include "PelBundleAccess.h"
#include "PelJobList.h"
#include "PelModelEnv.h"
#include "PelUtilsMethod.h"

namespace {

std::vector<std::shared_ptr<PelJobListSettingMdl>> toVector(const PelJobListArray& list)
{
    return std::vector<std::shared_ptr<PelJobListSettingMdl>>(list.begin(), list.end());
}

std::optional<uint32_t> storedFileVersion()
{
    const auto& defaults = pelModelEnv().userDefaults;
    if (!defaults)
        return std::nullopt;
    const QVariant value = defaults->objectForKey(QString::fromLatin1(PelSettingsStore::kFileVerKey));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const uint32_t version = value.toUInt(&ok);
    return ok ? std::optional<uint32_t>(version) : std::optional<uint32_t>(0);
}

}  // namespace

uint32_t PelSettingsStore::currentFileVersion()
{
    static const uint32_t version = [] {
        bool ok = false;
        const uint32_t v = PelBundleAccess::infoValue(QStringLiteral("KDCurrentFileVersion")).toUInt(&ok);
        return ok ? v : 0U;
    }();
    return version;
}

QString PelSettingsStore::userPreferencesFilePath()
{
    return kd::UserDefaults::standard().filePath();
}

void PelSettingsStore::checkAppPlistIfDiffRemove()
{
    const auto stored = storedFileVersion();
    if (stored && *stored == currentFileVersion())
        return;
    const QFileInfo file(userPreferencesFilePath());
    if (file.exists() && !file.isDir() && file.isReadable()) {
        // A file that does not read as settings at all is damaged, not old: it is kept aside
        // whole, so that nothing the user set is destroyed, and the settings start fresh.
        if (!kd::PropertyList::readDictionary(file.absoluteFilePath()))
            moveAsideDamagedFile(file.absoluteFilePath());
        else
            QFile::remove(file.absoluteFilePath());
    }
    kd::UserDefaults::standard().synchronize();
}

QString PelSettingsStore::moveAsideDamagedFile(const QString& path)
{
    return kd::setAsideDamaged(path);
}

void PelSettingsStore::loadJobListMdlFromFile()
{
    const auto& defaults = pelModelEnv().userDefaults;
    const QByteArray data = defaults ? defaults->objectForKey(QString::fromLatin1(kMainJobJLMdlKey)).toByteArray()
                                     : QByteArray();
    const auto stored = storedFileVersion();
    if (!data.isEmpty() && stored && *stored == currentFileVersion()) {
        // A part of the stored list that does not read, or a value in a job that does not fit
        // its field, costs only that part or value: the rest is the user's list, and the next
        // save stores it without the bad part (a refused value's default in its place).
        QStringList problems;
        if (const auto list = PelJobList::jobListFromData(data, &problems)) {
            for (const QString& problem : problems)
                qWarning().noquote() << QStringLiteral("the stored job list (%1): %2")
                                            .arg(QString::fromLatin1(kMainJobJLMdlKey), problem);
            mCntlr.setJobListMdlArray(toVector(*list));
            return;
        }
        // Nothing of it reads: the factory jobs take its place, and the next save would store
        // them over it. The settings file is copied aside first, so the user's list is kept.
        const QString copy = kd::keepDamagedCopy(userPreferencesFilePath());
        qWarning().noquote() << QStringLiteral("the stored job list (%1) does not read; the factory jobs are used%2")
                                    .arg(QString::fromLatin1(kMainJobJLMdlKey),
                                         copy.isEmpty() ? QString() : QStringLiteral("; the settings are kept as ") + copy);
    }
    mCntlr.setJobListMdlArray(toVector(PelJobList::factoryJobList()));
}

void PelSettingsStore::saveJobListMdlToFile()
{
    const auto& defaults = pelModelEnv().userDefaults;
    if (!defaults)
        return;
    saveFileVersionToUserDefaults();
    defaults->setObject(QString::fromLatin1(kMainWindowFrameKey), stringFromRect(mCntlr.ui()->mainWindowFrame()));
    if (const auto size = mCntlr.ui()->jobListViewSize())
        defaults->setObject(QString::fromLatin1(kJobListViewSizeKey), stringFromSize(*size));
    defaults->setObject(QString::fromLatin1(kIsShowThumbnailViewKey), mCntlr.ui()->isThumbnailViewCollapsed());
    defaults->setObject(QString::fromLatin1(kMainJobJLMdlKey), jobJLMdlDictData());
}

QByteArray PelSettingsStore::jobJLMdlDictData() const
{
    PelJobListArray list;
    const auto jobs = mCntlr.jobListMdlArray();
    for (size_t slot = 0; slot < list.size() && slot < jobs.size(); ++slot)
        list[slot] = jobs[slot];
    return PelJobList::jobListToData(list);
}

bool PelSettingsStore::loadJobJLMdlFromData(const QByteArray& data)
{
    const auto list = PelJobList::jobListFromData(data);
    if (!list)
        return false;
    mCntlr.setJobListMdlArray(toVector(*list));
    return true;
}

QByteArray PelSettingsStore::appStngMdlDictData() const
{
    const auto settings = mCntlr.appSettingObj();
    if (!settings)
        return QByteArray();
    return PelUtilsMethod::encodeDictToData(settings->appSttingToDict()).value_or(QByteArray());
}

bool PelSettingsStore::loadAppStngMdlFromData(const QByteArray& data)
{
    const auto dict = PelUtilsMethod::decodeDataToDict(data);
    if (!dict)
        return false;
    mCntlr.setAppSettingObj(std::shared_ptr<PelAppSettingMdl>(PelAppSettingMdl::initWithAppSttingDict(&*dict)));
    return true;
}

void PelSettingsStore::saveFileVersionToFile(QVariantMap& dict)
{
    dict.insert(QString::fromLatin1(kFileVerKey), currentFileVersion());
}

void PelSettingsStore::saveFileVersionToUserDefaults()
{
    if (const auto& defaults = pelModelEnv().userDefaults)
        defaults->setObject(QString::fromLatin1(kFileVerKey), currentFileVersion());
}

uint32_t PelSettingsStore::loadFileVersionFromFile(const QVariantMap& dict)
{
    return dict.value(QString::fromLatin1(kFileVerKey)).toUInt();
}

uint32_t PelSettingsStore::loadFileVersionFromUserDefaults()
{
    return storedFileVersion().value_or(0);
}

QString PelSettingsStore::stringFromRect(const QRect& rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> PelSettingsStore::rectFromString(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*\{\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\}\s*,\s*\{\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\}\s*\}\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QRect(qRound(match.captured(1).toDouble()), qRound(match.captured(2).toDouble()),
                 qRound(match.captured(3).toDouble()), qRound(match.captured(4).toDouble()));
}

QString PelSettingsStore::stringFromSize(const QSize& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

std::optional<QSize> PelSettingsStore::sizeFromString(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*\}\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(qRound(match.captured(1).toDouble()), qRound(match.captured(2).toDouble()));
}
