/*
 * Maps class names to maker functions, so that the window and its user share nothing but a name; a
 * later registration under the same name replaces the earlier one.
 */
#include <map>
#include <string>

#include "Host/IZQUIController.h"

namespace {

std::map<std::string, ZQUIControllerMaker>& Registry() {
    // Built on first use, so registering from another file's static initialiser works.
    static std::map<std::string, ZQUIControllerMaker> registry;
    return registry;
}

}  // namespace

void RegisterZQUIControllerClass(const char* className, ZQUIControllerMaker maker) {
    if (className == nullptr) return;
    if (maker == nullptr)
        Registry().erase(className);
    else
        Registry()[className] = maker;
}

ZQUIControllerMaker LookUpZQUIControllerClass(const char* className) {
    if (className == nullptr) return nullptr;
    auto found = Registry().find(className);
    return found != Registry().end() ? found->second : nullptr;
}
