// perch-screenshots FOLDER: the agent's menu and About window as PNG files.
#include "PerchUiWalk.h"

int main(int argc, char** argv)
{
    return kdui::screenshotMain(argc, argv, [] { return std::vector<kdui::Walk>{perch_walk::walk(QStringLiteral(PERCH_BUNDLE))}; });
}
