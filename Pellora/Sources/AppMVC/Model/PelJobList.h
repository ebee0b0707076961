// The job list's stored form: a dictionary whose keys are the slot numbers "0" to "11"
// and whose values are the job dictionaries of the slots that hold a job. The workflow
// keeps it archived in the user defaults, the settings backup file carries it, and the
// same rules rebuild the list from either.
//
// A rebuilt list always has twelve slots, each job numbered for its slot:
//   - slots 0 (free scan) and 1 (heading row) come from their own keys, or are the factory
//     jobs of those slots when the key is missing or damaged;
//   - the user's jobs of keys "2" to "11" follow in key order, skipping missing or damaged
//     entries, so later jobs move up;
//   - the slots left over are filled with blank jobs.
#pragma once

#include "PelJobListSettingMdl.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>

using PelJobListArray = std::array<std::shared_ptr<PelJobListSettingMdl>, PelJobListSettingMdl::kSlotCount>;

namespace PelJobList {

// A job for a message: its slot and, when it has one, its title.
QString jobInWords(const PelJobListSettingMdl& job, int slot);

// The twelve factory jobs, slot by slot.
PelJobListArray factoryJobList();

// `problems`, when given, receives one line per stored entry left out and per value refused
// inside a job (naming the job, the key and the value), so the caller can say what the
// stored list lost.
QVariantMap jobListToDict(const PelJobListArray& list);
PelJobListArray jobListFromDict(const QVariantMap& dict, QStringList* problems = nullptr);

// The same, archived as a binary property list (the form kept under "MainJobJLMdlKey"
// and "BackUpJobJLMdlKey"). Data that does not decode gives nothing; a part inside it that
// does not read costs only that part (its job, or its value).
QByteArray jobListToData(const PelJobListArray& list);
std::optional<PelJobListArray> jobListFromData(const QByteArray& data, QStringList* problems = nullptr);

// Removes the job of a user slot (2 to 11), moves the jobs behind it up with their numbers
// lowered by one, and appends a blank job so the list keeps twelve slots. Returns false and
// changes nothing for any other slot.
bool removeJob(PelJobListArray& list, int slot);

}  // namespace PelJobList
