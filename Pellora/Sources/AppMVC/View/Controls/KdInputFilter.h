// The input filter of the application's text fields and combo boxes: a set of refused
// characters and a maximum length, checked against every change the user proposes (typed,
// pasted, dropped or composed with an input method). A change holding one refused
// character, or one that would make the text too long, is refused whole; nothing is cut.
#pragma once

#include <QString>

class KdInputFilter {
public:
    // Replaces the set by exactly the characters of `chars` (refused characters).
    void setInvalidCharsInString(const QString& chars);
    // Every character not in `chars` is refused.
    void setValidCharsInString(const QString& chars);
    // Maximum length in UTF-16 units; 0 means no limit.
    void setValidLength(int length) { mValidLength = length; }
    int validLength() const { return mValidLength; }
    // Whether a character set is in force; without one nothing is checked, not even the length.
    bool hasCharacterSet() const { return mHasSet; }
    bool refuses(QChar c) const;

    struct Decision {
        bool allow = true;
        // The composition in progress is to be cancelled.
        bool abandonMarkedText = false;
        // The control is to announce a text change (a composition cut short by the length).
        bool postTextDidChange = false;
    };
    // A proposed replacement of `rangeLength` units at `rangeStart` of `current` by
    // `replacement`, while a composition is (`hasMarkedText`) or is not in progress.
    Decision shouldChange(const QString& current, int rangeStart, int rangeLength, const QString& replacement,
                          bool hasMarkedText) const;

    // The single replacement that turns `before` into `after`: the longest common head and
    // tail are kept.
    struct Change {
        int start = 0;
        int length = 0;
        QString replacement;
    };
    static Change difference(const QString& before, const QString& after);

private:
    QString mChars;
    bool mHasSet = false;
    bool mInverted = false;
    int mValidLength = 0;
};
