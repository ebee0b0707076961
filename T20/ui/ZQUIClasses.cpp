#include "ui/ZQUIClasses.h"

#include <mutex>

#include "ui/BundleNib.h"

namespace {

template <typename T>
void Register(const char* name) {
    RegisterZQRuntimeClass(QString::fromLatin1(name), [](QWidget* parent) -> QWidget* { return new T(parent); });
}

}  // namespace

void RegisterZQUIRuntimeClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        Register<ComKestoElectronicsT20FWindow>("ComKestoElectronicsT20FWindow");
        Register<ComKestoElectronicsT20FKeyPanel>("ComKestoElectronicsT20FKeyPanel");
        Register<ComKestoElectronicsT20FTextField>("ComKestoElectronicsT20FTextField");
        Register<ComKestoElectronicsT20FStaticTextField>("ComKestoElectronicsT20FStaticTextField");
        Register<ComKestoElectronicsT20FPatternView>("ComKestoElectronicsT20FPatternView");
        Register<ComKestoElectronicsT20KFScrollableView>("ComKestoElectronicsT20KFScrollableView");
        Register<ComKestoElectronicsT20ZQPreviewFrame>("ComKestoElectronicsT20ZQPreviewFrame");
        Register<ComKestoElectronicsT20ZQGammaView>("ComKestoElectronicsT20ZQGammaView");
    });
}
