// PelPrefsSettingMdl: the application-wide preferences kept in the user defaults: whether
// the menu-bar agent stays resident, whether plug-in scanning is offered, the mail
// attachment limit and its message, and the colour theme.
//
// Creating a model reads the user defaults; a stored value of the wrong type or outside
// its range keeps the default, except the mail limit, which goes through its setter and is
// brought into 1 to 99.
#pragma once

#include <QVariantMap>

#include <cstdint>
#include <memory>

class PelPrefsSettingMdl {
public:
    static constexpr int32_t kMinMailAttachLimit = 1;
    static constexpr int32_t kMaxMailAttachLimit = 99;
    // Theme bits read by the theme engine.
    enum ThemeBits : uint32_t { ThemeRed = 1, ThemeBlue = 2, ThemeDark = 4, ThemeLight = 8 };
    enum ThemeType : uint32_t {
        ThemeRedDark = ThemeRed | ThemeDark,
        ThemeBlueDark = ThemeBlue | ThemeDark,
        ThemeRedLight = ThemeRed | ThemeLight,
        ThemeBlueLight = ThemeBlue | ThemeLight,
    };

    // Reads the user defaults.
    PelPrefsSettingMdl();
    PelPrefsSettingMdl(const PelPrefsSettingMdl&) = delete;
    PelPrefsSettingMdl& operator=(const PelPrefsSettingMdl&) = delete;

    // The user defaults overlaid with the fitting entries of the dictionary.
    static std::unique_ptr<PelPrefsSettingMdl> initWithPrefsSttingDict(const QVariantMap* dict);

    bool isPELResiding() const { return mIsPELResiding; }
    void setIsPELResiding(bool value) { mIsPELResiding = value; }
    bool isShowPlugInScan() const { return mIsShowPlugInScan; }
    void setIsShowPlugInScan(bool value) { mIsShowPlugInScan = value; }
    int32_t mailAttachLimit() const { return mMailAttachLimit; }
    void setMailAttachLimit(int32_t limit);  // kept within 1 to 99
    bool isShowMsgLimitOver() const { return mIsShowMsgLimitOver; }
    void setIsShowMsgLimitOver(bool value) { mIsShowMsgLimitOver = value; }
    uint32_t themeType() const { return mThemeType; }
    void setThemeType(uint32_t type) { mThemeType = type; }

    // Writes the five values to the user defaults (without flushing them).
    void savePrefsSttingToFile() const;
    QVariantMap prefsSttingToDict() const;

    // Between the theme pop-up's rows (2 is a separator) and theme types.
    static int themeIndexFromType(int type);
    static int themeTypeFromIndex(int index);

private:
    void overlay(const QVariantMap& values);

    bool mIsPELResiding = true;
    bool mIsShowPlugInScan = false;
    int32_t mMailAttachLimit = 5;
    bool mIsShowMsgLimitOver = true;
    uint32_t mThemeType = ThemeBlueDark;
};
