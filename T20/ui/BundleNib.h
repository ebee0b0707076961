// Loading the settings window's .ui files.
//
// A .ui file of this module names its own classes by short names (FWindow, FTextField ...);
// the loader creates them as the module's prefixed run-time classes through a class map
// (short name -> run-time name) and the registry of run-time classes below. A class with no
// row in the map, or whose run-time name is not registered, is created by Qt's own loader
// (for a custom class declared in the file: as its base class).
//
// One .ui file stands for one nib with several top-level objects: the root widget is only a
// holder, and each of its direct children becomes a separate top-level window (its
// objectName is the outlet name). After loading, the peeker visits every widget, children
// before their parent.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class QObject;
class QWidget;

using ZQClassMap = QMap<QString, QString>;
using ZQResourcePeeker = void (*)(QObject* element);
using ZQWidgetMaker = std::function<QWidget*(QWidget* parent)>;

// The class map the settings window controller passes: each short name to the same name
// with the module's prefix.
ZQClassMap ZQUIClassMap();

// Registers the maker of a run-time class (a null maker removes it); the settings window's
// own classes are registered on first use of the loader.
void RegisterZQRuntimeClass(const QString& runtimeName, ZQWidgetMaker maker);
// The run-time class name a widget was created under; empty for widgets of other origin.
QString ZQRuntimeClassName(const QWidget* widget);

// Loads <name>.ui from the resources of the bundle that holds this module (the main bundle
// when the module lies in none). Non-zero on success, with the top-level objects appended
// to topLevelObjects (the caller owns them); 0 when the file is missing or cannot be
// loaded, in which case no peeker runs and nothing is appended.
int LoadBundleNib(const QString& name, const ZQClassMap& classMap, ZQResourcePeeker peeker,
                  QList<QWidget*>* topLevelObjects);
// The same from a file path.
int LoadNibFile(const QString& path, const ZQClassMap& classMap, ZQResourcePeeker peeker,
                QList<QWidget*>* topLevelObjects);

// Applies the layout hints of a title: "visible text$$KEY:value,KEY:value". Only FNSZ (font
// size in points) acts; every hint is removed from the visible text. Slider steps become 1.
void ResourcePeeker(QObject* element);
// Calls peeker on every widget beneath element and then on element itself.
void PeekSubviews(QObject* element, ZQResourcePeeker peeker);
// True when a direct child widget of view can take the keyboard focus by Tab.
bool IsFullKeyboardAccessInView(const QWidget* view);
