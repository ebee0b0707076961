/*
 * Judges a proposed edit as a whole against one character list and a length limit, and reduces two
 * versions of a text to the single replacement between them. Both setters fill the same list and
 * differ in the inversion flag, so the later call replaces the earlier rule.
 */
#include "KdInputFilter.h"

#include <algorithm>

void KdInputFilter::setInvalidCharsInString(const QString& chars) {
    mChars = chars;
    mHasSet = true;
    mInverted = false;
}

void KdInputFilter::setValidCharsInString(const QString& chars) {
    mChars = chars;
    mHasSet = true;
    mInverted = true;
}

bool KdInputFilter::refuses(QChar c) const {
    if (!mHasSet) return false;
    const bool listed = mChars.contains(c);
    return mInverted ? !listed : listed;
}

KdInputFilter::Decision KdInputFilter::shouldChange(const QString& current, int rangeStart, int rangeLength,
                                                    const QString& replacement, bool hasMarkedText) const {
    Q_UNUSED(rangeStart);
    Decision d;
    if (!mHasSet) return d;
    if (std::any_of(replacement.cbegin(), replacement.cend(), [this](QChar c) { return refuses(c); })) {
        d.allow = false;
        d.abandonMarkedText = hasMarkedText;
        return d;
    }
    if (mValidLength == 0) return d;
    // Replacing 3 of 10 units by 5 gives 10 + 5 - 3 = 12, which a limit of 12 still admits.
    const qsizetype newLength = current.size() + replacement.size() - rangeLength;
    if (newLength <= mValidLength) return d;
    d.allow = false;
    if (hasMarkedText) {
        d.abandonMarkedText = true;
        d.postTextDidChange = true;
    }
    return d;
}

KdInputFilter::Change KdInputFilter::difference(const QString& before, const QString& after) {
    const qsizetype limit = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < limit && before[head] == after[head]) ++head;
    // The tail may not reach into the head, or repeated characters would count twice: "aa" to
    // "aaa" gives head 2, tail 0 and "a" inserted at 2.
    qsizetype tail = 0;
    while (tail < limit - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    Change c;
    c.start = int(head);
    c.length = int(before.size() - head - tail);
    c.replacement = after.mid(head, after.size() - head - tail);
    return c;
}
