// Turns notifications of the host process into member operations of the data source: the
// settings window and the scan flow post, the data source answers (usually by calling the
// host back). Lives from OPENDS to CLOSEDS; handlers are added at enable and all removed
// at disable, close or a failed enable.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>

#include "Foundation/NotificationCenter.h"

class CDataSource;

class ComKestoElectronicsT20DataSourceNotificationHandler {
public:
    // A member operation taking the notification's object; returns a TWAIN return code.
    using Operation = uint16_t (CDataSource::*)(const QVariant* object);

    explicit ComKestoElectronicsT20DataSourceNotificationHandler(CDataSource* dataSource);
    ~ComKestoElectronicsT20DataSourceNotificationHandler();
    ComKestoElectronicsT20DataSourceNotificationHandler(const ComKestoElectronicsT20DataSourceNotificationHandler&) = delete;
    ComKestoElectronicsT20DataSourceNotificationHandler& operator=(
        const ComKestoElectronicsT20DataSourceNotificationHandler&) = delete;

    // Maps the name to the operation (replacing an earlier one) and observes the name.
    void addNotificationHandler(Operation operation, const QString& name);
    // Stops observing and forgets every name.
    void removeNotificationHandlers();
    // Calls the operation mapped to the notification's name; stores its result as "Code"
    // in the user information's "Result" dictionary when there is one.
    void handleNotification(kd::Notification& notification);

    bool isObserving(const QString& name) const { return mHandlers.count(name) != 0; }

private:
    CDataSource* mDataSource;
    std::map<QString, Operation> mHandlers;
    std::map<QString, kd::NotificationCenter::Token> mTokens;
};
