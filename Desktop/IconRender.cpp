// render-icon: draws an SVG picture into square PNG files for the icon theme.
//   render-icon SVG SIZE OUT.png [SIZE OUT.png...]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name, the SVG and n pairs make 2 + 2n arguments: one pair gives 4, while a size
    // without its file gives 5 and is refused.
    if (args.size() < 4 || args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: render-icon SVG SIZE OUT.png [SIZE OUT.png...]\n");
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render-icon: %s is no SVG picture\n", qPrintable(args.at(1)));
        return 1;
    }
    // Pairs are handled in order, so files written before a bad pair stay on disk.
    for (int i = 2; i + 1 < args.size(); i += 2) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        // The upper limit keeps an image at 4096 x 4096 x 4 bytes, 64 MiB.
        if (!ok || size < 1 || size > 4096) {
            std::fprintf(stderr, "render-icon: %s is no size in pixels\n", qPrintable(args.at(i)));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, which would show wherever the picture draws
        // nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        svg.render(&painter, QRectF(0, 0, size, size));
        // Ends painting on the image before it is saved.
        painter.end();
        if (!image.save(args.at(i + 1), "PNG")) {
            std::fprintf(stderr, "render-icon: cannot write %s\n", qPrintable(args.at(i + 1)));
            return 1;
        }
    }
    return 0;
}
