/*
 * Looks up, names and limits paper sizes kept as a list of variant maps, and reads and writes the
 * custom papers in the preferences. The lookups work on the list passed in and hold no state, so a
 * changed list lasts only once ZQPaperStorePapers has written it.
 */
#include "ui/ZQPaperList.h"

#include <algorithm>

#include "CDataSourcePreferences.h"

namespace {

// With two matches of widths 8 and 9, lastWins false gives 8 and true gives 9. Without a match the
// outputs keep their old values, so callers must check the result; either pointer may be null.
bool SizeWhere(const QVariantList& papers, bool lastWins, float* width, float* height,
               const auto& matches) {
    bool found = false;
    for (const QVariant& entry : papers) {
        const QVariantMap paper = entry.toMap();
        if (!matches(paper)) continue;
        if (width != nullptr) *width = paper.value(kZQPaperWidthKey).toFloat();
        if (height != nullptr) *height = paper.value(kZQPaperHeightKey).toFloat();
        found = true;
        if (!lastWins) break;
    }
    return found;
}

}  // namespace

int ZQPaperIndexOfName(const QVariantList& papers, const QString& name) {
    for (qsizetype i = 0; i < papers.size(); ++i) {
        if (papers.at(i).toMap().value(kZQPaperNameKey).toString() == name) return static_cast<int>(i);
    }
    return -1;
}

bool ZQPaperSizeByName(const QVariantList& papers, const QString& name, bool lastWins, float* width, float* height) {
    return SizeWhere(papers, lastWins, width, height,
                     [&](const QVariantMap& paper) { return paper.value(kZQPaperNameKey).toString() == name; });
}

bool ZQPaperSizeByID(const QVariantList& papers, int id, bool lastWins, float* width, float* height) {
    return SizeWhere(papers, lastWins, width, height, [&](const QVariantMap& paper) {
        // Without the contains test a paper lacking an ID would read as 0 and match id 0.
        return paper.contains(kZQPaperIDKey) && paper.value(kZQPaperIDKey).toInt() == id;
    });
}

// Trims before cutting, so leading blanks do not use up the length. Input of blanks alone gives an
// empty name.
QString ZQPaperCleanName(const QString& typed) { return typed.trimmed().left(kZQPaperMaxNameLength); }

QString ZQPaperUntitledName(const QVariantList& papers, const QString& baseName) {
    if (ZQPaperIndexOfName(papers, baseName) < 0) return baseName;
    // Takes the lowest free number from 2: with "A" and "A-3" present, the result is "A-2".
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1-%2").arg(baseName).arg(n);
        if (ZQPaperIndexOfName(papers, candidate) < 0) return candidate;
    }
}

float ZQPaperLimitWidth(float width, float physicalWidth) {
    // The minimum is applied last, so it wins even over a smaller physical width.
    return std::max(std::min(width, physicalWidth), kZQPaperMinWidth);
}

float ZQPaperLimitHeight(float height, float physicalHeight) {
    return std::max(std::min(height, physicalHeight), kZQPaperMinHeight);
}

QVariantList ZQPaperReadStoredPapers() {
    const std::optional<QVariantMap> stored = CDataSourcePreferences::Read();
    return stored ? stored->value(kZQPaperCustomPapersKey).toList() : QVariantList();
}

bool ZQPaperStorePapers(const QVariantList& papers) {
    // Starts from the stored map so that the other preferences are passed back to Write with the
    // papers.
    QVariantMap preferences = CDataSourcePreferences::Read().value_or(QVariantMap());
    preferences.insert(kZQPaperCustomPapersKey, papers);
    return CDataSourcePreferences::Write(preferences);
}
