/*
 * Converts the twelve-slot job array to and from a dictionary keyed by slot number, and to and
 * from archived bytes that wrap that dictionary. Loading runs from bytes to dictionary to jobs,
 * replaces what cannot be used with factory or blank jobs, and renumbers the result, so later code
 * can dereference any slot of a loaded list. Problems are gathered along the way as text and do
 * not stop the load.
 */
#include "PelJobList.h"

#include "Foundation/PropertyList.h"
#include "PelUtilsMethod.h"

namespace PelJobList {
namespace {

QString slotKey(int slot)
{
    return QString::number(slot);
}

std::shared_ptr<PelJobListSettingMdl> loadSlot(const QVariantMap& dict, int key, bool isFoaMode,
                                               QStringList* problems)
{
    const auto it = dict.constFind(slotKey(key));
    // A missing key is normal for an empty slot, so it is not reported; an entry of the wrong type
    // is.
    if (it == dict.constEnd())
        return nullptr;
    if (it->metaType().id() != QMetaType::QVariantMap) {
        if (problems)
            problems->append(QStringLiteral("entry \"%1\" is not a job; left out").arg(slotKey(key)));
        return nullptr;
    }
    const QVariantMap jobDict = it->toMap();
    return PelJobListSettingMdl::initWithJobListMdlDict(jobDict, isFoaMode);
}

}  // namespace

QString jobInWords(const PelJobListSettingMdl& job, int slot)
{
    const QString title = job.jList_Title().value_or(QString());
    // The title is filled in last, so a "%1" typed into a title is not taken for a placeholder.
    return title.isEmpty() ? QStringLiteral("the job in slot %1").arg(slot)
                           : QStringLiteral("the job in slot %1 (\"%2\")").arg(slot).arg(title);
}

PelJobListArray factoryJobList()
{
    PelJobListArray list;
    for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot)
        list[static_cast<size_t>(slot)] = PelJobListSettingMdl::initWithJobIndex(slot);
    return list;
}

QVariantMap jobListToDict(const PelJobListArray& list)
{
    QVariantMap dict;
    for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
        if (const auto& job = list[static_cast<size_t>(slot)])
            dict.insert(slotKey(slot), job->jobListMdlToDict());
    }
    return dict;
}

PelJobListArray jobListFromDict(const QVariantMap& dict, QStringList* problems)
{
    PelJobListArray list;
    // The two fixed slots do not move: each is read from its own key or falls back to its factory
    // job. Free-scan mode is passed for slot 0 alone.
    for (int slot : {PelJobListSettingMdl::kFreeScanSlot, PelJobListSettingMdl::kHeadingSlot}) {
        auto job = loadSlot(dict, slot, slot == PelJobListSettingMdl::kFreeScanSlot, problems);
        if (!job)
            job = PelJobListSettingMdl::initWithJobIndex(slot);
        list[static_cast<size_t>(slot)] = std::move(job);
    }
    int next = PelJobListSettingMdl::kFirstUserSlot;
    // The write position advances only when a job loads, so it cannot pass the key being read.
    // Keys 2, 4 and 7 end up in slots 2, 3 and 4, and blanks fill slots 5 to 11.
    for (int key = PelJobListSettingMdl::kFirstUserSlot; key < PelJobListSettingMdl::kSlotCount; ++key) {
        if (auto job = loadSlot(dict, key, false, problems))
            list[static_cast<size_t>(next++)] = std::move(job);
    }
    for (int slot = next; slot < PelJobListSettingMdl::kSlotCount; ++slot)
        list[static_cast<size_t>(slot)] = PelJobListSettingMdl::initWithBlankJobMdlIndex(slot);
    // Whatever the entries said, a job's number is its slot minus one.
    for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot)
        list[static_cast<size_t>(slot)]->setJList_Num(slot);
    // This runs after the jobs have moved up, so a message names the slot where the job is now,
    // not the key it was stored under.
    if (problems) {
        for (int slot = 0; slot < PelJobListSettingMdl::kSlotCount; ++slot) {
            const auto& job = list[static_cast<size_t>(slot)];
            // Passing both texts to one arg call replaces the markers in a single pass, so a "%2"
            // inside a job's title stays as it is.
            for (const QString& refused : job->refusedStoredValues())
                problems->append(QStringLiteral("%1: %2 refused; its default is used")
                                     .arg(jobInWords(*job, slot), refused));
        }
    }
    return list;
}

QByteArray jobListToData(const PelJobListArray& list)
{
    // An encoding failure comes back as an empty byte array.
    return PelUtilsMethod::encodeDictToData(jobListToDict(list)).value_or(QByteArray());
}

std::optional<PelJobListArray> jobListFromData(const QByteArray& data, QStringList* problems)
{
    QStringList dropped;
    const auto dict = kd::PropertyList::unarchiveTolerant(data, &dropped);
    if (!dict)
        return std::nullopt;
    if (problems) {
        for (const QString& path : dropped)
            problems->append(QStringLiteral("%1 does not read; left out").arg(path));
    }
    return jobListFromDict(*dict, problems);
}

bool removeJob(PelJobListArray& list, int slot)
{
    if (slot < PelJobListSettingMdl::kFirstUserSlot || slot > PelJobListSettingMdl::kMaxSlot)
        return false;
    // Jobs move down by one index, lowest first, so none is overwritten before it has moved. A job
    // from slot 5 has number 4; setJList_Num(4) stores 3, the number of slot 4. This relies on the
    // numbers matching the slots beforehand.
    for (int i = slot; i < PelJobListSettingMdl::kMaxSlot; ++i) {
        auto& job = list[static_cast<size_t>(i)];
        job = std::move(list[static_cast<size_t>(i + 1)]);
        // Passing a job its own number lowers it by one, to match the slot it moved into.
        if (job)
            job->setJList_Num(job->jList_Num());
    }
    // The last move leaves this slot's pointer null, so it must be refilled. When slot 11 itself
    // is removed the loop does not run and this assignment does all the work.
    list[PelJobListSettingMdl::kMaxSlot] =
        PelJobListSettingMdl::initWithBlankJobMdlIndex(PelJobListSettingMdl::kMaxSlot);
    return true;
}

}  // namespace PelJobList
