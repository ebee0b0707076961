/*
 * Turns constant row tables into combo-box items that are identified by tag: the row number sits
 * in the low byte and, for some pop-ups, an icon index in the high byte. Most pop-ups go through
 * the shared fill(); the paper-size one builds its own tags. awakeFromNib() clears the box first,
 * so a selection has to be made after it. The format pop-up also keeps its filled rows as a base
 * menu, from which plug-in menus are copied, cut down and later swapped in with the selected
 * format carried over.
 */
#include "PelSettingPopUps.h"

#include <QPixmap>

#include "Foundation/Bundle.h"
#include "KD_Func.h"
#include "KdUI.h"
#include "PelUtilsMethod.h"

namespace PelPopUpTables {

// Row order in these tables fixes the tags, so inserting or moving a row changes the meaning of
// codes already stored. The row counts are repeated as literals in the awakeFromNib() calls below;
// a longer table needs its call changed too.
const PelPopUpRow sFuncType[4] = {{"JobList_OutPut_File", "16pix_save_as_file"},
                                  {"JobList_OutPut_Mail", "16pix_attach_to_email"},
                                  {"JobList_OutPut_Print", "16pix_print"},
                                  {"JobList_OutPut_App", "16pix_open_by_app"}};
const PelPopUpRow sCompress[2] = {{"Compress_Non", nullptr}, {"Compress_High", nullptr}};
const PelPopUpRow sFileFormat[3] = {
    {"FileFormat_PDF", "16pix_pdf"}, {"FileFormat_TIFF", "16pix_tif"}, {"FileFormat_JPEG", "16pix_jpg"}};
const PelPopUpRow sOCRLang[12] = {{"OCRLang_JE", nullptr},   {"OCRLang_Jap", nullptr},  {"OCRLang_Eng", nullptr},
                                  {"OCRLang_Spa", nullptr},  {"OCRLang_Fre", nullptr},  {"OCRLang_Deu", nullptr},
                                  {"OCRLang_Ity", nullptr},  {"OCRLang_Ned", nullptr},  {"OCRLang_zhCn", nullptr},
                                  {"OCRLang_zhTW", nullptr}, {"OCRLang_Pt", nullptr},   {"OCRLang_Tr", nullptr}};
const PelPopUpRow sDateTime[4] = {{"DateTime_YYYYMMDD", nullptr},
                                  {"DateTime_MMDDYYYY", nullptr},
                                  {"DateTime_DDMMYYYY", nullptr},
                                  {"DateTime_Jap_YYYYMMDD", nullptr}};
const PelPopUpRow sNumberAdd[6] = {{"NumberAdd_1digit", nullptr}, {"NumberAdd_2digit", nullptr},
                                   {"NumberAdd_3digit", nullptr}, {"NumberAdd_4digit", nullptr},
                                   {"NumberAdd_5digit", nullptr}, {"NumberAdd_6digit", nullptr}};
const PelPopUpRow sFileSave[5] = {{"FileSave_Picture", nullptr},
                                  {"FileSave_Document", nullptr},
                                  {"FileSave_Desktop", nullptr},
                                  {"FileSave_UsrSelect", nullptr},
                                  {"FileSave_Action", nullptr}};
const PelPopUpRow sPageLayout[2] = {{"PageLayout_Normal", nullptr}, {"PageLayout_PapSize", nullptr}};
const PelPopUpRow sSendApp[3] = {
    {"SendApp_Evernote", nullptr}, {"SendApp_UsrSelect", nullptr}, {"SendApp_Action", nullptr}};
const PelPopUpRow sColorName[4] = {{"Color_ColBWDetector", "ZQV_Mode_A_E"},
                                   {"Color_Color", "ZQV_Mode_C_E"},
                                   {"Color_Gray", "ZQV_Mode_G_E"},
                                   {"Color_BW", "ZQV_Mode_B_E"}};
// The picture of A5, A6 and B6 is not given to the items: the rows show no icon.
const PelPopUpRow sPaperSize[8] = {{"PaperSize_Auto", nullptr},  {"PaperSize_A4", nullptr},
                                   {"PaperSize_A5", nullptr},    {"PaperSize_A6", nullptr},
                                   {"PaperSize_B5", nullptr},    {"PaperSize_B6", nullptr},
                                   {"PaperSize_Legal", nullptr}, {"PaperSize_Letter", nullptr}};
const PelPopUpRow sReadPage[3] = {{"ReadPage_Skip", "RDV_READ_Skip_E"},
                                  {"ReadPage_One", "RDV_READ_Simplex_E"},
                                  {"ReadPage_Both", "RDV_READ_Duplex_E"}};
const PelPopUpRow sResolution[6] = {{"Resolution_Auto", nullptr}, {"Resolution_150", nullptr},
                                    {"Resolution_200", nullptr},  {"Resolution_300", nullptr},
                                    {"Resolution_400", nullptr},  {"Resolution_600", nullptr}};
const PelPopUpRow sThemes[4] = {{"Theme_Red_Dark", nullptr},
                                {"Theme_Blue_Dark", nullptr},
                                {"Theme_Red_Light", nullptr},
                                {"Theme_Blue_Light", nullptr}};

}  // namespace PelPopUpTables

using namespace PelPopUpTables;

QString PelPopUpTitle(const char* key) {
    // A value no strings table holds marks a missing key.
    static const QString kMissing = QStringLiteral("\x01missing");
    const QString text = kd::Bundle::main().localizedString(QString::fromLatin1(key), kMissing);
    return text == kMissing ? QString(QLatin1String("")) : text;
}

namespace {

// A row without an image name and an image that cannot be loaded both give a null icon; the row is
// still added with its title.
QIcon rowImage(const PelPopUpRow& row) {
    if (!row.image) return {};
    // Drawn for the menu's background, as the pop-up's own icons are.
    const QImage image = KdUI::imageNamed(QString::fromLatin1(row.image), true);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// Fills rows [first, end) of `table`; `iconBase` > 0 puts icon (row + iconBase) in the high
// byte; `withImage` gives the items the rows' images.
void fill(QComboBox* popUp, const PelPopUpRow* table, int first, int end, int iconBase, bool withImage,
          bool skipEmptyTitles = false) {
    popUp->clear();
    for (int i = first; i < end; ++i) {
        const QString title = PelPopUpTitle(table[i].key);
        // Skipping a row does not renumber the later ones: the tag comes from the table index i,
        // so position and tag can differ.
        if (skipEmptyTitles && title.isEmpty()) continue;
        // With iconBase 11, row 2 gets 2 | (13 << 24) = 0x0D000002; with iconBase 0 the tag is
        // just 2.
        const int tag = iconBase > 0 ? (i | ((i + iconBase) << 24)) : i;
        KD_Func::addMenuItem(popUp, title, tag, withImage ? rowImage(table[i]) : QIcon(), QVariant());
    }
}

}  // namespace

// Icon bases are spaced so that the high bytes do not overlap: 5 to 8 here, 11 to 13 for file
// formats, 14 to 17 for colours, 18 for paper sizes and 19 to 21 for read pages.
void PelFuncPopUp::awakeFromNib() { fill(this, sFuncType, 0, 4, 5, true); }
void PelCompressPopUp::awakeFromNib() { fill(this, sCompress, 0, 2, 0, false); }
void PelOCRLangPopUp::awakeFromNib() { fill(this, sOCRLang, 0, 12, 0, false); }
void PelNumberAddPopUp::awakeFromNib() { fill(this, sNumberAdd, 0, 6, 0, false); }
void PelFileSavePopUp::awakeFromNib() { fill(this, sFileSave, 0, 5, 0, false); }
void PelPageLayoutPopUp::awakeFromNib() { fill(this, sPageLayout, 0, 2, 0, false); }
void PelColorPopUp::awakeFromNib() { fill(this, sColorName, 0, 4, 14, true); }
void PelReadPagePopUp::awakeFromNib() { fill(this, sReadPage, 0, 3, 19, true); }
void PelResolutionPopUp::awakeFromNib() { fill(this, sResolution, 0, 6, 0, false); }

void PelDateTimeAddPopUp::awakeFromNib() {
    const int rows = PelUtilsMethod::isEqualToLocaleStr(QStringLiteral("Japanese")) ? 4 : 3;
    fill(this, sDateTime, 0, rows, 0, false, true);
}

void PelSendAppPopUp::awakeFromNib() {
    // Without an Evernote path row 0 is left out, and the other two rows sit at positions 0 and 1
    // with tags 1 and 2.
    const int first = KD_Func::defaultEvernotePath().isEmpty() ? 1 : 0;
    fill(this, sSendApp, first, 3, 0, false);
}

void PelPaperSizePopUp::awakeFromNib() {
    clear();
    // fill() would count the high byte up with the row; here all eight rows share 18, so row 2
    // gets 0x12000002.
    for (int i = 0; i < 8; ++i) KD_Func::addMenuItem(this, PelPopUpTitle(sPaperSize[i].key), i | (18 << 24), QIcon(), {});
    cell().setImageOnRight(true);
}

void PelPrefsThemePopup::awakeFromNib() {
    fill(this, sThemes, 0, 4, 0, false);
    // The separator takes a position of its own: the rows tagged 2 and 3 move to positions 3 and
    // 4.
    insertSeparator(2);
}

// The whole tag is compared, high byte included. Colour row 1 is found by 1 | (15 << 24), not by
// 1, which would select position 0 and return false. An empty pop-up ends with no selection.
bool PelSelectItemWithTagOrFirst(QComboBox* popUp, int tag) {
    if (!popUp) return false;
    const int index = popUp->findData(tag, KD_Func::kTagRole);
    popUp->setCurrentIndex(index >= 0 ? index : (popUp->count() > 0 ? 0 : -1));
    return index >= 0;
}

// ---- PelFileFormatPopUp -------------------------------------------------------------------

namespace {
// Has to give the same tags as fill() with icon base 11, since menu items are looked up by the
// full value: format 1 becomes 0x0C000001.
constexpr int formatTag(int format) { return format | ((format + 11) << 24); }
}  // namespace

void PelFileFormatPopUp::awakeFromNib() {
    fill(this, sFileFormat, 0, 3, 11, true);
    Menu base;
    base.identifier = QString::fromLatin1(kBaseMenuKey);
    for (int i = 0; i < count(); ++i)
        base.items.append({itemText(i), itemIcon(i), itemData(i, KD_Func::kTagRole).toInt()});
    // Running this again also drops the plug-in menus, which then have to be added anew.
    mMenuArray.clear();
    mMenuArray.append(base);
    mShown = base.identifier;
}

// Works by subtraction from a copy of the base menu, so titles, icons and order stay those of the
// base. For formats {0, 2} only the tag of format 1 is left in the unsupported list, and that item
// is removed. Unknown codes match nothing, and an empty format list gives a menu without items.
void PelFileFormatPopUp::addOtherMenu(const QList<int>& formats, const QString& pluginID) {
    if (pluginID.isEmpty() || mMenuArray.isEmpty() || mMenuArray.first().identifier != QLatin1String(kBaseMenuKey))
        return;
    Menu copy = mMenuArray.first();
    copy.identifier = pluginID;
    QList<int> unsupported{formatTag(0), formatTag(1), formatTag(2)};
    for (int format : formats) {
        for (int i = 0; i < unsupported.size(); ++i) {
            if ((unsupported[i] & 0xFF) == format) {
                unsupported.removeAt(i);
                break;
            }
        }
    }
    for (int tag : unsupported) {
        for (int i = 0; i < copy.items.size(); ++i) {
            if (copy.items[i].tag == tag) {
                copy.items.removeAt(i);
                break;
            }
        }
    }
    mMenuArray.append(copy);
}

void PelFileFormatPopUp::install(const Menu& menu) {
    // Read before clear(), which discards the selection. If JPEG (2) was selected and the new menu
    // has only PDF, the lookup below fails and position 0 is selected; an empty menu ends at -1.
    const int selected = selectedFormatTypeTag();
    clear();
    for (const Item& item : menu.items) KD_Func::addMenuItem(this, item.title, item.tag, item.icon, QVariant());
    mShown = menu.identifier;
    if (selected < 0 || !selectItemWithFormatTypeTag(selected)) setCurrentIndex(count() > 0 ? 0 : -1);
}

void PelFileFormatPopUp::changeMenuByPluginID(const QString& pluginID) {
    // The first entry with the identifier wins; addOtherMenu() does not check for duplicates.
    for (const Menu& menu : mMenuArray) {
        if (menu.identifier == pluginID) {
            install(menu);
            return;
        }
    }
}

void PelFileFormatPopUp::removeMenuByPluginID(const QString& pluginID) {
    for (int i = 0; i < mMenuArray.size(); ++i) {
        if (mMenuArray[i].identifier != pluginID) continue;
        // Switching happens before the entry is removed, so the pop-up does not go on showing a
        // menu that is no longer registered.
        if (mShown == pluginID) changeMenuByPluginID(QString::fromLatin1(kBaseMenuKey));
        mMenuArray.removeAt(i);
        return;
    }
}

int PelFileFormatPopUp::selectedFormatTypeTag() const {
    if (currentIndex() < 0) return -1;
    return itemData(currentIndex(), KD_Func::kTagRole).toInt() & 0xFF;
}

// Takes the bare format code and rebuilds the full tag for the search. When the shown menu lacks
// the format the selection stays untouched, and install() uses the false result to fall back to
// the first item.
bool PelFileFormatPopUp::selectItemWithFormatTypeTag(int format) {
    const int index = findData(formatTag(format), KD_Func::kTagRole);
    if (index < 0) return false;
    setCurrentIndex(index);
    return true;
}

QStringList PelFileFormatPopUp::menuIdentifiers() const {
    QStringList ids;
    for (const Menu& menu : mMenuArray) ids.append(menu.identifier);
    return ids;
}
