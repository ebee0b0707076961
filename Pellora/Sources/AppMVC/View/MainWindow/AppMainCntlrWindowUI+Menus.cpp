// The application menu's About, Preferences and Help, and the plug-in rows of the output
// menus.
#include "AppMainCntlrWindowUI.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QUrl>

#include "AppMainCntlr.h"
#include "Foundation/Bundle.h"
#include "KD_Func.h"
#include "KdUI.h"
#include "PelSettingPopUps.h"
#include "PelUtilsMethod.h"

namespace {

// The output-function pop-ups keep their four built-in functions; plug-in rows follow them.
constexpr int kBuiltInFunctions = 4;

// Help pages ship in the bundle's resources as <book>/<anchor>.html (localized folders first).
bool openHelpPage(const QString& book, const QString& anchor)
{
    if (book.isEmpty())
        return false;
    const QString page = kd::Bundle::main().pathForResource(anchor, QStringLiteral("html"), book);
    if (page.isEmpty() || !QFileInfo(page).isFile())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

}  // namespace

void AppMainCntlrWindowUI::showPelPrefs()
{
    // A new job's name being typed is dropped: opening the preferences adds no job.
    endEditingShortLifeText(true);
    if (mPrefsRunner)
        mPrefsRunner();
}

bool AppMainCntlrWindowUI::showPelHelp()
{
    if (mCntlr)
        mCntlr->setIsAutoCloseApp(false);
    const QString book = PelUtilsMethod::objectFromInfoDict(QStringLiteral("CFBundleHelpBookName")).toString();
    const HelpOpener& open = mHelpOpener ? mHelpOpener : HelpOpener(openHelpPage);
    return open(book, QString::fromLatin1(kHelpAnchor));
}

void AppMainCntlrWindowUI::addPluginMenus()
{
    if (!mCntlr)
        return;
    auto* function = qobject_cast<QComboBox*>(itemWithTag(MainWindowTag::Function));
    auto* outputFunction = qobject_cast<QComboBox*>(itemWithTag(MainWindowTag::OutputFunction));
    auto* formats = dynamic_cast<PelFileFormatPopUp*>(itemWithTag(MainWindowTag::FileFormat));
    if (!function || !outputFunction || !formats)
        return;
    const QList<AppMainCntlr::PluginMenuEntry> entries = mCntlr->pluginMenuEntries();
    // Checked again (a plug-in added or removed): the rows start over from the built-in ones.
    for (QComboBox* popUp : {function, outputFunction}) {
        while (popUp->count() > kBuiltInFunctions)
            popUp->removeItem(popUp->count() - 1);
    }
    for (const QString& id : formats->menuIdentifiers()) {
        if (id != QLatin1String("FileFormatBaseMenuKey"))
            formats->removeMenuByPluginID(id);
    }
    const QImage generic = KdUI::prefsPluginIcon(true);
    for (const AppMainCntlr::PluginMenuEntry& entry : entries) {
        QImage image = entry.iconPath.isEmpty() ? generic : QImage(entry.iconPath);
        if (image.isNull())
            image = generic;
        const QIcon icon = image.isNull()
                               ? QIcon()
                               : QIcon(QPixmap::fromImage(image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        for (QComboBox* popUp : {function, outputFunction})
            KD_Func::addMenuItem(popUp, entry.title, entry.tag, icon, QVariant());
        formats->addOtherMenu(entry.formats, entry.pluginID);
    }
}
