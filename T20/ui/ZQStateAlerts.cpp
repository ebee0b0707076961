#include "ui/ZQStateAlerts.h"

#include <QEventLoop>

// Out of line: the alert's event loop is complete only here.
ZQStateAlerts::ZQStateAlerts() = default;
ZQStateAlerts::~ZQStateAlerts() = default;
