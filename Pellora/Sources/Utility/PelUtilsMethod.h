// PelUtilsMethod: the application's shared, stateless utilities (class-level only).
//
// Paths are QStrings; "none" is an empty QString. Operations that distinguish "nothing"
// from "empty" answer std::optional. Every operation runs on the calling thread; the view
// helpers (PelUtilsMethod+Views.cpp) belong on the main thread like every widget call.
// File operations answer false, an empty value or 0 on failure and never throw; callers
// raise the application's errors (PelError) themselves.
//
// The temporary page folder is private to the user: mode 0700 in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), never under the shared /tmp. Removing it never follows
// symbolic links, and raw page files are created exclusively (createTmpImageFile).
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextOption>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include "kd/ViewTag.h"

class QFont;
class QObject;
class QWidget;

// A string with the paragraph line-break mode of the platform's attributed strings.
struct PelAttributedString {
    // The platform's line-break modes, in their numeric order.
    enum LineBreakMode {
        WordWrapping = 0,
        CharWrapping = 1,
        Clipping = 2,
        TruncatingHead = 3,
        TruncatingTail = 4,
        TruncatingMiddle = 5,
    };
    QString string;
    int lineBreakMode = WordWrapping;

    // How Qt draws it: wrap mode for the two wrapping modes, no wrapping otherwise.
    QTextOption textOption() const;
    // The elision of the three truncating modes; Qt::ElideNone otherwise.
    Qt::TextElideMode elideMode() const;
};

// A character range; location kNotFound with length 0 when nothing was found.
struct PelRange {
    static constexpr qsizetype kNotFound = -1;
    qsizetype location = 0;
    qsizetype length = 0;
    bool operator==(const PelRange&) const = default;
};

// One running process as the single-instance test sees it.
struct PelProcessInfo {
    qint64 pid = 0;
    QString executablePath;    // resolved path of the running program
    QString bundleIdentifier;  // the bundle the program belongs to; empty when none
};

class PelUtilsMethod {
public:
    PelUtilsMethod() = delete;

    // ---- Temporary folders -------------------------------------------------------------
    // The user's private temporary base folder (created 0700 when needed by the operations
    // that make folders in it).
    static QString userTemporaryDirectory();
    // userTemporaryDirectory() + "/Pel_<KDDeviceName>_Tmp" (not created).
    static QString tmpImageFolderPath();
    // tmpImageFolderPath() + "/tmpImg_%d": a format with one integer.
    static QString tmpBaseImageFilePath();
    // The raw page file of number `index` ("tmpImg_<index>" in the temporary page folder).
    static QString tmpImageFilePath(int index);
    // Creates raw page file `index` exclusively with mode 0600 and answers its descriptor
    // (the caller closes it); -1 when the folder is missing or something is already there.
    static int createTmpImageFile(int index);
    // Removes the temporary page folder with its contents and creates it anew (0700); then
    // calls createAndSendPluginFolderPath(newPluginFolder). False when the folder could not
    // be made.
    static bool createTmpFolder(bool newPluginFolder);
    // Removes the temporary page folder with its contents when it is a real folder.
    static void removeTmpFolder();
    // Marks this process as a running instance for as long as it lives (a shared lock on
    // userTemporaryDirectory()/.instances.lock, closed on exec) and, when no other instance
    // runs, first removes what killed runs left there: temporary page folders and
    // send-to-plug-in folders, nothing else. Once per process; answers how many folders were
    // removed.
    static int claimTemporaryDirectory();
    // The "Multi" / "Mail" subfolder of the temporary page folder, made when needed; empty
    // while the temporary page folder is missing or when the subfolder cannot be made.
    static QString createAndMultiFolderPath();
    static void removeMultiFolder();
    static QString createAndMailFolderPath();
    // With true: makes a new folder named by a new UUID in userTemporaryDirectory() (the
    // default picture folder when that fails) and remembers it. Answers the remembered
    // folder (empty before the first true).
    static QString createAndSendPluginFolderPath(bool makeNew);

    // ---- Files ------------------------------------------------------------------------
    // Size in bytes (links followed); 0 when missing.
    static qint64 fileBytesByPath(const QString& path);
    // The file's contents; nullopt when it cannot be read.
    static std::optional<QByteArray> dataFromPath(const QString& path);
    // Moves a file. Never replaces an existing destination. Across file systems the contents
    // are copied into a newly created destination with the source's permissions and
    // modification time, and the source is removed after the copy succeeded.
    static bool enhancedMovePath(const QString& source, const QString& destination);

    // ---- Names and strings ------------------------------------------------------------
    // Without leading and trailing spaces and tabs (line breaks stay); nullopt for an empty
    // string; a string of spaces gives "".
    static std::optional<QString> deleteSpaceHeadAndTail(const QString& string);
    static bool isHeadCharDotInString(const QString& string);
    // False when the name holds the yen sign, '/', ':', '*', '?', '<', '>', '|' or '"'.
    static bool isValidNameInString(const QString& string);
    // The text without the first occurrence of `part`; nullopt when it does not occur.
    static std::optional<QString> deleteString(const QString& part, const QString& text);
    // Search options, with the platform's values.
    enum SearchOption { CaseInsensitiveSearch = 1, LiteralSearch = 2, BackwardsSearch = 4, AnchoredSearch = 8 };
    // The range of the first (last, with BackwardsSearch) character of `text` that is one of
    // `characters`; {0, 0} when either is empty; {kNotFound, 0} when none matches.
    static PelRange rangeOfCharInStrByOption(const QString& characters, const QString& text, int options);

    // ---- System, settings and process -------------------------------------------------
    // The system version in the packed form (one decimal digit per four bits). This system
    // answers one constant, newer than every version the application tests for.
    static std::uint32_t currentOSVersion();
    static bool isOS1030();
    static QString currentLocaleStr();
    static bool isEqualToLocaleStr(const QString& locale);
    // The main bundle's Info.plist value; an invalid QVariant when absent.
    static QVariant objectFromInfoDict(const QString& key);
    // The stored form of every settings dictionary (an archived dictionary); nullopt in and
    // out stand for nil.
    static std::optional<QByteArray> encodeDictToData(const std::optional<QVariantMap>& dict);
    static std::optional<QVariantMap> decodeDataToDict(const std::optional<QByteArray>& data);
    // The .desktop entry of the application that handles "mailto:" links (the same answer
    // as KD_Func::defaultMailAppPath); empty when none.
    static QString defaultMailAppPath();
    // Icons: a null QIcon when none.
    static QIcon fileIcnImage(const QString& path);
    static QIcon defaultOSFolderIcnImage();
    // The menu-bar agent: the folder that holds the application joined with Info.plist
    // KDTaskAppName; empty when either is missing.
    static QString targetAppPath();
    // ---- Single instance, per runtime folder -------------------------------------------
    // Each program holds <runtimeFolder>/<name>.lock (mode 0600, flock) for its life and
    // writes its program path into it. A session or a test run with a runtime folder of its
    // own has locks of its own, so it never sees the programs of another.
    // Takes the lock: the open descriptor that holds it (kept open for the life of the
    // process); -1 when another process holds it; -2 when the lock file cannot be made.
    static int acquireInstanceLock(const QString& runtimeFolder, const QString& name,
                                   const QString& executable = QString());
    // The program path recorded by the process that holds <name>'s lock now (empty when it
    // wrote none); nullopt when nobody holds it.
    static std::optional<QString> instanceLockHolder(const QString& runtimeFolder, const QString& name);
    // True when the lock of `ownName`, or of `partnerName`, is held by a program at a path
    // other than the given one. Empty names are skipped.
    static bool isAnotherCopyRunning(const QString& runtimeFolder, const QString& ownName,
                                     const QString& ownExecutable, const QString& partnerName,
                                     const QString& partnerExecutable);
    // The application's start rule in this process's runtime folder ($XDG_RUNTIME_DIR):
    // another copy of the application, or of its agent, runs from another place.
    static bool isAppLaunched();
    // The lock name of a program: its file name.
    static QString instanceLockName(const QString& program);
    // The running processes of this user, read from /proc.
    static QList<PelProcessInfo> runningProcesses();

    // ---- Privileged plug-in removal (PelUtilsMethod+Privileges.cpp) -------------------
    static int createSetupAuthorization();
    static int acquireRight();
    // Removes an output plug-in's folder ("<name>.plugin" directly inside the built-in
    // plug-ins folder). Answers 0 only when the folder is gone afterwards (or was missing).
    static int removeFileWithPrivileges(const QString& path);
    static int releaseAuthorization();
    // The application's built-in plug-ins folder.
    static QString builtInPlugInsPath();

    // ---- Sizes and images -------------------------------------------------------------
    // Writes destination line `dstLine` of a 1-bit image (MSB first) turned by direction
    // 0 (quarter turn clockwise), 1 (counter-clockwise) or 2 (half turn; `src` is then the
    // one source row that becomes this line). Other directions write nothing.
    static void rotate_Image1Bpp(std::uint8_t* dst, int dstLine, const std::uint8_t* src, int srcW, int srcH,
                                 int direct);
    static QImage remakeNewImage(const QImage& image);
    static QSizeF resizeKeepRatio(QSizeF size, QSizeF baseSize);

    // ---- Views, text and layout hints (PelUtilsMethod+Views.cpp) ----------------------
    // Adds `view` to `parent` when it is not yet a direct child; the parent then owns it.
    static void addViewInParentView(QWidget* parent, QWidget* view);
    // Detaches `view` from `parent` when it is a direct child; the caller owns it afterwards.
    static void removeViewInParentView(QWidget* parent, QWidget* view);
    static bool isAddedView(QWidget* parent, QWidget* view);
    static void setHiddenItem(QWidget* view, bool hidden);
    // The view itself or its first descendant (depth first) whose int property "tag"
    // equals `tag`; null when none or when `view` is null.
    static QWidget* itemInViewFromTag(QWidget* view, int tag);
    template <kd::ViewTagEnum Tag>
    static QWidget* itemInViewFromTag(QWidget* view, Tag tag) { return itemInViewFromTag(view, kd::tagValue(tag)); }
    // Text colour of a label-like control: the palette's active text colour when `flag`
    // is exactly 1, the disabled one otherwise.
    static void setEnabledForText(int flag, QWidget* control);
    // setEnabledForText again on every control it was called on, after the application's
    // palette changed (a theme change), so their texts take the new colours.
    static void reapplyEnabledForText();
    static constexpr const char* kEnabledForTextProperty = "kdEnabledForText";
    static std::optional<PelAttributedString> attrStrForLineBreak(const std::optional<QString>& string,
                                                                  int lineBreakMode);
    // ceil(width + marginFrac * height) of `string` drawn in `font`; 0 for an empty string
    // or no font.
    static float frameWidthFitString(const QString& string, const QFont* font, float marginFrac);
    // Stacks the views: each one after the first moves so that its top edge meets the
    // bottom edge of the one before it, keeping its x, width and height.
    static void sortViews(const QList<QWidget*>& views);

    // Layout hints: titles of the form "text$$FNSZ:11,FRAM:20$40$120$22".
    // Each window in `objects` stands for its whole widget tree; each object is visited
    // with PeekSubviews.
    static void AllViewLoad(const QList<QObject*>& objects);
    // Visits the object's child widgets first, then applies ResourcePeeker to the object.
    static void PeekSubviews(QObject* object);
    // Strips the hints from the object's title(s) and applies them.
    static void ResourcePeeker(QObject* object);
    // Applies hint text to an element (a widget).
    static void LocalizeUIElement(QObject* element, const QString& hints);
};
