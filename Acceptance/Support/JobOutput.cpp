#include "JobOutput.h"

#include <QDir>

#include "KdTestEnv.h"
#include "PelFuncSettingMdl.h"

namespace acceptance {

QString FreshFolder(const char* name) {
    const QString path = QString::fromStdString(kdtest::privateHome()) + QLatin1Char('/') + QLatin1String(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

void SaveIntoOneFile(PelJobListSettingMdl& job, JobFile format, const QString& folder) {
    job.setJList_FunctionType(0);
    auto func = job.jList_FuncSettingMdl();
    if (format == JobFile::Tiff) {
        func->setFileFormatType(1, 0);
        func->setFF_MultiType_TIFF(0, 0);
    } else {
        func->setFileFormatType(0, 0);
        func->setFF_MultiType_PDF(0, 0);
        func->setIsAddOCR(true, 0);
    }
    func->setSaveType(3, 0);
    func->setFileSavePath(folder, 0);
    func->setIsUseFNSetting(false, 0);
    func->setFreeFileName(QStringLiteral("pages"), 0);
}

}  // namespace acceptance
