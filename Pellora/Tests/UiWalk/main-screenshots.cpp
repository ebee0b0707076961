// pellora-screenshots FOLDER: every window and view state of the application as a PNG file.
#include "PelloraUiWalk.h"

int main(int argc, char** argv)
{
    return kdui::screenshotMain(argc, argv, [] { return std::vector<kdui::Walk>{pellora_walk::walk(QStringLiteral(PELLORA_BUNDLE))}; });
}
