/*
 * Refuses edits that would make a text too long or give it a forbidden character; apply installs
 * the limit as the edit's validator, and of finds it again there.
 */
#include "PelTextLimit.h"

#include <QComboBox>
#include <QLineEdit>

PelTextLimit::PelTextLimit(int validLength, QString invalidChars, QObject* parent)
    : QValidator(parent), mValidLength(validLength), mInvalidChars(std::move(invalidChars))
{
}

QValidator::State PelTextLimit::validate(QString& input, int& /*pos*/) const
{
    if (input.size() > mValidLength)
        return Invalid;
    for (const QChar c : input) {
        if (mInvalidChars.contains(c))
            return Invalid;
    }
    // Intermediate is not used: an empty or partly typed text counts as finished.
    return Acceptable;
}

bool PelTextLimit::apply(QWidget* control, int validLength, const QString& invalidChars)
{
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    if (!edit) {
        if (auto* combo = qobject_cast<QComboBox*>(control))
            edit = combo->lineEdit();
    }
    if (!edit)
        return false;
    // The line edit is the validator's parent and so deletes it, as setValidator takes no
    // ownership.
    edit->setValidator(new PelTextLimit(validLength, invalidChars, edit));
    return true;
}

const PelTextLimit* PelTextLimit::of(const QWidget* control)
{
    const QLineEdit* edit = qobject_cast<const QLineEdit*>(control);
    if (!edit) {
        if (auto* combo = qobject_cast<const QComboBox*>(control))
            edit = combo->lineEdit();
    }
    return edit ? dynamic_cast<const PelTextLimit*>(edit->validator()) : nullptr;
}
