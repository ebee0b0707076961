// The setting pop-ups: each offers the fixed choices of one setting. awakeFromNib() removes
// whatever items the layout gave the pop-up and adds the rows of its constant table in
// order, so rows, order and tags never depend on the layout. A row's position and the low
// byte of its tag are the code the owning model stores; the high byte names the theme icon
// (KdUI::iconImageAtIndex) the pop-up draws for rows that carry an image. Titles are the
// localized texts of the row keys ("" when a key is missing). Tags are read through
// KD_Func::kTagRole (KD_Func.h).
#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include "KdMenuView.h"

// One row of a pop-up table: localisation key and image name (null: none).
struct PelPopUpRow {
    const char* key;
    const char* image;
};

// The rows every pop-up offers (exposed for tests and owners).
namespace PelPopUpTables {
extern const PelPopUpRow sFuncType[4];
extern const PelPopUpRow sCompress[2];
extern const PelPopUpRow sFileFormat[3];
extern const PelPopUpRow sOCRLang[12];
extern const PelPopUpRow sDateTime[4];
extern const PelPopUpRow sNumberAdd[6];
extern const PelPopUpRow sFileSave[5];
extern const PelPopUpRow sPageLayout[2];
extern const PelPopUpRow sSendApp[3];
extern const PelPopUpRow sColorName[4];
extern const PelPopUpRow sPaperSize[8];
extern const PelPopUpRow sReadPage[3];
extern const PelPopUpRow sResolution[6];
extern const PelPopUpRow sThemes[4];
}  // namespace PelPopUpTables

// The localized title of a key, "" when no strings table has it.
QString PelPopUpTitle(const char* key);

#define PEL_SETTING_POPUP(Name)                                                   \
    class Name : public KdPopUpButton {                                           \
    public:                                                                       \
        explicit Name(QWidget* parent = nullptr) : KdPopUpButton(parent) {}       \
        void awakeFromNib() override;                                             \
    };

PEL_SETTING_POPUP(PelFuncPopUp)         // job function; plug-in rows follow with tags 4, 5, ...
PEL_SETTING_POPUP(PelCompressPopUp)     // PDF compression
PEL_SETTING_POPUP(PelOCRLangPopUp)      // OCR language of the text layer
PEL_SETTING_POPUP(PelDateTimeAddPopUp)  // date order; the fourth row only for Japanese
PEL_SETTING_POPUP(PelNumberAddPopUp)    // sequence-number digits
PEL_SETTING_POPUP(PelFileSavePopUp)     // save folder
PEL_SETTING_POPUP(PelPageLayoutPopUp)   // print page layout
PEL_SETTING_POPUP(PelSendAppPopUp)      // send-to-application target; select by tag
PEL_SETTING_POPUP(PelColorPopUp)        // colour mode
PEL_SETTING_POPUP(PelPaperSizePopUp)    // paper size; image at the right
PEL_SETTING_POPUP(PelReadPagePopUp)     // scan sides
PEL_SETTING_POPUP(PelResolutionPopUp)   // resolution
PEL_SETTING_POPUP(PelPrefsThemePopup)   // colour theme; separator at position 2

#undef PEL_SETTING_POPUP

// The output-format pop-up: besides its own rows it keeps one menu per output plug-in,
// offering only the formats the plug-in supports.
class PelFileFormatPopUp : public KdPopUpButton {
public:
    static constexpr const char* kBaseMenuKey = "FileFormatBaseMenuKey";

    explicit PelFileFormatPopUp(QWidget* parent = nullptr) : KdPopUpButton(parent) {}
    void awakeFromNib() override;

    // Registers the menu of a plug-in with its supported format codes (0 PDF, 1 TIFF,
    // 2 JPEG). Nothing for an empty identifier or before awakeFromNib.
    void addOtherMenu(const QList<int>& formats, const QString& pluginID);
    // Shows the menu registered under the identifier (the base menu: kBaseMenuKey); an
    // unknown identifier leaves the menu as it is.
    void changeMenuByPluginID(const QString& pluginID);
    // Unregisters a plug-in's menu; when it is shown the base menu is shown first.
    void removeMenuByPluginID(const QString& pluginID);
    // The selected item's format code (tag AND 0xFF); -1 when nothing is selected.
    int selectedFormatTypeTag() const;
    bool selectItemWithFormatTypeTag(int format);

    // The identifiers registered, in order (the base menu first), and the one shown.
    QStringList menuIdentifiers() const;
    QString shownMenuIdentifier() const { return mShown; }

private:
    struct Item {
        QString title;
        QIcon icon;
        int tag = 0;
    };
    struct Menu {
        QString identifier;
        QList<Item> items;
    };
    void install(const Menu& menu);
    QList<Menu> mMenuArray;
    QString mShown;
};

// Selects the item with `tag`; falls back to position 0 when none has it. Answers whether
// the tag was found.
bool PelSelectItemWithTagOrFirst(QComboBox* popUp, int tag);
