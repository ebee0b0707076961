// pellora-screenshots FOLDER: every window and view state of the application as a PNG file,
// in the dark theme it starts with and in the light one.
#include "PelloraUiWalk.h"

int main(int argc, char** argv)
{
    return kdui::screenshotMain(argc, argv, [] {
        const QString bundle = QStringLiteral(PELLORA_BUNDLE);
        return std::vector<kdui::Walk>{pellora_walk::walk(bundle, pellora_walk::Theme::Dark),
                                       pellora_walk::walk(bundle, pellora_walk::Theme::Light)};
    });
}
