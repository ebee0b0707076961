/*
 * Keeps a mutex-guarded list of observers and hands each posted notification to the matching ones,
 * synchronously and on the posting thread. A post copies the matching entries while it holds the
 * lock and calls them after releasing it, so a callback may add or remove observers or post again
 * without deadlocking. The copies share ownership of their entries, which keeps a callback alive
 * until the post ends even if it is removed meanwhile.
 */
#include "Foundation/NotificationCenter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kd {

namespace {
struct Entry {
    NotificationCenter::Token token;
    const void* owner;
    QString name;
    const void* sender;
    NotificationCenter::Callback callback;
    // Cleared on removal; a delivery in progress checks it before each call, so an observer
    // removed by an earlier observer of the same post is skipped.
    std::atomic<bool> live{true};
};
}  // namespace

struct NotificationCenter::Private {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    Token nextToken = 1;
};

NotificationCenter::NotificationCenter() : d(new Private) {}
NotificationCenter::~NotificationCenter() { delete d; }

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers in other libraries may still unregister during exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* owner, const QString& name,
                                                          Callback callback, const void* sender) {
    // Zero means nothing was registered: real tokens start at 1, and removing token 0 does
    // nothing.
    if (!callback) return 0;
    auto entry = std::make_shared<Entry>();
    entry->owner = owner;
    entry->name = name;
    entry->sender = sender;
    entry->callback = std::move(callback);
    std::lock_guard lock(d->mutex);
    // Numbering and appending under one lock keeps the list in token order, so observers are
    // called in the order they registered.
    entry->token = d->nextToken++;
    d->entries.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token) {
    if (!token) return;
    std::shared_ptr<Entry> removed;
    {
        std::lock_guard lock(d->mutex);
        for (auto it = d->entries.begin(); it != d->entries.end(); ++it) {
            if ((*it)->token == token) {
                removed = *it;
                removed->live = false;
                d->entries.erase(it);
                break;
            }
        }
    }
    // `removed` (and its callback's captures) is released here, outside the lock.
}

void NotificationCenter::removeObserver(const void* owner, const QString& name, const void* sender) {
    // Outlives the locked block, so captures are destroyed after unlocking; a destructor that
    // calls back into this center would otherwise block on the mutex.
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(d->mutex);
        auto& list = d->entries;
        for (auto it = list.begin(); it != list.end();) {
            const Entry& e = **it;
            // An empty name or null sender in the request matches any entry, but the owner must be
            // equal, even when null.
            if (e.owner == owner && (name.isEmpty() || e.name == name) && (!sender || e.sender == sender)) {
                (*it)->live = false;
                removed.push_back(std::move(*it));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
}

QVariantMap NotificationCenter::post(const QString& name, void* object, const QVariantMap& userInfo) {
    return post(Notification{name, object, userInfo});
}

QVariantMap NotificationCenter::post(Notification notification) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(d->mutex);
        for (const auto& e : d->entries) {
            // Here the wildcards belong to the entry: one registered with an empty name and no
            // sender receives every post.
            if ((e->name.isEmpty() || e->name == notification.name) &&
                (!e->sender || e->sender == notification.object))
                targets.push_back(e);
        }
    }
    for (const auto& e : targets) {
        if (e->live) e->callback(notification);
    }
    // A member of a parameter is not moved implicitly, so without the move the map would be
    // copied.
    return std::move(notification.userInfo);
}

int NotificationCenter::observerCount() const {
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->entries.size());
}

}  // namespace kd
