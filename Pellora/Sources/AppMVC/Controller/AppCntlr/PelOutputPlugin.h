// PelOutputPlugin: what an output plug-in's principal class answers. A plug-in is a bundle
// "<Name>.plugin" in the application's built-in plug-ins folder:
//
//   <Name>.plugin/Info.plist     CFBundleExecutable (the shared object), NSPrincipalClass
//   <Name>.plugin/<executable>   exports <NSPrincipalClass>_PelPluginCreate (see the macro)
//
// The host calls everything on the main thread and owns the instance it creates. Strings
// that a plug-in may leave out are optional. Results of int operations: 0 success, anything
// else a code the host shows in its "Err_NotPossibleContinue" alert without interpreting it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Changes whenever the interface below changes; a plug-in built for another version is not
// instantiated.
#define PEL_OUTPUT_PLUGIN_ABI 1

class PelOutputPlugin {
public:
    virtual ~PelOutputPlugin() = default;

    // After loading and after every settings backup or restore / at quit, when unloading
    // and before every backup or restore.
    virtual void connect() = 0;
    virtual void disconnect() = 0;

    virtual std::optional<QString> getName() = 0;
    // Title of the plug-in's output menu items.
    virtual std::optional<QString> getTitle() = 0;
    virtual std::optional<QString> getDescription() = 0;
    virtual std::optional<QString> getVersion() = 0;
    // Path of an image file for the plug-in's icon.
    virtual std::optional<QString> getIcon() = 0;
    virtual bool getShowSettingButton() = 0;
    virtual bool getShowCommonSettingButton() = 0;
    virtual bool getIsExecutable() = 0;

    // type is "pdf", "tiff" or "jpg"; the plug-in sets *enabled (the host does not reset it
    // between questions).
    virtual void isSupportedFileType(const QString& type, bool* enabled) = 0;

    // Per-job settings inside the plug-in, named by an id the plug-in makes.
    virtual int createID(QString* newID) = 0;
    virtual int copyID(const QString& id, QString* newID) = 0;
    virtual void deleteID(const QString& id) = 0;

    virtual int showSettingWithID(const QString& id, QWidget* parentWindow) = 0;
    virtual int showCommonSettingWithParentWindow(QWidget* parentWindow) = 0;
    // Hands over the written files; with fileDelete the plug-in removes them after use.
    virtual int executeOperationWithID(const QString& id, const QStringList& fileList, bool fileDelete,
                                       QWidget* parentWindow) = 0;
};

// In the plug-in's source: PEL_OUTPUT_PLUGIN_PRINCIPAL_CLASS(MyPlugin) with Info.plist
// NSPrincipalClass "MyPlugin".
#define PEL_OUTPUT_PLUGIN_PRINCIPAL_CLASS(ClassName)                                              \
    extern "C" __attribute__((visibility("default"))) PelOutputPlugin* ClassName##_PelPluginCreate( \
        int hostAbi) {                                                                          \
        return hostAbi == PEL_OUTPUT_PLUGIN_ABI ? new ClassName : nullptr;                      \
    }
