// PelFileRenamer: rename and move after a job scan's confirm view (state 304), and the
// passing state 303. Reaches the written-file list, the current job and the state through
// the controller's public front.
#pragma once

class AppMainCntlr;

class PelFileRenamer {
public:
    explicit PelFileRenamer(AppMainCntlr& cntlr) : mCntlr(cntlr) {}
    PelFileRenamer(const PelFileRenamer&) = delete;
    PelFileRenamer& operator=(const PelFileRenamer&) = delete;

    // State 304 (its own thread): moves each written file to the name edited in the confirm
    // view, in the function's folder, never over an existing file; then posts 305 (mail,
    // application, plug-in), 306 (save) or 308 after a failure, which it reports itself.
    void renameAndMoveFiles();
    // State 303 (its own thread): writes nothing; moves the state on.
    void checkRotateAndRemakeImg();

private:
    AppMainCntlr& mCntlr;
};
