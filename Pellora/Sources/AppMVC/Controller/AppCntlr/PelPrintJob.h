// PelPrintJob: printing a print job's pages in state 302 (PelPrintOperation over the page
// reader). Reaches the page list, the current job, the state and the printing hooks through
// the controller's public front.
#pragma once

class AppMainCntlr;
class PelPageImageReader;

class PelPrintJob {
public:
    PelPrintJob(AppMainCntlr& cntlr, PelPageImageReader& pageReader) : mCntlr(cntlr), mPageReader(pageReader) {}
    PelPrintJob(const PelPrintJob&) = delete;
    PelPrintJob& operator=(const PelPrintJob&) = delete;

    // Main thread: prints every page of the run with the current job's print settings, shows
    // a failure, and posts 306 or 308.
    void exePrintImgFiles();

private:
    AppMainCntlr& mCntlr;
    PelPageImageReader& mPageReader;
};
