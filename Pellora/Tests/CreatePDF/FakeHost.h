// A controller stand-in for the PDF writer: settings, scan state, the mail check and the
// open flag and closed-file total, all visible to the test.
#pragma once

#include <vector>

#include "PelPdf.h"

struct FakePdfHost : PelPdfWriterHost {
    PelPdfSettings settings;
    bool executeScnState = false;
    bool mailCheckDue = false;
    uint64_t mailLimit = UINT64_MAX;  // bytes; reportMailSize answers "exceeded" above it
    std::vector<std::pair<int, uint64_t>> mailReports;
    bool open = false;
    uint64_t closedTotal = 0;

    PelPdfSettings pdfSettings() const override { return settings; }
    bool isExecuteScnState() const override { return executeScnState; }
    bool isMailSizeCheckDue() const override { return mailCheckDue; }
    bool reportMailSize(int index, uint64_t bytes) override {
        mailReports.emplace_back(index, bytes);
        return bytes > mailLimit;
    }
    bool isOpenPDF() const override { return open; }
    void setIsOpenPDF(bool o) override { open = o; }
    uint64_t writedFilesSizePDF() const override { return closedTotal; }
    void addWritedFilesSizePDF(uint64_t bytes) override { closedTotal += bytes; }
};
