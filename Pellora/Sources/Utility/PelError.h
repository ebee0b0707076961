// PelError: the application's one failure type. Its name is the localization key of the
// message the user sees ("Err_FileWriteFailed"); "NoErr_OnlyThrow" unwinds without any
// message. User information adds details under ErrInfo_SavedFileCount (files already saved
// before the failure), ErrInfo_PluginErrCodeKey (an output plug-in's error code) and
// ErrInfo_Detail (what exactly failed and what to do, appended to the message).
// KD_Message::showErrorPanel turns it into the alert and the status-line text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <exception>

class PelError : public std::exception {
public:
    static constexpr const char* kSavedFileCountKey = "ErrInfo_SavedFileCount";
    static constexpr const char* kPluginErrCodeKey = "ErrInfo_PluginErrCodeKey";
    // A sentence that tells what exactly failed and what to do, shown after the message.
    static constexpr const char* kDetailKey = "ErrInfo_Detail";
    // Names that are not message keys of the application error list.
    static constexpr const char* kOnlyThrow = "NoErr_OnlyThrow";
    static constexpr const char* kMailSizeOver = "NoErr_MailSizeOver";
    // The name an exhausted-memory failure carries (std::bad_alloc is shown as this).
    static constexpr const char* kMallocException = "NSMallocException";

    explicit PelError(QString name, QVariantMap userInfo = {});

    const QString& name() const { return name_; }
    const QVariantMap& userInfo() const { return userInfo_; }
    const char* what() const noexcept override { return utf8Name_.constData(); }

private:
    QString name_;
    QVariantMap userInfo_;
    QByteArray utf8Name_;
};
