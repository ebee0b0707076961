// sample-sheets: renders the sample sheets for the virtual scanner (see README.md).
#include <QDir>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "SheetRenderer.h"
#include "SheetTexts.h"

namespace {

// --help prints this on stdout. The exit codes it lists are the ones main returns, so a change to
// either must be made in both.
const char* const kUsage =
    "usage: sample-sheets [--font-dir DIR] [--cjk-font FILE] OUTDIR [NAME...]\n"
    "       sample-sheets --list | --help | --version\n"
    "Renders the sample sheets (every one, or the named ones) at 300 dpi as PNM files into\n"
    "OUTDIR, with the words of every printed side beside it as .txt. --font-dir names the\n"
    "DejaVu fonts' folder (default /usr/share/fonts/truetype/dejavu), --cjk-font the Japanese\n"
    "sheet's font (default /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf).\n"
    "Exit status: 0 done, 1 a font is missing or a file cannot be written, 2 bad command line.\n";

// A command line not understood: one line that says why.
int refuse(const char* why, const QString& what) {
    // `why` and `what` are printed with nothing between them, so a reason followed by a word ends
    // in a blank of its own; `what` may be empty.
    std::fprintf(stderr, "sample-sheets: %s%s (sample-sheets --help shows the command line)\n", why,
                 qPrintable(what));
    // Returned rather than exited with, so that main can write `return refuse(...)`.
    return 2;
}

// Succeeds if the file opens and takes the whole text. The count is compared in UTF-8 bytes, not
// characters: "é" is one character but two bytes.
bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing into images needs no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The constructor picks the platform plugin, so the variable has to be set before it. The last
    // argument, 0, keeps a value the environment already holds.
    QGuiApplication app(argc, argv);
    using namespace samplesheets;

    QString fontDir = QStringLiteral("/usr/share/fonts/truetype/dejavu");
    QString cjkFont = QString::fromLatin1(kDefaultCjkFont);
    QString outDir;
    QStringList names;
    const QStringList args = app.arguments();
    // Arguments act in the order given: --help or --list ends the run as soon as it is reached,
    // and a bad option before it is refused first.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QLatin1String("--version")) {
            std::printf("sample-sheets %s\n", KD_VERSION);
            return 0;
        } else if (a == QLatin1String("--list")) {
            for (const SheetSpec& s : AllSheets())
                std::printf("%-12s %6.1f x %5.1f mm  %s\n", qPrintable(s.name), s.widthMm, s.lengthMm,
                            qPrintable(s.description));
            return 0;
        } else if (a == QLatin1String("--font-dir") || a == QLatin1String("--cjk-font")) {
            // The value is taken as it stands, even with a leading dash, and ++i keeps the loop
            // from reading it again as a sheet name.
            if (i + 1 >= args.size()) return refuse("a value is missing after ", a);
            (a == QLatin1String("--font-dir") ? fontDir : cjkFont) = args.at(++i);
        } else if (a.startsWith(QLatin1Char('-'))) {
            return refuse("unknown option ", a);
        } else if (outDir.isEmpty()) {
            outDir = a;
        } else {
            names << a;
        }
    }
    if (outDir.isEmpty()) return refuse("no output folder given", QString());
    // Names are checked before fonts are loaded or the folder is made, so a misspelt one leaves
    // nothing on disk. The match is exact, case included.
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
    // The Japanese face only when a Japanese sheet is drawn.
    for (const SheetSpec& sheet : AllSheets()) {
        // No names means all sheets, so a Japanese sheet then counts as wanted.
        if (sheet.language != QLatin1String("jpn") || (!names.isEmpty() && !names.contains(sheet.name))) continue;
        if (!fonts.loadCjk(cjkFont, &error)) {
            std::fprintf(stderr, "sample-sheets: %s (package fonts-ipafont-gothic)\n", qPrintable(error));
            return 1;
        }
        // One load serves all the Japanese sheets.
        break;
    }
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "sample-sheets: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    const QDir dir(outDir);
    for (const SheetSpec& sheet : AllSheets()) {
        // Sheets come out in the order of AllSheets, not of the command line, and a name given
        // twice is drawn once.
        if (!names.isEmpty() && !names.contains(sheet.name)) continue;
        // The sides are held by reference because the test for a blank back compares addresses;
        // with copies it would not match. A blank front is still drawn.
        const struct {
            const SideText& side;
            const char* label;
        } sides[] = {{sheet.front, "front"}, {sheet.back, "back"}};
        for (const auto& s : sides) {
            // A blank back is left to the scanner, which takes a missing back as blank paper.
            if (s.side.isBlank() && &s.side == &sheet.back) continue;
            const QString base = dir.filePath(sheet.name + QLatin1Char('-') + QLatin1String(s.label));
            // The logo flag picks both the extension and the mode given to WritePnm, so the two
            // agree: .ppm for colour, .pgm for grey.
            const QString image = base + (s.side.logo ? QStringLiteral(".ppm") : QStringLiteral(".pgm"));
            if (!WritePnm(RenderSide(sheet, s.side, fonts), s.side.logo, image) ||
                !writeText(base + QStringLiteral(".txt"), s.side.plainText())) {
                std::fprintf(stderr, "sample-sheets: cannot write %s\n", qPrintable(image));
                return 1;
            }
            // Printed after both files are written, so stdout lists finished images, one path a
            // line.
            std::printf("%s\n", qPrintable(image));
        }
    }
    return 0;
}
