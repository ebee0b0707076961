// Rename and move: after the confirm view of a job scan the written files get the names the
// user edited there, in the folder of the job's function. Collisions add or raise a number
// (the running number of the writers is not used); files moved before a failure keep their
// new names and the written-file list follows them.
#include "PelFileRenamer.h"

#include "AppMainCntlr.h"

#include <QFileInfo>

#include "KD_Func.h"
#include "KD_Message.h"
#include "KdFileSystem.h"
#include "PelError.h"
#include "PelUtilsMethod.h"

namespace {

[[noreturn]] void raise(const char* key) { throw PelError(QString::fromLatin1(key)); }

QString extensionOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

// An edited name stays one plain file name inside the folder.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

bool somethingAt(const QString& path) {
    return KdFileSystem::entryKind(path) != KdFileSystem::EntryKind::Missing;
}

}  // namespace

void PelFileRenamer::checkRotateAndRemakeImg() { mCntlr.sendAppState(); }

void PelFileRenamer::renameAndMoveFiles() {
    const std::optional<QStringList> written = mCntlr.cpyWriteFilePathArray();
    const std::optional<QStringList> names = mCntlr.tmpWriteFileNameArray();
    const int funcType = mCntlr.curFuncTypeApp();
    QStringList current = written.value_or(QStringList());
    bool movedAny = false;
    bool failed = false;
    try {
        const auto func = mCntlr.curFuncMdlApp();
        const QString folder = AppMainCntlr::outputFolderForFunc(funcType, func.get(), PelFuncSettingMdl::fIndexByFType(funcType));
        if (folder.isEmpty() || !KD_Func::isDirectory(folder) || current.isEmpty() || !names || names->isEmpty())
            raise("Err_NotFoundFile");
        if (names->size() > current.size()) raise("Err_UnknownError");

        QStringList newPaths;
        for (qsizetype i = 0; i < names->size(); ++i) {
            if (!isPlainName(names->at(i))) raise("Err_NotMakePath");
            newPaths.append(folder + QLatin1Char('/') + names->at(i) + extensionOf(current.at(i)));
        }
        if (newPaths.size() != current.size()) raise("Err_NotMakePath");

        for (qsizetype i = 0; i < newPaths.size(); ++i) {
            const QString& from = current.at(i);
            if (newPaths.at(i) == from) continue;
            const QString to = mCntlr.checkFilePath(newPaths.at(i), true);
            if (to.isEmpty()) raise("Err_MakeFileNameFailed");
            if (!PelUtilsMethod::enhancedMovePath(from, to)) raise(somethingAt(from) ? "Err_NotMakePath" : "Err_NotFoundFile");
            if (somethingAt(from)) KD_Func::isRemoveFile(from);
            current[i] = to;
            movedAny = true;
        }
    } catch (...) {
        failed = true;
        if (movedAny) mCntlr.setWriteFilePathArray(current);
        const std::exception_ptr error = std::current_exception();
        mCntlr.performOnMainWaiting([error] { KD_Message::showErrorPanel(error); });
    }
    if (!failed && movedAny) mCntlr.setWriteFilePathArray(current);
    const int next = failed ? AppMainCntlr::kStateOutputFailed2 : (funcType != PelFuncSettingMdl::FuncSave ? AppMainCntlr::kStateHandOver : AppMainCntlr::kStateDone);
    mCntlr.setAppStateNum(next);
}
