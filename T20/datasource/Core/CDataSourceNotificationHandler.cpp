#include "Core/CDataSourceNotificationHandler.h"

#include <QVariantMap>

#include "Core/CDataSource.h"
#include "Host/DataSourceNotifications.h"

ComKestoElectronicsT20DataSourceNotificationHandler::ComKestoElectronicsT20DataSourceNotificationHandler(
    CDataSource* dataSource)
    : mDataSource(dataSource) {}

ComKestoElectronicsT20DataSourceNotificationHandler::~ComKestoElectronicsT20DataSourceNotificationHandler() {
    removeNotificationHandlers();
}

void ComKestoElectronicsT20DataSourceNotificationHandler::addNotificationHandler(Operation operation,
                                                                                const QString& name) {
    mHandlers[name] = operation;
    if (mTokens.count(name) != 0) return;
    mTokens[name] = kd::NotificationCenter::defaultCenter().addObserver(
        this, name, [this](kd::Notification& notification) { handleNotification(notification); });
}

void ComKestoElectronicsT20DataSourceNotificationHandler::removeNotificationHandlers() {
    kd::NotificationCenter::defaultCenter().removeObserver(this);
    mTokens.clear();
    mHandlers.clear();
}

void ComKestoElectronicsT20DataSourceNotificationHandler::handleNotification(kd::Notification& notification) {
    auto found = mHandlers.find(notification.name);
    if (found == mHandlers.end() || mDataSource == nullptr) return;
    const Operation operation = found->second;
    const auto* object = static_cast<const QVariant*>(notification.object);
    // The host may close the source from inside the callback this leads to; the source and
    // this handler then live until the call is over.
    CDataSource::SEntryGuard guard;
    const uint16_t code = (mDataSource->*operation)(object);
    auto result = notification.userInfo.find(kdds::kResultKey);
    if (result != notification.userInfo.end() && result->typeId() == QMetaType::QVariantMap) {
        QVariantMap map = result->toMap();
        map.insert(kdds::kCodeKey, QVariant::fromValue<ushort>(code));
        *result = map;
    }
}
