// The process-wide notification center.
//
// Notifications are identified by name. Posting is synchronous: every matching observer runs
// on the posting thread, inside post(), in the order the observers were added. Observers may
// add or remove observers (themselves included) while a notification is being delivered:
// a removed observer is not called again, not even later in the same delivery, and an
// observer added during a delivery first hears the next post.
//
// The userInfo map travels by reference through the observers, so an observer can hand a
// result back to the poster: post() returns the map as the last observer left it. This is
// how a poster asks for a result, e.g. an observer storing "Code" inside the "Result" entry.
//
// Thread safety: adding, removing and posting may happen on any thread. Callbacks run
// without the center's lock held, so they may re-enter the center freely. When an observer
// is removed on one thread while another thread is delivering to it, the removal does not
// wait for that running callback to return.
#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>

#include "Foundation/Export.h"

namespace kd {

struct Notification {
    QString name;
    // The object the notification is about (the poster's choice; may be null). Observers
    // registered with a sender filter only hear notifications whose object equals it.
    void* object = nullptr;
    QVariantMap userInfo;
};

class KD_FOUNDATION_EXPORT NotificationCenter {
public:
    using Callback = std::function<void(Notification&)>;
    // Identifies one registration; 0 is never a valid token.
    using Token = std::uint64_t;

    // The one center of the process.
    static NotificationCenter& defaultCenter();

    // Registers `callback` for notifications called `name` (empty: every name) whose object
    // is `sender` (null: any object). `owner` groups registrations for removeObserver(owner);
    // it is only compared, never dereferenced.
    Token addObserver(const void* owner, const QString& name, Callback callback,
                      const void* sender = nullptr);

    // Removes one registration. Unknown or already removed tokens are ignored.
    void removeObserver(Token token);
    // Removes every registration of `owner`; with a name, only those for that name; with a
    // sender, only those filtered on that sender.
    void removeObserver(const void* owner, const QString& name = {}, const void* sender = nullptr);

    // Delivers synchronously; returns the userInfo after the last observer ran.
    QVariantMap post(const QString& name, void* object = nullptr, const QVariantMap& userInfo = {});
    QVariantMap post(Notification notification);

    // Number of live registrations (for tests and diagnostics).
    int observerCount() const;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Private;
    Private* d;
};

// Removes a registration when it goes out of scope. Movable, not copyable.
class KD_FOUNDATION_EXPORT ObserverRegistration {
public:
    ObserverRegistration() = default;
    ObserverRegistration(NotificationCenter& center, NotificationCenter::Token token)
        : center_(&center), token_(token) {}
    ~ObserverRegistration() { reset(); }
    ObserverRegistration(ObserverRegistration&& other) noexcept
        : center_(other.center_), token_(other.token_) { other.token_ = 0; }
    ObserverRegistration& operator=(ObserverRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            center_ = other.center_;
            token_ = other.token_;
            other.token_ = 0;
        }
        return *this;
    }
    ObserverRegistration(const ObserverRegistration&) = delete;
    ObserverRegistration& operator=(const ObserverRegistration&) = delete;

    void reset() {
        if (center_ && token_) center_->removeObserver(token_);
        token_ = 0;
    }
    NotificationCenter::Token token() const { return token_; }

private:
    NotificationCenter* center_ = nullptr;
    NotificationCenter::Token token_ = 0;
};

}  // namespace kd
