// AppMainCntlr(Print): state 302 prints the run's pages straight from their raw page files.
#include "AppMainCntlr.h"

#include <QFile>
#include <QTransform>

#include "AppMainCntlrLinkHooks.h"
#include "KD_Func.h"
#include "KD_Message.h"
#include "PelError.h"
#include "PelFuncSettingMdl.h"
#include "PelUtilsMethod.h"

namespace {

// A page of the run from its raw page file (rows packed tightly, no header; at 1 bit a set
// bit is white), turned by its rotation code.
std::optional<PelPrintPage> printPageFromRecord(const QVariantMap& record) {
    // Prints the run's pages by giving the print operation a loader that it can call with a page
    // index. The default loader looks up the page's record, reads the raw rows into a bitmap,
    // turns it and pairs it with its resolution. A page that cannot be read comes back as an empty
    // optional, not as an exception. The operation's result then decides both the message and the
    // next state.
    const auto folder = KD_Func::directoryFilesAtPath(PelUtilsMethod::tmpImageFolderPath());
    if (!folder) return std::nullopt;
    const QString name = record.value(QStringLiteral("ImgInfo_NameKey")).toString();
    const int bpp = record.value(QStringLiteral("ImgInfo_bppKey")).toInt();
    const int width = record.value(QStringLiteral("ImgInfo_WidthKey")).toInt();
    const int height = record.value(QStringLiteral("ImgInfo_HeightKey")).toInt();
    double xRes = record.value(QStringLiteral("ImgInfo_XResKey")).toDouble();
    double yRes = record.value(QStringLiteral("ImgInfo_YResKey")).toDouble();
    const int rotation = record.value(QStringLiteral("ImgInfo_RotateKey")).toInt();
    // A name with a slash could lead out of the temporary folder, and a size of zero or less has
    // no bitmap.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || width <= 0 || height <= 0) return std::nullopt;

    QImage::Format format;
    qsizetype rowBytes;
    if (bpp == 1) {
        format = QImage::Format_Mono;
        // Rounded up to whole bytes: 2481 pixels take 311 bytes.
        rowBytes = (qsizetype(width) + 7) / 8;
    } else if (bpp == 8) {
        format = QImage::Format_Grayscale8;
        rowBytes = width;
    } else if (bpp == 24) {
        format = QImage::Format_RGB888;
        rowBytes = qsizetype(width) * 3;
    } else {
        return std::nullopt;
    }
    QFile file(PelUtilsMethod::tmpImageFolderPath() + QLatin1Char('/') + name);
    // A file shorter than the full page is refused before the bitmap is allocated; a longer one is
    // accepted and its tail ignored.
    if (!file.open(QIODevice::ReadOnly) || file.size() < rowBytes * height) return std::nullopt;
    QImage image(width, height, format);
    if (image.isNull()) return std::nullopt;
    if (bpp == 1) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Read row by row because QImage pads its lines to four bytes: at 8 bits and 1001 pixels, 1001
    // bytes go into a line of 1004.
    for (int y = 0; y < height; ++y)
        if (file.read(reinterpret_cast<char*>(image.scanLine(y)), rowBytes) != rowBytes) return std::nullopt;

    // The code counts clockwise quarter turns, so 3 means 270 degrees. Other values leave the page
    // as it is.
    if (rotation >= 1 && rotation <= 3) {
        image = image.transformed(QTransform().rotate(90.0 * rotation));
        // A quarter turn exchanges the axes, so 300 by 600 dpi becomes 600 by 300. A half turn
        // keeps them.
        if (rotation != 2) std::swap(xRes, yRes);
    }
    return PelPrintPage{image, xRes, yRes};
}

}  // namespace

void AppMainCntlr::exePrintImgFiles() {
    LinkHooks& hooks = linkHooks();
    PelRenderingView::PageLoader loader = hooks.printPageLoader;
    if (!loader) {
        loader = [this](int index) -> std::optional<PelPrintPage> {
            const auto record = imgInfoAtIndex(index);
            return record ? printPageFromRecord(*record) : std::nullopt;
        };
    }
    // This shared pointer keeps the settings alive during the run, which receives only a raw
    // pointer.
    const std::shared_ptr<PelFuncSettingMdl> settings = curFuncMdlApp();
    // The defaults are wrapped in function types because both branches of each conditional must
    // have a common type.
    const PelPrintOperation::Result result = PelPrintOperation::run(
        settings.get(), int(countOfImgInfoDict()), loader,
        hooks.printerFactory ? hooks.printerFactory : PelPrintOperation::PrinterFactory(PelPrintOperation::systemPrinter),
        hooks.availablePrinters ? hooks.availablePrinters
                                : std::function<QStringList()>(PelPrintOperation::availablePrinters));
    const QString key = PelPrintOperation::messageKey(result);
    if (!key.isEmpty()) KD_Message::showErrorPanel(PelError(key));
    // Only Printed leads to 306; every other result goes to 308, whether or not it had a message.
    setAppStateNum(result == PelPrintOperation::Result::Printed ? 306 : 308);
}
