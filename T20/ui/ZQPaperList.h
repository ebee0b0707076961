// The paper lists of the settings window: the built-in papers ("OriginalPapers", each with
// "ID", "Name" as a localisation key, "Width", "Height") and the user's custom papers
// ("CustomPapers", each with "Name", "Width", "Height"), both under "SupportedPapers" of the
// window's parameters. Sizes are in 1/1200 inch.
//
// Custom papers are stored under "CustomPapers" in the data source's preferences file; a
// store reads the whole file, replaces that key and writes the whole file back atomically.
#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

inline constexpr float kZQPaperMinWidth = 2362.0f;
inline constexpr float kZQPaperMinHeight = 2546.0f;
inline constexpr int kZQPaperMaxCount = 50;
inline constexpr int kZQPaperMaxNameLength = 32;

inline const QString kZQPaperOriginalPapersKey = QStringLiteral("OriginalPapers");
inline const QString kZQPaperCustomPapersKey = QStringLiteral("CustomPapers");
inline const QString kZQPaperSupportedPapersKey = QStringLiteral("SupportedPapers");
inline const QString kZQPaperNameKey = QStringLiteral("Name");
inline const QString kZQPaperWidthKey = QStringLiteral("Width");
inline const QString kZQPaperHeightKey = QStringLiteral("Height");
inline const QString kZQPaperIDKey = QStringLiteral("ID");

// Index of the first custom paper with exactly that name; -1 when none.
int ZQPaperIndexOfName(const QVariantList& papers, const QString& name);
// Size of the first (or, with lastWins, the last) paper with that name / ID; false when none.
bool ZQPaperSizeByName(const QVariantList& papers, const QString& name, bool lastWins, float* width, float* height);
bool ZQPaperSizeByID(const QVariantList& papers, int id, bool lastWins, float* width, float* height);

// The name as saved: white space trimmed at both ends, cut to 32 characters.
QString ZQPaperCleanName(const QString& typed);
// baseName when no paper has it, else "baseName-2", "baseName-3" ... the first free one.
QString ZQPaperUntitledName(const QVariantList& papers, const QString& baseName);

// A typed size brought into the scanner's limits: at most the physical size, then at least
// the smallest paper.
float ZQPaperLimitWidth(float width, float physicalWidth);
float ZQPaperLimitHeight(float height, float physicalHeight);

// The stored custom papers; empty when the file or the key is missing.
QVariantList ZQPaperReadStoredPapers();
// Replaces "CustomPapers" in the preferences file (created when missing), keeping every
// other key; false when the file cannot be written.
bool ZQPaperStorePapers(const QVariantList& papers);
