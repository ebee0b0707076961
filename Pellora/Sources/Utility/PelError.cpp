/*
 * Builds the error and keeps a UTF-8 name for what().
 */
#include "PelError.h"

// Reads name_, not the moved-from name, so name_ must stay declared before utf8Name_.
PelError::PelError(QString name, QVariantMap userInfo)
    : name_(std::move(name)), userInfo_(std::move(userInfo)), utf8Name_(name_.toUtf8()) {}
