#include "KdThemePalette.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>

#include "Foundation/NotificationCenter.h"
#include "KdUI.h"
#include "PelUtilsMethod.h"

namespace {

// Parts whose pictures are flat fills of the surfaces the palette stands for.
constexpr int kWindowPart = 3;        // "background": the window's own surface
constexpr int kListPart = 5;          // "background_left_column": lists and their rows
constexpr int kButtonPart = 118;      // "control_grey_mid": a control's body
constexpr int kSelectionPart = 1;     // "left_column_<item>_selected": the selected row

QColor orFallback(const QColor& colour, const QColor& fallback) { return colour.alpha() == 255 ? colour : fallback; }

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

double channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

QColor KdThemePalette::centreColour(int part)
{
    const QImage image = KdUI::partImage(part);
    if (image.isNull())
        return QColor(Qt::transparent);
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

double KdThemePalette::contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette KdThemePalette::paletteOfLoadedTheme()
{
    const bool light = KdUI::backgroundTheme() == 1;
    const QColor text = KdUI::controlTitleColor();
    const QColor window = orFallback(centreColour(kWindowPart), light ? QColor(0xe6, 0xe7, 0xea) : QColor(0x31, 0x32, 0x36));
    const QColor base = orFallback(centreColour(kListPart), light ? QColor(0xf3, 0xf3, 0xf5) : QColor(0x27, 0x28, 0x2b));
    // The toolkit lightens its buttons where they are the default or hovered: on the dark
    // theme they start from a body between the control's and the window's, so light text
    // still reads on the lightest of them.
    QColor button = orFallback(centreColour(kButtonPart), light ? QColor(0xf7, 0xf7, 0xf8) : QColor(0x59, 0x5a, 0x60));
    if (!light)
        button = mix(button, window, 0.4);
    const QColor selection = orFallback(centreColour(kSelectionPart), QColor(0x2f, 0x7a, 0xd8));
    // A selection takes the text colour that reads best on it.
    const QColor selectedText = contrastRatio(Qt::white, selection) >= contrastRatio(Qt::black, selection)
                                    ? QColor(Qt::white)
                                    : QColor(Qt::black);

    QPalette p(button, window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        const QColor ink = off ? mix(text, window, 0.55) : text;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, mix(base, window, 0.5));
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, light ? QColor(Qt::black) : QColor(Qt::white));
        p.setColor(group, QPalette::PlaceholderText, mix(text, base, 0.35));
        p.setColor(group, QPalette::Highlight, off ? mix(selection, window, 0.5) : selection);
        p.setColor(group, QPalette::HighlightedText, selectedText);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, light ? QColor(0x1a, 0x5f, 0xb4) : QColor(0x8a, 0xb8, 0xf0));
        p.setColor(group, QPalette::Light, mix(button, Qt::white, 0.3));
        p.setColor(group, QPalette::Midlight, mix(button, Qt::white, 0.15));
        p.setColor(group, QPalette::Mid, mix(button, Qt::black, 0.2));
        p.setColor(group, QPalette::Dark, mix(button, Qt::black, 0.4));
        p.setColor(group, QPalette::Shadow, QColor(Qt::black));
    }
    return p;
}

void KdThemePalette::install()
{
    static bool installed = false;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // One style on every desktop: what is checked offscreen is what a person sees.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(paletteOfLoadedTheme());
    if (installed)
        return;
    installed = true;
    static int owner = 0;
    kd::NotificationCenter::defaultCenter().addObserver(
        &owner, QString::fromLatin1(kNSSystemColorsDidChangeNotification), [](kd::Notification&) {
            if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
                return;
            QApplication::setPalette(paletteOfLoadedTheme());
            // The toolkit tells only windows and widgets whose palette it resolves; a widget
            // with a palette of its own hears of the change too, to take it over.
            QEvent changed(QEvent::ApplicationPaletteChange);
            for (QWidget* widget : QApplication::allWidgets()) {
                if (!widget->isWindow() && widget->testAttribute(Qt::WA_SetPalette))
                    QCoreApplication::sendEvent(widget, &changed);
            }
            PelUtilsMethod::reapplyEnabledForText();
            // Views drawn from the theme's pictures draw again with the new ones.
            for (QWidget* top : QApplication::topLevelWidgets())
                top->update();
        });
}
