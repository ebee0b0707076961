// t20-screenshots FOLDER: the data source's settings window, palettes and panels as PNG files.
#include "T20UiWalk.h"

int main(int argc, char** argv)
{
    return kdui::screenshotMain(argc, argv, [] { return std::vector<kdui::Walk>{t20_walk::walk(QStringLiteral(T20_BUNDLE))}; });
}
