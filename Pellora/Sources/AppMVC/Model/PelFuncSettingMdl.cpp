/*
 * Holds the output settings of a job in four slots plus a few fields kept once, builds file names
 * from them and converts them to and from a flat dictionary. The constructor fills a model with
 * defaults from pelModelEnv(), so the current language, printer and picture folder shape it.
 * Per-slot setters and getters go through slotAt, which turns a bad index into null.
 * initWithFuncMdlDict overlays stored entries on such a fresh model, and funcMdlToDict writes the
 * same keys, so the two must change together. copy and clearExceptTargetFunc rely on the same
 * defaults.
 */
#include "PelFuncSettingMdl.h"

#include "PelModelEnv.h"
#include "PelStoredValue.h"
#include "PelUtilsMethod.h"

#include "Foundation/Format.h"

#include <algorithm>

namespace {

// Pairs a localization name with the language number stored in ff_OCRLangType. Two rows, Korean
// and ru, carry 2, the same number as English.
struct OCRParam {
    const char* locale;
    int32_t ocrLangType;
};

// The default OCR language of a user language, searched from the top.
constexpr OCRParam sOCRParam[] = {
    {"Japanese", 0}, {"English", 2}, {"Spanish", 3}, {"French", 4}, {"German", 5},
    {"Italian", 6},  {"Dutch", 7},   {"Korean", 2},  {"zh_CN", 8},  {"zh_TW", 9},
    {"pt", 10},      {"ru", 2},      {"tr", 11},
};
constexpr int sOCRParamCount = static_cast<int>(sizeof(sOCRParam) / sizeof(sOCRParam[0]));
constexpr int32_t kOCRLangEnglish = 2;
// Upper limit for a stored language number, equal to the highest one in the table above. A new row
// with a larger number needs this raised too, or initWithFuncMdlDict would refuse the stored
// value.
constexpr int32_t kMaxOCRLangType = 11;

struct DateOrderParam {
    const char* locale;
    int32_t dateTimeType;
};

// The default date order of a user language, searched from the top; any other language
// gets day, month, year.
constexpr DateOrderParam sDateOrderParam[] = {
    {"Japanese", PelFuncSettingMdl::DateLocalizedJapanese},
    {"English", PelFuncSettingMdl::DateMDY},
    {"zh_CN", PelFuncSettingMdl::DateYMD},
    {"zh_TW", PelFuncSettingMdl::DateYMD},
    {"Korean", PelFuncSettingMdl::DateYMD},
};

// Ranges a stored value must lie in; the panels offer nothing outside them.
constexpr int32_t kMaxDigitType = 5;        // 1 to 6 digits
// The largest six-digit number, matching the widest padding that kMaxDigitType allows (5 + 1
// digits).
constexpr int32_t kMaxStartNum = 999999;
constexpr int32_t kMaxCompRate = 4;

// Equality with the current localization; an empty localization equals nothing.
bool isEqualToLocaleStr(const char* locale)
{
    // The emptiness test comes first so that an unknown localization matches no table row and the
    // callers reach their fallback.
    const QString current = pelModelEnv().currentLocaleStr();
    return !current.isEmpty() && current == QLatin1String(locale);
}

// Fills a format with integers; nothing when the format does not fit them (a damaged
// translation).
std::optional<QString> formatInts(const QString& fmt, std::initializer_list<int> values)
{
    // The integers are boxed as variants because the checked formatter takes a variant list; its
    // ok flag decides between the text and nothing, so callers can choose a fallback.
    QVariantList args;
    for (int v : values)
        args << v;
    const kd::FormatResult result = kd::formatChecked(fmt, args);
    if (!result.ok)
        return std::nullopt;
    return result.text;
}

// Appends the slot number directly to the prefix: "FncMdlDigitTypeKey" with slot 2 gives
// "FncMdlDigitTypeKey2". These strings are the stored format, so changing a prefix or the slot
// order makes existing settings unreadable.
QString slotKey(const char* prefix, int slot)
{
    return QLatin1String(prefix) + QString::number(slot);
}

}  // namespace

// Function types and slots are numbered differently, because printing takes type 2 but has no
// slot. FuncApplication (3) therefore maps to slot 2 and FuncPlugin (4) to slot 3, and a type must
// not be used directly as a slot index. Printing and unknown values give -1, which slotAt rejects.
int PelFuncSettingMdl::fIndexByFType(int functionType)
{
    switch (functionType) {
    case FuncSave: return 0;
    case FuncMail: return 1;
    case FuncApplication: return 2;
    case FuncPlugin: return 3;
    default: return -1;
    }
}

// Takes the first row whose name equals the current localization, and English when none does. The
// environment is asked again on each call, so the result follows a language change, but values
// already stored in a slot do not.
int PelFuncSettingMdl::defaultOCRLangType()
{
    for (int i = 0; i < sOCRParamCount; ++i) {
        if (isEqualToLocaleStr(sOCRParam[i].locale))
            return sOCRParam[i].ocrLangType;
    }
    return kOCRLangEnglish;
}

int PelFuncSettingMdl::defaultDateTimeType()
{
    // For example, an English localization gives DateMDY, while German has no row and falls
    // through to DateDMY.
    for (const auto& row : sDateOrderParam) {
        if (isEqualToLocaleStr(row.locale))
            return row.dateTimeType;
    }
    return DateDMY;
}

QString PelFuncSettingMdl::extensionForFormat(int32_t format)
{
    switch (format) {
    case FormatPDF: return QStringLiteral(".pdf");
    case FormatTIFF: return QStringLiteral(".tiff");
    default: return QStringLiteral(".jpg");
    }
}

// Builds the starting content of a slot, used by the constructor for the whole array and by
// clearExceptTargetFunc for slots being reset. It depends on the environment, so two calls can
// differ if the language or picture folder changed in between.
PelFuncSettingMdl::Slot PelFuncSettingMdl::defaultSlot()
{
    Slot s;
    // The names are set to empty strings rather than left without a value. That difference matters
    // later: freeFileName returns an empty string for a fresh slot instead of nothing, and
    // funcMdlToDict writes its key.
    s.imgFileName = QString();
    s.partFileName = QString();
    s.freeFileName = QString();
    // Both replace the fixed initial values in the struct (1 and 2) with those of the current
    // language.
    s.dateTimeType = defaultDateTimeType();
    s.ff_OCRLangType = defaultOCRLangType();
    s.fileSavePath = pelModelEnv().defaultPictureFolder();
    return s;
}

PelFuncSettingMdl::PelFuncSettingMdl()
{
    // Computed once and copied into the four slots, so they start out identical.
    const Slot initial = defaultSlot();
    mSlots.fill(initial);
    resetPrintSettings();
    mSendAppType = SendChosenApp;
    mApplicationName = QString();
    mIsLeaveFile = false;
}

// Used by the constructor and again by clearExceptTargetFunc. When the environment offers no
// default printer or no print dictionary, the member keeps what it held: nothing in a new model,
// the earlier value in one being cleared. The layout type is reset regardless.
void PelFuncSettingMdl::resetPrintSettings()
{
    const QString printer = pelModelEnv().defaultPrinterName();
    if (!printer.isEmpty())
        mPrinterName = printer;
    if (auto dict = pelModelEnv().sharedPrintInfoDict())
        mPrintInfoDict = *dict;
    mPrintLayoutType = 1;
}

// The single bounds check behind the per-slot setters and getters. The test against 0 comes before
// the cast to size_t, which would otherwise turn -1 into a huge index.
PelFuncSettingMdl::Slot* PelFuncSettingMdl::slotAt(int slot)
{
    return slot >= 0 && slot < sFuncIndexSum() ? &mSlots[static_cast<size_t>(slot)] : nullptr;
}

const PelFuncSettingMdl::Slot* PelFuncSettingMdl::slotAt(int slot) const
{
    return slot >= 0 && slot < sFuncIndexSum() ? &mSlots[static_cast<size_t>(slot)] : nullptr;
}

// --- per-slot setters -------------------------------------------------------------------

#define PEL_SLOT_SETTER(Name, member, type)                                                    \
    void PelFuncSettingMdl::set##Name(type value, int slot)                                    \
    {                                                                                          \
        if (Slot* s = slotAt(slot))                                                            \
            s->member = value;                                                                 \
    }

// These setters store the value as given, without a range check; initWithFuncMdlDict checks ranges
// before calling them. An optional string may be passed as nothing, which is stored as nothing and
// not as an empty string.
PEL_SLOT_SETTER(ImgFileName, imgFileName, const std::optional<QString>&)
PEL_SLOT_SETTER(PartFileName, partFileName, const std::optional<QString>&)
PEL_SLOT_SETTER(IsUseFNSetting, isUseFNSetting, bool)
PEL_SLOT_SETTER(FreeFileName, freeFileName, const std::optional<QString>&)
PEL_SLOT_SETTER(IsAddDateTime, isAddDateTime, bool)
PEL_SLOT_SETTER(DateTimeType, dateTimeType, int32_t)
PEL_SLOT_SETTER(IsAddNumber, isAddNumber, bool)
PEL_SLOT_SETTER(DigitType, digitType, int32_t)
PEL_SLOT_SETTER(StartNum, startNum, int32_t)
PEL_SLOT_SETTER(FileFormatType, fileFormatType, int32_t)
PEL_SLOT_SETTER(FF_MultiType_PDF, ff_MultiType_PDF, int32_t)
PEL_SLOT_SETTER(CompRate_PDF, compRate_PDF, int32_t)
PEL_SLOT_SETTER(FF_CompType, ff_CompType, int32_t)
PEL_SLOT_SETTER(IsAddOCR, isAddOCR, bool)
PEL_SLOT_SETTER(FF_OCRLangType, ff_OCRLangType, int32_t)
PEL_SLOT_SETTER(FF_MultiType_TIFF, ff_MultiType_TIFF, int32_t)
PEL_SLOT_SETTER(CompRate_JPEG, compRate_JPEG, int32_t)
PEL_SLOT_SETTER(SaveType, saveType, int32_t)
PEL_SLOT_SETTER(FileSavePath, fileSavePath, const std::optional<QString>&)
#undef PEL_SLOT_SETTER

void PelFuncSettingMdl::setMultiPageNum_PDF(int32_t value, int slot)
{
    // Out-of-range page counts are pulled to the nearest limit and not refused: 0 becomes 1 and
    // 12000 becomes 9999.
    if (Slot* s = slotAt(slot))
        s->multiPageNum_PDF = std::clamp(value, kMinPagesPerFile, kMaxPagesPerFile);
}

void PelFuncSettingMdl::setMultiPageNum_TIFF(int32_t value, int slot)
{
    if (Slot* s = slotAt(slot))
        s->multiPageNum_TIFF = std::clamp(value, kMinPagesPerFile, kMaxPagesPerFile);
}

// --- per-slot getters -------------------------------------------------------------------

#define PEL_SLOT_GETTER(type, getter, member, factory)                                         \
    type PelFuncSettingMdl::getter(int slot) const                                             \
    {                                                                                          \
        if (const Slot* s = slotAt(slot))                                                      \
            return s->member;                                                                  \
        return factory;                                                                        \
    }

// The last argument is what a caller gets for an index without a slot, such as -1 for printing. It
// is evaluated only in that case, so the language and folder lookups cost nothing for a valid
// slot. The date order falls back to the fixed DateMDY, not to the order of the current language.
// The other constants repeat the initial values in Slot and should be kept equal to them.
PEL_SLOT_GETTER(bool, isUseFNSetting, isUseFNSetting, true)
PEL_SLOT_GETTER(bool, isAddDateTime, isAddDateTime, true)
PEL_SLOT_GETTER(int32_t, dateTimeType, dateTimeType, DateMDY)
PEL_SLOT_GETTER(bool, isAddNumber, isAddNumber, false)
PEL_SLOT_GETTER(int32_t, digitType, digitType, 2)
PEL_SLOT_GETTER(int32_t, startNum, startNum, 1)
PEL_SLOT_GETTER(int32_t, fileFormatType, fileFormatType, FormatPDF)
PEL_SLOT_GETTER(int32_t, ff_MultiType_PDF, ff_MultiType_PDF, 0)
PEL_SLOT_GETTER(int32_t, multiPageNum_PDF, multiPageNum_PDF, 1)
PEL_SLOT_GETTER(int32_t, compRate_PDF, compRate_PDF, 3)
PEL_SLOT_GETTER(int32_t, ff_CompType, ff_CompType, 0)
PEL_SLOT_GETTER(bool, isAddOCR, isAddOCR, true)
PEL_SLOT_GETTER(int32_t, ff_OCRLangType, ff_OCRLangType, defaultOCRLangType())
PEL_SLOT_GETTER(int32_t, ff_MultiType_TIFF, ff_MultiType_TIFF, 0)
PEL_SLOT_GETTER(int32_t, multiPageNum_TIFF, multiPageNum_TIFF, 1)
PEL_SLOT_GETTER(int32_t, compRate_JPEG, compRate_JPEG, 3)
PEL_SLOT_GETTER(int32_t, saveType, saveType, SavePictures)
PEL_SLOT_GETTER(std::optional<QString>, fileSavePath, fileSavePath,
                pelModelEnv().defaultPictureFolder())
#undef PEL_SLOT_GETTER

QString PelFuncSettingMdl::partFileName(int slot) const
{
    // A bad slot and a missing name both read as an empty string here; code that must tell them
    // apart, like copydataByFIndex, looks at the slot itself.
    const Slot* s = slotAt(slot);
    return s && s->partFileName ? *s->partFileName : QString();
}

QString PelFuncSettingMdl::realImgFileName(int slot) const
{
    const Slot* s = slotAt(slot);
    return s && s->imgFileName ? *s->imgFileName : QString();
}

QString PelFuncSettingMdl::realFreeFileName(int slot) const
{
    const Slot* s = slotAt(slot);
    return s && s->freeFileName ? *s->freeFileName : QString();
}

std::optional<QString> PelFuncSettingMdl::freeFileName(int slot, bool isExt) const
{
    const Slot* s = slotAt(slot);
    // The bad slot is handled before the missing name because the two give different answers: an
    // empty string here, nothing below.
    if (!s)
        return QString();
    if (!s->freeFileName)
        return std::nullopt;
    QString name = *s->freeFileName;
    // The extension is added only to a real name, so an empty free name stays empty and does not
    // turn into ".pdf".
    if (isExt && !name.isEmpty())
        name += extensionForFormat(s->fileFormatType);
    return name;
}

QString PelFuncSettingMdl::imgFileName(int slot, bool isExt, const std::optional<QDateTime>& at) const
{
    QString name;
    // Surrounding spaces are dropped first, so a part name made of blanks adds nothing to the
    // result.
    const QString part = PelUtilsMethod::deleteSpaceHeadAndTail(partFileName(slot)).value_or(QString());
    if (!part.isEmpty())
        name += part;

    if (isAddDateTime(slot)) {
        // Date and time are taken from one instant, so a name built around midnight cannot mix the
        // date of one day with the time of the next.
        const QDateTime now = at.value_or(pelModelEnv().now());
        const QDate date = now.date();
        const QTime time = now.time();
        const int y = date.year(), mo = date.month(), d = date.day();
        const int h = time.hour(), mi = time.minute(), s = time.second();
        // The results are dereferenced without a check, which holds because these fixed formats
        // take exactly the three integers passed. A format that comes from outside, like the
        // translated ones below, needs a fallback instead.
        const QString ymd = *formatInts(QStringLiteral("%04d%02d%02d"), {y, mo, d});
        const QString hms = *formatInts(QStringLiteral("%02d%02d%02d"), {h, mi, s});
        // For 5 March 2024, 14:07:09, DateMDY gives 03052024140709, DateDMY gives 05032024140709
        // and year order gives 20240305140709.
        switch (dateTimeType(slot)) {
        case DateMDY:
            name += *formatInts(QStringLiteral("%02d%02d%04d"), {mo, d, y}) + hms;
            break;
        case DateDMY:
            name += *formatInts(QStringLiteral("%02d%02d%04d"), {d, mo, y}) + hms;
            break;
        case DateLocalizedJapanese: {
            // A translation that does not fit the three integers falls back to the plain
            // digits rather than failing the name.
            const PelModelEnv& env = pelModelEnv();
            // Date and time fall back separately, so one unusable translation leaves the other in
            // its localized form.
            const auto dateText = formatInts(
                env.localizedString(QStringLiteral("DateTime_Format_YYYYMMDD")), {y, mo, d});
            const auto timeText = formatInts(
                env.localizedString(QStringLiteral("DateTime_Format_HHMMSS")), {h, mi, s});
            name += dateText.value_or(ymd) + timeText.value_or(hms);
            break;
        }
        default:
            // Year, month, day also for orders the panels never store.
            name += ymd + hms;
            break;
        }
    }

    if (isAddNumber(slot)) {
        // The stored digit type is one less than the width: type 2 builds the format "_%03d", and
        // start number 1 then gives "_001". If the format is refused, no number is added.
        const QString fmt = QStringLiteral("_%0") + QString::number(digitType(slot) + 1) + u'd';
        name += formatInts(fmt, {startNum(slot)}).value_or(QString());
    }

    if (isExt)
        name += extensionForFormat(fileFormatType(slot));
    return name;
}

QString PelFuncSettingMdl::printerName() const
{
    return mPrinterName.value_or(QString());
}

// --- copying and clearing ---------------------------------------------------------------

void PelFuncSettingMdl::copydataByFIndex(const PelFuncSettingMdl* src, PelFuncSettingMdl* dst,
                                         int slot)
{
    // Goes through the public getters and setters, so an index without a slot is harmless: the
    // getters deliver fallback values and the setters drop them.
    if (!src || !dst)
        return;
    // The real... getter turns a missing name into an empty string, so the destination ends up
    // with a name that is set but empty. The free name below behaves the same way.
    dst->setImgFileName(src->realImgFileName(slot), slot);
    // The part name is read from the slot itself, because partFileName() would turn a missing name
    // into an empty one.
    if (const Slot* s = src->slotAt(slot))
        dst->setPartFileName(s->partFileName, slot);
    dst->setIsUseFNSetting(src->isUseFNSetting(slot), slot);
    dst->setFreeFileName(src->realFreeFileName(slot), slot);
    dst->setIsAddDateTime(src->isAddDateTime(slot), slot);
    dst->setDateTimeType(src->dateTimeType(slot), slot);
    dst->setIsAddNumber(src->isAddNumber(slot), slot);
    dst->setDigitType(src->digitType(slot), slot);
    dst->setStartNum(src->startNum(slot), slot);
    dst->setFileFormatType(src->fileFormatType(slot), slot);
    dst->setFF_MultiType_PDF(src->ff_MultiType_PDF(slot), slot);
    dst->setMultiPageNum_PDF(src->multiPageNum_PDF(slot), slot);
    dst->setCompRate_PDF(src->compRate_PDF(slot), slot);
    dst->setFF_CompType(src->ff_CompType(slot), slot);
    dst->setIsAddOCR(src->isAddOCR(slot), slot);
    dst->setFF_OCRLangType(src->ff_OCRLangType(slot), slot);
    dst->setFF_MultiType_TIFF(src->ff_MultiType_TIFF(slot), slot);
    dst->setMultiPageNum_TIFF(src->multiPageNum_TIFF(slot), slot);
    dst->setCompRate_JPEG(src->compRate_JPEG(slot), slot);
    dst->setSaveType(src->saveType(slot), slot);
    dst->setFileSavePath(src->fileSavePath(slot), slot);
    // The fields held once follow the slot they belong to: the target application goes with slot 2
    // and the leave-file flag with slot 3. Print settings belong to no slot and are not copied
    // here.
    if (slot == fIndexByFType(FuncApplication)) {
        dst->setSendAppType(src->sendAppType());
        dst->setApplicationName(src->applicationName());
    } else if (slot == fIndexByFType(FuncPlugin)) {
        dst->setIsLeaveFile(src->isLeaveFile());
    }
}

std::unique_ptr<PelFuncSettingMdl> PelFuncSettingMdl::copy() const
{
    // The copy starts as a freshly built model and is then overwritten, so it need not be
    // identical to the source: where an optional string is missing, the default of the current
    // environment stays. A source slot without a folder, for example, gets the default picture
    // folder. A new Slot field has to be added to this list, or copies silently carry its default.
    auto result = std::make_unique<PelFuncSettingMdl>();
    for (int i = 0; i < sFuncIndexSum(); ++i) {
        const Slot& s = mSlots[static_cast<size_t>(i)];
        Slot& d = result->mSlots[static_cast<size_t>(i)];
        // Strings the source lacks keep the new model's defaults.
        if (s.imgFileName) d.imgFileName = s.imgFileName;
        if (s.partFileName) d.partFileName = s.partFileName;
        if (s.freeFileName) d.freeFileName = s.freeFileName;
        if (s.fileSavePath) d.fileSavePath = s.fileSavePath;
        d.isUseFNSetting = s.isUseFNSetting;
        d.isAddDateTime = s.isAddDateTime;
        d.dateTimeType = s.dateTimeType;
        d.isAddNumber = s.isAddNumber;
        d.digitType = s.digitType;
        d.startNum = s.startNum;
        d.fileFormatType = s.fileFormatType;
        d.ff_MultiType_PDF = s.ff_MultiType_PDF;
        d.multiPageNum_PDF = s.multiPageNum_PDF;
        d.compRate_PDF = s.compRate_PDF;
        d.ff_CompType = s.ff_CompType;
        d.isAddOCR = s.isAddOCR;
        d.ff_OCRLangType = s.ff_OCRLangType;
        d.ff_MultiType_TIFF = s.ff_MultiType_TIFF;
        d.multiPageNum_TIFF = s.multiPageNum_TIFF;
        d.compRate_JPEG = s.compRate_JPEG;
        d.saveType = s.saveType;
    }
    if (mPrinterName)
        result->mPrinterName = mPrinterName;
    // A missing dictionary becomes an empty one, replacing the shared print settings the
    // constructor loaded. The printer name above differs: when missing, the default printer stays.
    result->mPrintInfoDict = mPrintInfoDict.value_or(QVariantMap());
    result->mPrintLayoutType = mPrintLayoutType;
    result->mSendAppType = mSendAppType;
    if (mApplicationName)
        result->mApplicationName = mApplicationName;
    result->mIsLeaveFile = mIsLeaveFile;
    return result;
}

// Restores the factory PDF values, with the language looked up afresh. The numbers match the
// initial values in Slot.
void PelFuncSettingMdl::resetPdfOptions(Slot& s)
{
    s.ff_MultiType_PDF = 0;
    s.multiPageNum_PDF = 1;
    s.compRate_PDF = 3;
    s.ff_CompType = 0;
    s.isAddOCR = true;
    s.ff_OCRLangType = defaultOCRLangType();
}

// Works in three passes: slots other than the target go back to defaults, then the target loses
// the options of formats it does not use, then the fields held once are reset unless they belong
// to the function. For printing the target is -1, so no slot is spared and the middle pass is
// skipped.
void PelFuncSettingMdl::clearExceptTargetFunc(int functionType)
{
    const int target = fIndexByFType(functionType);
    for (int i = 0; i < sFuncIndexSum(); ++i) {
        if (i != target)
            mSlots[static_cast<size_t>(i)] = defaultSlot();
    }
    if (Slot* s = slotAt(target)) {
        // Each test drops the options of a format that is not selected. With TIFF chosen, the PDF
        // options and the JPEG rate are reset while the TIFF page settings stay.
        if (s->fileFormatType != FormatPDF)
            resetPdfOptions(*s);
        if (s->fileFormatType != FormatTIFF) {
            s->ff_MultiType_TIFF = 0;
            s->multiPageNum_TIFF = 1;
        }
        if (s->fileFormatType != FormatJPEG)
            s->compRate_JPEG = 3;
        // Mail does not keep its own save location; the type and folder return to the picture
        // folder whatever was chosen.
        if (functionType == FuncMail) {
            s->saveType = SavePictures;
            s->fileSavePath = pelModelEnv().defaultPictureFolder();
        }
    }
    if (functionType != FuncPrint)
        resetPrintSettings();
    if (functionType != FuncApplication) {
        mSendAppType = SendChosenApp;
        mApplicationName = QString();
    }
    if (functionType != FuncPlugin)
        mIsLeaveFile = false;
}

// --- stored form ------------------------------------------------------------------------

QVariantMap PelFuncSettingMdl::funcMdlToDict() const
{
    using namespace PelStoredValue;
    // Everything goes into one flat map, with the slot number at the end of the per-slot keys.
    // imgFileName has no key, so a model read back starts with the default empty one.
    QVariantMap d;
    for (int i = 0; i < sFuncIndexSum(); ++i) {
        const Slot& s = mSlots[static_cast<size_t>(i)];
        d.insert(slotKey("FncMdlPartFileNameKey", i), partFileName(i));
        d.insert(slotKey("FncMdlIsUseFNSettingKey", i), boolValue(s.isUseFNSetting));
        // An optional value that is missing writes no key, so reading the map back leaves the
        // default of the new model. The part name above is different: it is written as an empty
        // string when missing.
        if (s.freeFileName)
            d.insert(slotKey("FncMdlFreeFileNameKey", i), *s.freeFileName);
        d.insert(slotKey("FncMdlIsAddDateTimeKey", i), boolValue(s.isAddDateTime));
        d.insert(slotKey("FncMdlDateTimeTypeKey", i), intValue(s.dateTimeType));
        d.insert(slotKey("FncMdlIsAddNumberKey", i), boolValue(s.isAddNumber));
        d.insert(slotKey("FncMdlDigitTypeKey", i), intValue(s.digitType));
        d.insert(slotKey("FncMdlStartNumKey", i), intValue(s.startNum));
        d.insert(slotKey("FncMdlFileFormatTypeKey", i), intValue(s.fileFormatType));
        d.insert(slotKey("FncMdlFF_MultiType_PDFKey", i), intValue(s.ff_MultiType_PDF));
        d.insert(slotKey("FncMdlMultiPageNum_PDFKey", i), intValue(s.multiPageNum_PDF));
        d.insert(slotKey("FncMdlCompRate_PDFKey", i), intValue(s.compRate_PDF));
        d.insert(slotKey("FncMdlFF_CompTypeKey", i), intValue(s.ff_CompType));
        d.insert(slotKey("FncMdlIsAddOCRKey", i), boolValue(s.isAddOCR));
        d.insert(slotKey("FncMdlFF_OCRLangTypeKey", i), intValue(s.ff_OCRLangType));
        d.insert(slotKey("FncMdlFF_MultiType_TIFFKey", i), intValue(s.ff_MultiType_TIFF));
        d.insert(slotKey("FncMdlMultiPageNum_TIFFKey", i), intValue(s.multiPageNum_TIFF));
        d.insert(slotKey("FncMdlCompRate_JPEGKey", i), intValue(s.compRate_JPEG));
        d.insert(slotKey("FncMdlSaveTypeKey", i), intValue(s.saveType));
        if (s.fileSavePath)
            d.insert(slotKey("FncMdlFileSavePathKey", i), *s.fileSavePath);
    }
    d.insert(QStringLiteral("FncMdlPrinterNameKey"), printerName());
    if (mPrintInfoDict)
        d.insert(QStringLiteral("FncMdlPrintInfoDictKey"), *mPrintInfoDict);
    d.insert(QStringLiteral("FncMdlPrintLayoutTypeKey"), intValue(mPrintLayoutType));
    d.insert(QStringLiteral("FncMdlSendAppTypeKey"), intValue(mSendAppType));
    if (mApplicationName)
        d.insert(QStringLiteral("FncMdlApplicationNameKey"), *mApplicationName);
    d.insert(QStringLiteral("FncMdlIsLeaveFileKey"), boolValue(mIsLeaveFile));
    return d;
}

// Begins with a default model and replaces just the fields for which a usable entry is found, so
// an older or partly damaged dictionary still gives a complete model. A null dictionary gives
// plain defaults. For a blank job the date order, OCR language and printer name are deliberately
// not read, which leaves the values the constructor took from the environment.
std::unique_ptr<PelFuncSettingMdl> PelFuncSettingMdl::initWithFuncMdlDict(const QVariantMap* dict,
                                                                         bool isBlankJob)
{
    using namespace PelStoredValue;
    auto m = std::make_unique<PelFuncSettingMdl>();
    if (!dict)
        return m;
    const QVariantMap& d = *dict;
    for (int i = 0; i < sFuncIndexSum(); ++i) {
        if (auto v = readString(d, slotKey("FncMdlPartFileNameKey", i))) m->setPartFileName(*v, i);
        if (auto v = readBool(d, slotKey("FncMdlIsUseFNSettingKey", i))) m->setIsUseFNSetting(*v, i);
        if (auto v = readString(d, slotKey("FncMdlFreeFileNameKey", i))) m->setFreeFileName(*v, i);
        if (auto v = readBool(d, slotKey("FncMdlIsAddDateTimeKey", i))) m->setIsAddDateTime(*v, i);
        if (!isBlankJob) {
            if (auto v = readInt32(d, slotKey("FncMdlDateTimeTypeKey", i), DateYMD,
                                   DateLocalizedJapanese)) {
                // The Japanese order is usable only under a Japanese localization. Settings stored
                // there and opened under another language are changed to year, month, day, which
                // keeps the same sequence in plain digits.
                int32_t order = *v;
                if (order == DateLocalizedJapanese && !isEqualToLocaleStr("Japanese"))
                    order = DateYMD;
                m->setDateTimeType(order, i);
            }
        }
        if (auto v = readBool(d, slotKey("FncMdlIsAddNumberKey", i))) m->setIsAddNumber(*v, i);
        // The limits passed to the reader are inclusive: 0 to 5 here stands for one to six digits.
        // A value outside them leaves the default in place.
        if (auto v = readInt32(d, slotKey("FncMdlDigitTypeKey", i), 0, kMaxDigitType))
            m->setDigitType(*v, i);
        if (auto v = readInt32(d, slotKey("FncMdlStartNumKey", i), 1, kMaxStartNum))
            m->setStartNum(*v, i);
        if (auto v = readInt32(d, slotKey("FncMdlFileFormatTypeKey", i), FormatPDF, FormatJPEG))
            m->setFileFormatType(*v, i);
        if (auto v = readInt32(d, slotKey("FncMdlFF_MultiType_PDFKey", i), 0, 1))
            m->setFF_MultiType_PDF(*v, i);
        // No limits are given because the setter clamps: a stored 0 is kept as 1 page per file,
        // whereas the range-checked fields fall back to their default.
        if (auto v = readInt32(d, slotKey("FncMdlMultiPageNum_PDFKey", i)))
            m->setMultiPageNum_PDF(*v, i);
        if (auto v = readInt32(d, slotKey("FncMdlCompRate_PDFKey", i), 1, kMaxCompRate))
            m->setCompRate_PDF(*v, i);
        if (auto v = readInt32(d, slotKey("FncMdlFF_CompTypeKey", i), 0, 1))
            m->setFF_CompType(*v, i);
        if (auto v = readBool(d, slotKey("FncMdlIsAddOCRKey", i))) m->setIsAddOCR(*v, i);
        if (!isBlankJob) {
            if (auto v = readInt32(d, slotKey("FncMdlFF_OCRLangTypeKey", i), 0, kMaxOCRLangType))
                m->setFF_OCRLangType(*v, i);
        }
        if (auto v = readInt32(d, slotKey("FncMdlFF_MultiType_TIFFKey", i), 0, 1))
            m->setFF_MultiType_TIFF(*v, i);
        if (auto v = readInt32(d, slotKey("FncMdlMultiPageNum_TIFFKey", i)))
            m->setMultiPageNum_TIFF(*v, i);
        if (auto v = readInt32(d, slotKey("FncMdlCompRate_JPEGKey", i), 1, kMaxCompRate))
            m->setCompRate_JPEG(*v, i);
        if (auto v = readInt32(d, slotKey("FncMdlSaveTypeKey", i), SavePictures, SaveFolder))
            m->setSaveType(*v, i);
        if (auto v = readString(d, slotKey("FncMdlFileSavePathKey", i))) m->setFileSavePath(*v, i);
    }
    // Skipped for a blank job, so the printer found by resetPrintSettings in the constructor
    // remains.
    if (!isBlankJob) {
        if (auto v = readString(d, QStringLiteral("FncMdlPrinterNameKey")))
            m->setPrinterName(*v);
    }
    if (auto v = readDict(d, QStringLiteral("FncMdlPrintInfoDictKey"))) m->setPrintInfoDict(*v);
    if (auto v = readInt32(d, QStringLiteral("FncMdlPrintLayoutTypeKey")))
        m->setPrintLayoutType(*v);
    // The limits are the first and last SendAppType values, so an enumerator added at the end must
    // also become the upper limit here.
    if (auto v = readInt32(d, QStringLiteral("FncMdlSendAppTypeKey"), SendEvernote, SendChooseApp))
        m->setSendAppType(*v);
    if (auto v = readString(d, QStringLiteral("FncMdlApplicationNameKey")))
        m->setApplicationName(*v);
    if (auto v = readBool(d, QStringLiteral("FncMdlIsLeaveFileKey"))) m->setIsLeaveFile(*v);
    return m;
}
