/*
 * Turns a .ui file into separate top-level windows. LoadBundleNib finds the file's path and hands
 * it to LoadNibFile, which loads it through ZQUiLoader, cuts each child of the root loose as a
 * window, translates its texts and only then runs the peeker. ZQUiLoader and
 * RegisterZQRuntimeClass share one registry of makers, so a class has to be registered before a
 * file naming it is loaded. Translation leaves the "$$" hints in place, because ResourcePeeker
 * reads them afterwards.
 */
#include "ui/BundleNib.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>
#include <QtUiTools/QUiLoader>

#include <map>

#include "Foundation/Bundle.h"
#include "ui/ZQUIClasses.h"

namespace {

constexpr const char* kRuntimeClassProperty = "kdRuntimeClass";
const QString kHintSeparator = QStringLiteral("$$");
const QString kFontSizeHint = QStringLiteral("FNSZ");

std::map<QString, ZQWidgetMaker>& RuntimeClasses() {
    // A function-local static is built on first call, so a registration made during another file's
    // static set-up still finds a usable map.
    static std::map<QString, ZQWidgetMaker> classes;
    return classes;
}

class ZQUiLoader : public QUiLoader {
public:
    explicit ZQUiLoader(const ZQClassMap& classMap) : mClassMap(classMap) {}

    // Every widget of the file comes through here. A custom maker needs both a row in the class
    // map and a registered run-time name; without either, or when the maker returns null, control
    // falls through to Qt's own loader.
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        const auto row = mClassMap.constFind(className);
        if (row != mClassMap.constEnd()) {
            const auto maker = RuntimeClasses().find(row.value());
            if (maker != RuntimeClasses().end() && maker->second) {
                QWidget* widget = maker->second(parent);
                if (widget != nullptr) {
                    widget->setObjectName(name);
                    // ZQRuntimeClassName reads this property back; widgets made by Qt's loader
                    // never get it, so they report an empty name.
                    widget->setProperty(kRuntimeClassProperty, row.value());
                    return widget;
                }
            }
        }
        return QUiLoader::createWidget(className, parent, name);
    }

private:
    ZQClassMap mClassMap;
};

// The text of an element that carries a title, and how to write it back.
struct TitledElement {
    QString text;
    std::function<void(const QString&)> setText;
    QWidget* fontTarget = nullptr;
};

// Splits at the first "$$": "Scan$$FNSZ:11" sets the font to 11 points and leaves "Scan" as the
// text. A text without the separator is left untouched.
void ApplyHints(TitledElement element) {
    const qsizetype at = element.text.indexOf(kHintSeparator);
    if (at < 0) return;
    const QString visible = element.text.left(at);
    const QString hints = element.text.mid(at + kHintSeparator.size());
    if (!hints.isEmpty()) {
        for (const QString& entry : hints.split(QLatin1Char(','))) {
            const QStringList parts = entry.split(QLatin1Char(':'));
            // An entry without a colon carries no value and is skipped, as is an unknown key; the
            // remaining entries still apply.
            if (parts.size() < 2) continue;
            if (parts.at(0) == kFontSizeHint && element.fontTarget != nullptr) {
                QFont font = element.fontTarget->font();
                font.setPointSizeF(parts.at(1).toDouble());
                element.fontTarget->setFont(font);
            }
        }
    }
    element.setText(visible);
}

// The windows' texts are keys of the bundle's strings table wherever the table has one: a
// text the table knows is replaced by the table's text; a text it does not know is the
// window's own and stays. Layout hints after "$$" are kept for the peeker.
const kd::Bundle& TextBundle() {
    // The address of a function compiled into this module leads to the bundle holding the module,
    // which can differ from the application's main bundle.
    const kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&RuntimeClasses));
    return bundle != nullptr ? *bundle : kd::Bundle::main();
}

void LocalizeTexts(QWidget* root, const kd::Bundle& bundle) {
    // This sentinel is handed over as the default value, so a missing key can be told from a key
    // whose translation equals the key itself.
    const QString unknown = QStringLiteral("\x01kdUnknownKey");
    auto translate = [&](const QString& text) {
        const qsizetype at = text.indexOf(kHintSeparator);
        const QString key = at < 0 ? text : text.left(at);
        if (key.isEmpty()) return text;
        const QString found = bundle.localizedString(key, unknown);
        if (found == unknown) return text;
        // Only the part before "$$" is the key; the hints are put back behind the translation for
        // the peeker to act on.
        return at < 0 ? found : found + text.mid(at);
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren leaves out the widget it is called on, so the root is added by hand.
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) button->setText(translate(button->text()));
        else if (auto* label = qobject_cast<QLabel*>(w)) label->setText(translate(label->text()));
        else if (auto* box = qobject_cast<QGroupBox*>(w)) box->setTitle(translate(box->title()));
        else if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i) tabs->setTabText(i, translate(tabs->tabText(i)));
    }
}

}  // namespace

ZQClassMap ZQUIClassMap() {
    ZQClassMap map;
    for (const char* shortName : {"ZQUIController", "ZQPreviewFrame", "ZQGammaView", "FTextField", "FWindow",
                                  "FKeyPanel", "FPatternView", "FRollOverInitiator", "FRollOverButtonCell",
                                  "FStaticTextField", "KFScrollableView"}) {
        const QString name = QString::fromLatin1(shortName);
        // For example, "FWindow" maps to "ComKestoElectronicsT20FWindow".
        map.insert(name, QStringLiteral("ComKestoElectronicsT20") + name);
    }
    return map;
}

void RegisterZQRuntimeClass(const QString& runtimeName, ZQWidgetMaker maker) {
    if (maker)
        RuntimeClasses()[runtimeName] = std::move(maker);
    else
        RuntimeClasses().erase(runtimeName);
}

QString ZQRuntimeClassName(const QWidget* widget) {
    return widget != nullptr ? widget->property(kRuntimeClassProperty).toString() : QString();
}

int LoadNibFile(const QString& path, const ZQClassMap& classMap, ZQResourcePeeker peeker,
                QList<QWidget*>* topLevelObjects) {
    // The module's own makers must be in the registry before loader.load asks for them.
    RegisterZQUIRuntimeClasses();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return 0;
    ZQUiLoader loader(classMap);
    QWidget* root = loader.load(&file, nullptr);
    if (root == nullptr) return 0;
    // The windows are collected first because setParent below changes the child list that this
    // loop walks.
    QList<QWidget*> windows;
    for (QObject* child : root->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) windows.append(widget);
    }
    for (QWidget* window : windows) {
        // Keep a panel's own window kind (a tool window stays one).
        const Qt::WindowFlags kind = window->windowType() == Qt::Widget ? Qt::Window : window->windowType();
        // Leaving the root's child list also keeps the window alive when the root is deleted
        // below.
        window->setParent(nullptr, kind);
        LocalizeTexts(window, TextBundle());
        if (peeker != nullptr) PeekSubviews(window, peeker);
    }
    delete root;
    // Ownership passes to the caller's list; with no list the windows are deleted, and the result
    // is still 1.
    if (topLevelObjects != nullptr) topLevelObjects->append(windows);
    else qDeleteAll(windows);
    return 1;
}

int LoadBundleNib(const QString& name, const ZQClassMap& classMap, ZQResourcePeeker peeker,
                  QList<QWidget*>* topLevelObjects) {
    kd::Bundle* bundle = kd::Bundle::containingAddress(reinterpret_cast<const void*>(&LoadBundleNib));
    if (bundle == nullptr) bundle = &kd::Bundle::main();
    return LoadNibFile(bundle->pathForResource(name, QStringLiteral("ui")), classMap, peeker, topLevelObjects);
}

void ResourcePeeker(QObject* element) {
    if (auto* slider = qobject_cast<QAbstractSlider*>(element)) slider->setSingleStep(1);
    if (auto* button = qobject_cast<QAbstractButton*>(element)) {
        ApplyHints({button->text(), [button](const QString& t) { button->setText(t); }, button});
    } else if (auto* label = qobject_cast<QLabel*>(element)) {
        ApplyHints({label->text(), [label](const QString& t) { label->setText(t); }, label});
    } else if (auto* box = qobject_cast<QGroupBox*>(element)) {
        ApplyHints({box->title(), [box](const QString& t) { box->setTitle(t); }, box});
    } else if (auto* tabs = qobject_cast<QTabWidget*>(element)) {
        // A tab label's font is the whole tab bar's.
        for (int i = 0; i < tabs->count(); ++i)
            ApplyHints({tabs->tabText(i), [tabs, i](const QString& t) { tabs->setTabText(i, t); }, tabs});
    }
}

void PeekSubviews(QObject* element, ZQResourcePeeker peeker) {
    if (element == nullptr || peeker == nullptr) return;
    // The copied list keeps the walk steady when a peeker adds or reparents children.
    const QObjectList children = element->children();
    for (QObject* child : children) {
        if (qobject_cast<QWidget*>(child) != nullptr) PeekSubviews(child, peeker);
    }
    peeker(element);
}

bool IsFullKeyboardAccessInView(const QWidget* view) {
    if (view == nullptr) return false;
    for (QObject* child : view->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // focusPolicy is a set of bits, so StrongFocus, which includes TabFocus, passes too.
        // Visibility and the enabled state are not considered.
        if (widget != nullptr && (widget->focusPolicy() & Qt::TabFocus) != 0) return true;
    }
    return false;
}
