// Counts the notifications of one name posted while it is alive.
#pragma once

#include <QString>

#include "Foundation/NotificationCenter.h"

struct NoteCounter {
    int count = 0;
    kd::ObserverRegistration registration;
    explicit NoteCounter(const char* name)
    {
        auto& center = kd::NotificationCenter::defaultCenter();
        registration = kd::ObserverRegistration(
            center, center.addObserver(this, QString::fromLatin1(name), [this](kd::Notification&) { ++count; }));
    }
};
