// sample-sheets: renders the sample sheets for the virtual scanner (see README.md).
#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "SheetRenderer.h"
#include "SheetTexts.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: sample-sheets [--font-dir DIR] OUTDIR [NAME...]\n"
                 "       sample-sheets --list\n");
}

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing into images needs no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    using namespace samplesheets;

    QString fontDir = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    QString outDir;
    QStringList names;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--list")) {
            for (const SheetSpec& s : AllSheets())
                std::printf("%-12s %6.1f x %5.1f mm  %s\n", qPrintable(s.name), s.widthMm, s.lengthMm,
                            qPrintable(s.description));
            return 0;
        } else if (a == QLatin1String("--font-dir") && i + 1 < args.size()) {
            fontDir = args.at(++i);
        } else if (a.startsWith(QLatin1Char('-'))) {
            usage();
            return 2;
        } else if (outDir.isEmpty()) {
            outDir = a;
        } else {
            names << a;
        }
    }
    if (outDir.isEmpty()) {
        usage();
        return 2;
    }
    for (const QString& name : names) {
        bool known = false;
        for (const SheetSpec& s : AllSheets()) known = known || s.name == name;
        if (!known) {
            std::fprintf(stderr, "sample-sheets: no sheet named '%s' (see --list)\n", qPrintable(name));
            return 2;
        }
    }
    SheetFonts fonts;
    QString error;
    if (!fonts.load(fontDir, &error)) {
        std::fprintf(stderr, "sample-sheets: %s (package fonts-dejavu-core)\n", qPrintable(error));
        return 1;
    }
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "sample-sheets: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    const QDir dir(outDir);
    for (const SheetSpec& sheet : AllSheets()) {
        if (!names.isEmpty() && !names.contains(sheet.name)) continue;
        const struct {
            const SideText& side;
            const char* label;
        } sides[] = {{sheet.front, "front"}, {sheet.back, "back"}};
        for (const auto& s : sides) {
            // A blank back is left to the scanner, which takes a missing back as blank paper.
            if (s.side.isBlank() && &s.side == &sheet.back) continue;
            const QString base = dir.filePath(sheet.name + QLatin1Char('-') + QLatin1String(s.label));
            const QString image = base + (s.side.logo ? QStringLiteral(".ppm") : QStringLiteral(".pgm"));
            if (!WritePnm(RenderSide(sheet, s.side, fonts), s.side.logo, image) ||
                !writeText(base + QStringLiteral(".txt"), s.side.plainText())) {
                std::fprintf(stderr, "sample-sheets: cannot write %s\n", qPrintable(image));
                return 1;
            }
            std::printf("%s\n", qPrintable(image));
        }
    }
    return 0;
}
