// The user's login items, kept as XDG autostart entries ("<name>.desktop" files in
// $XDG_CONFIG_HOME/autostart, ~/.config/autostart when the variable is unset or relative).
//
// The list is every entry of that folder in file-name order. An entry reads as a
// dictionary {"URL": file URL string of its program followed by "/", "Hidden": BOOL,
// "Agent": BOOL}; "URL" is missing when the entry names no absolute program, and "Agent" is
// true only for entries that this agent wrote (other programs' entries are never
// candidates for removal as old copies of the agent). Results are 0 or an error code.
#pragma once

#include <QString>
#include <QVariantList>

namespace LoginItemsAE {

inline constexpr int kNoErr = 0;
inline constexpr int kParamErr = -50;
inline constexpr int kIOErr = -36;
inline constexpr int kFolderErr = -43;  // the autostart folder cannot be read or made

inline const QString kURLKey = QStringLiteral("URL");
inline const QString kHiddenKey = QStringLiteral("Hidden");
inline const QString kAgentKey = QStringLiteral("Agent");

// The autostart folder (not created).
QString autostartFolder();
// The "URL" of a program path as the list shows it.
QString loginItemURLForPath(const QString& programPath);

}  // namespace LoginItemsAE

// A new list of the login items in list order.
int LIAECopyLoginItems(QVariantList* outItems);
// Adds an entry for the program at the end of the list, with the hidden flag.
int LIAEAddRefAtEnd(const QString& programPath, bool hidden);
// Removes the entry at that 0-based index of the list as it reads now.
int LIAERemove(int index);
