/*
 * Registers callbacks with a notification center, posts names and checks which callbacks ran and
 * in what order. Delivery is synchronous: counters are read right after post returns, with no
 * event loop between. Several callbacks add or remove registrations, or post again, while a post
 * is under way, which pins what that post and later ones deliver.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>

#include "Foundation/NotificationCenter.h"

using kd::Notification;
using kd::NotificationCenter;

namespace {

TEST(NotificationCenter, DeliversByNameInRegistrationOrder) {
    NotificationCenter center;
    QStringList calls;
    int owner = 0;
    center.addObserver(&owner, "A", [&](Notification&) { calls << "a1"; });
    center.addObserver(&owner, "B", [&](Notification&) { calls << "b"; });
    center.addObserver(&owner, "A", [&](Notification&) { calls << "a2"; });
    // An empty name hears every name, here both A and C, yet still takes its turn in registration
    // order.
    center.addObserver(&owner, {}, [&](Notification& n) { calls << "any:" + n.name; });
    center.post("A");
    EXPECT_EQ(calls, (QStringList{"a1", "a2", "any:A"}));
    calls.clear();
    center.post("C");
    EXPECT_EQ(calls, QStringList{"any:C"});
}

TEST(NotificationCenter, SenderFilterMatchesOnlyThatObject) {
    NotificationCenter center;
    int owner = 0, senderA = 0, senderB = 0;
    int heard = 0;
    // Of the three posts just the one sent by &senderA passes the filter; a null sender is no
    // match either.
    center.addObserver(&owner, "N", [&](Notification& n) {
        EXPECT_EQ(n.object, &senderA);
        ++heard;
    }, &senderA);
    center.post("N", &senderB);
    center.post("N", nullptr);
    center.post("N", &senderA);
    EXPECT_EQ(heard, 1);
}

TEST(NotificationCenter, ObserverHandsResultBackThroughUserInfo) {
    NotificationCenter center;
    int owner = 0;
    center.addObserver(&owner, "XferReady", [](Notification& n) {
        // toMap() gives a copy, so the changed map must be inserted again; post then returns
        // userInfo as the observers left it.
        QVariantMap result = n.userInfo.value("Result").toMap();
        result.insert("Code", 6);
        n.userInfo.insert("Result", result);
    });
    const QVariantMap out = center.post("XferReady", nullptr, {{"Result", QVariantMap{}}});
    EXPECT_EQ(out.value("Result").toMap().value("Code").toInt(), 6);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled) {
    NotificationCenter center;
    int owner1 = 0, owner2 = 0;
    QStringList calls;
    NotificationCenter::Token second = 0;
    // second is still 0 here; capturing it by reference lets the callback see the token assigned
    // below, before the post.
    center.addObserver(&owner1, "N", [&](Notification&) {
        calls << "first";
        center.removeObserver(second);
    });
    second = center.addObserver(&owner2, "N", [&](Notification&) { calls << "second"; });
    center.post("N");
    EXPECT_EQ(calls, QStringList{"first"});
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenter, ObserverMayRemoveItselfAndAllOfItsOwner) {
    NotificationCenter center;
    int owner = 0, other = 0;
    int calls = 0, otherCalls = 0;
    center.addObserver(&owner, "N", [&](Notification&) {
        ++calls;
        center.removeObserver(&owner);  // destroys this very callback's registration
    });
    center.addObserver(&owner, "N", [&](Notification&) { ++calls; });
    center.addObserver(&other, "N", [&](Notification&) { ++otherCalls; });
    // In the first post calls becomes 1 and both registrations of owner go, so the second one is
    // skipped although it was present when the post began. other hears both posts.
    center.post("N");
    center.post("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(otherCalls, 2);
}

TEST(NotificationCenter, ObserverAddedDuringDeliveryHearsOnlyLaterPosts) {
    NotificationCenter center;
    int owner = 0;
    int late = 0;
    bool added = false;
    center.addObserver(&owner, "N", [&](Notification&) {
        // Without this flag each post would add one more observer.
        if (!added) {
            added = true;
            center.addObserver(&owner, "N", [&](Notification&) { ++late; });
        }
    });
    center.post("N");
    EXPECT_EQ(late, 0);
    center.post("N");
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, RemoveByOwnerAndNameLeavesTheRest) {
    NotificationCenter center;
    int owner = 0;
    int a = 0, b = 0;
    center.addObserver(&owner, "A", [&](Notification&) { ++a; });
    center.addObserver(&owner, "B", [&](Notification&) { ++b; });
    center.removeObserver(&owner, "A");
    center.post("A");
    center.post("B");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    center.removeObserver(NotificationCenter::Token{9999});  // unknown token: ignored
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenter, PostingReentersFromAnObserver) {
    NotificationCenter center;
    int owner = 0;
    QStringList calls;
    // The inner post finishes before the outer callback goes on, so a non-recursive lock held
    // across callbacks would hang here.
    center.addObserver(&owner, "Outer", [&](Notification&) {
        calls << "outer";
        center.post("Inner");
        calls << "outer-end";
    });
    center.addObserver(&owner, "Inner", [&](Notification&) { calls << "inner"; });
    center.post("Outer");
    EXPECT_EQ(calls, (QStringList{"outer", "inner", "outer-end"}));
}

TEST(NotificationCenter, RegistrationGuardRemovesOnScopeExit) {
    NotificationCenter center;
    int heard = 0;
    {
        // With a null owner, the token is what identifies the registration to the guard.
        kd::ObserverRegistration reg(center, center.addObserver(nullptr, "N", [&](Notification&) { ++heard; }));
        center.post("N");
    }
    center.post("N");
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, ConcurrentPostsAndRemovalsStayConsistent) {
    NotificationCenter center;
    std::atomic<int> heard{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < 3; ++i)
        posters.emplace_back([&] {
            while (!stop) center.post("N");
        });
    // heard is not compared with a number, since how many posts land between adding and removing
    // depends on thread timing.
    for (int round = 0; round < 300; ++round) {
        auto token = center.addObserver(&heard, "N", [&](Notification&) { ++heard; });
        center.removeObserver(token);
    }
    // Must precede the joins: the posters loop until they see it.
    stop = true;
    for (auto& t : posters) t.join();
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, DefaultCenterIsOneObject) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
