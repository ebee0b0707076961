// PelFuncSettingMdl: the output settings of one job. The file settings exist once per
// output slot (save 0, mail 1, send to an application 2, plug-in 3; printing has none);
// the print, send-to-application and plug-in settings exist once.
//
// Per-slot operations take the slot last. Slot -1 (what fIndexByFType gives for print)
// reads the factory value of every field and makes every setter do nothing; any other slot
// outside 0 to 3 is treated the same way rather than reaching past the four slots.
//
// The model also builds a slot's rule-based file name (part name, date and time, running
// number, extension) and knows the default date order and OCR language of the user's
// language.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class PelFuncSettingMdl {
public:
    enum FunctionType : int32_t {
        FuncSave = 0, FuncMail = 1, FuncPrint = 2, FuncApplication = 3, FuncPlugin = 4
    };
    enum FileFormat : int32_t { FormatPDF = 0, FormatTIFF = 1, FormatJPEG = 2 };
    enum DateTimeType : int32_t {
        DateYMD = 0, DateMDY = 1, DateDMY = 2, DateLocalizedJapanese = 3
    };
    enum SaveType : int32_t { SavePictures = 0, SaveDocuments = 1, SaveDesktop = 2, SaveFolder = 3 };
    enum SendAppType : int32_t { SendEvernote = 0, SendChosenApp = 1, SendChooseApp = 2 };

    static constexpr int kMinPagesPerFile = 1;
    static constexpr int kMaxPagesPerFile = 9999;

    PelFuncSettingMdl();
    PelFuncSettingMdl(const PelFuncSettingMdl&) = delete;
    PelFuncSettingMdl& operator=(const PelFuncSettingMdl&) = delete;

    // Class operations.
    static int sFuncIndexSum() { return 4; }
    static int fIndexByFType(int functionType);
    static int defaultOCRLangType();
    static int defaultDateTimeType();
    // Copies one slot (and for slots 2 and 3 the fields that go with them) from src to dst;
    // nothing when either is missing.
    static void copydataByFIndex(const PelFuncSettingMdl* src, PelFuncSettingMdl* dst, int slot);

    // Per-slot setters.
    void setImgFileName(const std::optional<QString>& name, int slot);
    void setPartFileName(const std::optional<QString>& name, int slot);
    void setIsUseFNSetting(bool value, int slot);
    void setFreeFileName(const std::optional<QString>& name, int slot);
    void setIsAddDateTime(bool value, int slot);
    void setDateTimeType(int32_t value, int slot);
    void setIsAddNumber(bool value, int slot);
    void setDigitType(int32_t value, int slot);
    void setStartNum(int32_t value, int slot);
    void setFileFormatType(int32_t value, int slot);
    void setFF_MultiType_PDF(int32_t value, int slot);
    void setMultiPageNum_PDF(int32_t value, int slot);  // kept within 1 to 9999
    void setCompRate_PDF(int32_t value, int slot);
    void setFF_CompType(int32_t value, int slot);
    void setIsAddOCR(bool value, int slot);
    void setFF_OCRLangType(int32_t value, int slot);
    void setFF_MultiType_TIFF(int32_t value, int slot);
    void setMultiPageNum_TIFF(int32_t value, int slot);  // kept within 1 to 9999
    void setCompRate_JPEG(int32_t value, int slot);
    void setSaveType(int32_t value, int slot);
    void setFileSavePath(const std::optional<QString>& path, int slot);

    // Per-slot getters.
    QString partFileName(int slot) const;  // empty when none
    bool isUseFNSetting(int slot) const;
    bool isAddDateTime(int slot) const;
    int32_t dateTimeType(int slot) const;
    bool isAddNumber(int slot) const;
    int32_t digitType(int slot) const;
    int32_t startNum(int slot) const;
    int32_t fileFormatType(int slot) const;
    int32_t ff_MultiType_PDF(int slot) const;
    int32_t multiPageNum_PDF(int slot) const;
    int32_t compRate_PDF(int slot) const;
    int32_t ff_CompType(int slot) const;
    bool isAddOCR(int slot) const;
    int32_t ff_OCRLangType(int slot) const;
    int32_t ff_MultiType_TIFF(int slot) const;
    int32_t multiPageNum_TIFF(int slot) const;
    int32_t compRate_JPEG(int slot) const;
    int32_t saveType(int slot) const;
    // The slot's folder; none only when it was set to none.
    std::optional<QString> fileSavePath(int slot) const;

    QString realImgFileName(int slot) const;
    QString realFreeFileName(int slot) const;
    // The free name, with the format's extension when asked and the name is not empty;
    // none when the slot holds no free name (and the empty string for slot -1).
    std::optional<QString> freeFileName(int slot, bool isExt) const;
    // The rule-based name: trimmed part name, date and time (of `at`, else now), running
    // number, extension.
    QString imgFileName(int slot, bool isExt, const std::optional<QDateTime>& at = std::nullopt) const;

    // Fields held once.
    QString printerName() const;  // empty when none
    void setPrinterName(const std::optional<QString>& name) { mPrinterName = name; }
    const std::optional<QVariantMap>& printInfoDict() const { return mPrintInfoDict; }
    void setPrintInfoDict(const std::optional<QVariantMap>& dict) { mPrintInfoDict = dict; }
    int32_t printLayoutType() const { return mPrintLayoutType; }
    void setPrintLayoutType(int32_t value) { mPrintLayoutType = value; }
    int32_t sendAppType() const { return mSendAppType; }
    void setSendAppType(int32_t value) { mSendAppType = value; }
    const std::optional<QString>& applicationName() const { return mApplicationName; }
    void setApplicationName(const std::optional<QString>& name) { mApplicationName = name; }
    bool isLeaveFile() const { return mIsLeaveFile; }
    void setIsLeaveFile(bool value) { mIsLeaveFile = value; }

    std::unique_ptr<PelFuncSettingMdl> copy() const;
    // Resets what the given function does not use (print: every slot).
    void clearExceptTargetFunc(int functionType);

    QVariantMap funcMdlToDict() const;
    // A new model overlaid with the fitting entries of the dictionary. A blank job keeps
    // the current language's date order and OCR language and the default printer.
    static std::unique_ptr<PelFuncSettingMdl> initWithFuncMdlDict(const QVariantMap* dict,
                                                                 bool isBlankJob);
    static std::unique_ptr<PelFuncSettingMdl> initWithFuncMdlDict(const QVariantMap& dict,
                                                                 bool isBlankJob)
    {
        return initWithFuncMdlDict(&dict, isBlankJob);
    }

    // The extension of a file format: ".pdf", ".tiff", or ".jpg" for any other value.
    static QString extensionForFormat(int32_t format);

private:
    struct Slot {
        std::optional<QString> imgFileName;
        std::optional<QString> partFileName;
        bool isUseFNSetting = true;
        std::optional<QString> freeFileName;
        bool isAddDateTime = true;
        int32_t dateTimeType = 1;
        bool isAddNumber = false;
        int32_t digitType = 2;
        int32_t startNum = 1;
        int32_t fileFormatType = FormatPDF;
        int32_t ff_MultiType_PDF = 0;
        int32_t multiPageNum_PDF = 1;
        int32_t compRate_PDF = 3;
        int32_t ff_CompType = 0;
        bool isAddOCR = true;
        int32_t ff_OCRLangType = 2;
        int32_t ff_MultiType_TIFF = 0;
        int32_t multiPageNum_TIFF = 1;
        int32_t compRate_JPEG = 3;
        int32_t saveType = SavePictures;
        std::optional<QString> fileSavePath;
    };

    static Slot defaultSlot();
    // The slot for valid indexes, null for -1 and anything outside 0 to 3.
    Slot* slotAt(int slot);
    const Slot* slotAt(int slot) const;
    void resetPrintSettings();
    void resetPdfOptions(Slot& s);

    std::array<Slot, 4> mSlots;
    std::optional<QString> mPrinterName;
    std::optional<QVariantMap> mPrintInfoDict;
    int32_t mPrintLayoutType = 1;
    int32_t mSendAppType = SendChosenApp;
    std::optional<QString> mApplicationName;
    bool mIsLeaveFile = false;
};
