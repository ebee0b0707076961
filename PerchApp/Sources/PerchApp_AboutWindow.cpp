/*
 * Builds a window of four stacked labels and fills them from the agent's Info.plist. The
 * constructor creates the labels with tag numbers, and awakeFromNib then finds each by its tag,
 * not through a stored pointer. The close keys hide the window without destroying it.
 */
#include "PerchApp_AboutWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "PelUtilsMethod.h"
#include "PerchApp_Utility.h"
#include "kd/WindowAccess.h"

namespace {

QLabel* taggedLabel(QWidget* parent, int tag) {
    auto* label = new QLabel(parent);
    label->setProperty("tag", tag);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

PerchApp_AboutWindow::PerchApp_AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    auto* layout = new QVBoxLayout(this);
    for (int tag : {kTagIcon, kTagName, kTagVersion, kTagRights}) layout->addWidget(taggedLabel(this, tag));
    // Must follow the loop: a label that cannot be found by its tag is skipped without notice.
    awakeFromNib();
    // Esc and Ctrl+W close it, as every secondary window.
    kd::ui::installCloseKeys(this, [this] { hide(); });
}

void PerchApp_AboutWindow::awakeFromNib() {
    auto info = [](const char* key) { return PerchApp_Utility::objectFromInfoDict(QString::fromLatin1(key)).toString(); };
    if (auto* name = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(this, kTagName))) {
        QFont bold = QApplication::font();
        bold.setBold(true);
        name->setFont(bold);
        name->setText(info("CFBundleName"));
    }
    if (auto* version = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(this, kTagVersion))) {
        QFont small = QApplication::font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        version->setFont(small);
        // Joined without a separator, so a space between the two has to come from the KDVersion
        // value.
        version->setText(info("KDVersion") + info("CFBundleShortVersionString"));
    }
    if (auto* rights = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(this, kTagRights))) {
        QFont small = QApplication::font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        rights->setFont(small);
        rights->setText(info("NSHumanReadableCopyright"));
    }
    if (auto* icon = qobject_cast<QLabel*>(PelUtilsMethod::itemInViewFromTag(this, kTagIcon))) {
        QIcon image = PerchApp_Utility::namedImage(info("CFBundleIconFile"));
        // The window icon stands in for a missing image; with neither, the label stays without a
        // picture.
        if (image.isNull()) image = QApplication::windowIcon();
        if (!image.isNull()) icon->setPixmap(image.pixmap(64, 64));
        // The picture is the agent's icon: it is read as the agent's name.
        icon->setAccessibleName(info("CFBundleName"));
    }
    setWindowTitle(info("CFBundleName"));
}

void PerchApp_AboutWindow::centerOnScreen() {
    // The size must be final before rect() is used. On a 1920x1080 area at the origin, a 300x200
    // window moves to (959,539) - (149,99) = (810,440).
    adjustSize();
    if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}
