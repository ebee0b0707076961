// Alerts of the image enhancement, maintenance and favourite panels.
//
// An alert names its texts by localisation keys of the data source bundle; where the
// message holds "%@" the name is put in. A confirmation that replaces or loses something
// keeps OK as its first button but puts the Return key on Cancel, so that a reflexive
// Return never removes or overwrites anything.
#pragma once

#include <QString>

class QWidget;

// Tags of the buttons an alert answers with.
inline constexpr int kZQEnhanceAlertOK = 1;
inline constexpr int kZQEnhanceAlertCancel = 2;

struct ZQEnhanceAlert {
    QString messageKey;
    QString infoKey;       // empty: no informative text
    QString name;          // put into a "%@" of the message
    bool withCancel = false;
    bool returnOnCancel = false;  // Return ends the alert with Cancel, not OK
    bool critical = true;
};

// The alert's message and informative texts, localised and filled in.
QString ZQEnhanceAlertMessage(const ZQEnhanceAlert& alert);
QString ZQEnhanceAlertInfo(const ZQEnhanceAlert& alert);

// Runs the alert application-modally over `parent` and answers kZQEnhanceAlertOK or
// kZQEnhanceAlertCancel (closing it any other way counts as Cancel when it has one).
int RunZQEnhanceAlert(const ZQEnhanceAlert& alert, QWidget* parent);

// The text of a localisation key of the data source bundle ("com.kestoElectronics.t20", or
// the bundle this module lies in); empty when no table has the key.
QString ZQEnhanceLocalized(const QString& key);
