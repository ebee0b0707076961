// KD_Func: class-level utilities for standard folders, file and folder tests, menus, the
// key-view loop and window placement. Paths are QStrings; "none" is an empty QString.
// The menu, view and window helpers (KD_Func+Views.cpp) run on the main thread.
//
// Tags: a widget or menu action carries its tag in the int property "tag"; an item of a
// QComboBox keeps it under the role kTagRole and its represented object under Qt::UserRole.
#pragma once

#include <QIcon>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QComboBox;
class QMenu;
class QObject;
class QWidget;

class KD_Func {
public:
    KD_Func() = delete;

    static constexpr int kTagRole = Qt::UserRole + 1;

    // ---- Standard folders and applications (links resolved; empty when none) -----------
    static QString defaultDesktopPath();
    static QString defaultDocumentFolder();
    // Where installed applications are listed (their .desktop entries).
    static QString defaultAppFolder();
    // ~/Pictures when it exists; else the user's pictures folder (created when missing);
    // else that path anyway. The default save folder.
    static QString defaultPictureFolder();
    // The .desktop entry of the application named "Evernote"; empty when none.
    static QString defaultEvernotePath();
    // The .desktop entry of the application that handles "mailto:" links; empty when none.
    static QString defaultMailAppPath();
    // The .desktop entry whose Name is `name` in the applications folders; empty when none.
    static QString applicationPathNamed(const QString& name);

    // ---- File and folder tests ---------------------------------------------------------
    static bool isExistsFile(const QString& path);
    static bool isDirectory(const QString& path);
    // Removes an existing path, a folder with everything in it; symbolic links are removed
    // themselves, never followed. False when missing or when anything is left.
    static bool isRemoveFile(const QString& path);
    // Owner read and write bits set (links followed) and the path readable and writable.
    static bool isReadableWritableDirectory(const QString& path);
    // Names of the folder's entries that are not folders; nullopt when `path` is not a folder.
    static std::optional<QStringList> directoryFilesAtPath(const QString& path);
    // The path or one of its ancestors below "/" is a Library folder of the user, local,
    // network or system domain.
    static bool isLibraryDirectory(const QString& path);
    // A folder that a save-location choice may offer.
    static bool isDisplaysDirectory(const QString& path);
    // Creates an absolute folder path with its missing parents. A relative path is refused
    // (false). True when the whole path is a folder afterwards.
    static bool checkAndMakeTargetDirectory(const QString& path);

    // ---- Menus (KD_Func+Views.cpp) ------------------------------------------------------
    // The control is a QComboBox (pop-up button), a QMenu, or a button with a menu.
    static void addMenuItem(QObject* control, const QString& title, int tag, const QIcon& image,
                            const QVariant& representedObject);
    static void changeMenuItemAtIndex(QObject* control, const QString& title, int index, const QIcon& image,
                                      const QVariant& representedObject);
    static void changeMenuItemWithTag(QObject* control, const QString& title, int tag, const QIcon& image,
                                      const QVariant& representedObject);
    // Every tag from `first` to `last`: the item (or, for view:, the child button) with that
    // tag is checked when it equals `selected`, unchecked otherwise.
    static void menuItemSelect(QObject* menu, int selected, int first, int last);
    static void viewItemSelect(QWidget* view, int selected, int first, int last);
    static void setEnabledItemWithTag(bool enabled, int tag, QObject* menu);
    static void setEnabledItemWithIndex(bool enabled, int index, QObject* menu);
    // Connects the item's triggered() to `target`'s `slot` (SLOT(...) form), replacing the
    // item's earlier connections.
    static void setAction(const char* slot, QObject* target, int index, QMenu* menu);

    // ---- Key-view loop and traversal ---------------------------------------------------
    // -1, 0 or 1: rows from the top of the window down, left to right within a row.
    static int SortViewFunc(QWidget* a, QWidget* b);
    // The view, then depth first each child widget in view order with its own children.
    // Child windows (dialogs parented to a widget) are not part of the tree.
    static QList<QWidget*> deepSubviewsAtView(QWidget* view);
    // Builds the window's key-view loop (Tab and Backtab move along it; the last view's
    // next is the first). See the .cpp for the rules on targets and moving a view.
    static void setNextKeyViewsAtWindow(QWidget* window, const QList<QWidget*>& targets,
                                        QWidget* replaceFrom, QWidget* replaceTo);
    static void setNextKeyViewsAtWindow(QWidget* window, const QList<QWidget*>& targets);
    static void setNextKeyViewsAtWindow(QWidget* window);
    // The loop's next view of `view`; null when it is in no loop.
    static QWidget* nextKeyView(QWidget* view);
    static void setEnabledToAllSubViewsOfView(bool enabled, QWidget* view);

    // ---- Window placement --------------------------------------------------------------
    static constexpr unsigned kAlignCentre = 0xFF00;
    static constexpr unsigned kAlignLeft = 1, kAlignTop = 2, kAlignRight = 4, kAlignBottom = 8;

    // Frames here are in the platform's y-up screen coordinates (x, y = bottom left).
    struct PlacementInput {
        QRectF frame;          // the window's frame
        QRectF reference;      // the parent's frame, or the visible frame of the window's screen
        QRectF screen;         // the visible frame of the window's screen
        QSizeF minimumSize;    // the window's minimum size
        bool resizable = false;
        bool flippedContent = false;
        unsigned alignment = 0;
    };
    // The placement rule on plain rectangles.
    static QRectF placeWindowFrame(const PlacementInput& input);
    // Places a top-level widget against its parent window (or its screen's available area
    // when `parentWindow` is null) and keeps it on its screen.
    static void windowPositionAdjustment(QWidget* window, QWidget* parentWindow, unsigned alignment);
};
