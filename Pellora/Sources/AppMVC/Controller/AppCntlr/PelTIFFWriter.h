// PelTIFFWriter: the TIFF writer. Each page is encoded as a one-page TIFF; a page that
// continues a file is written as a part file and appended with the application's own TIFF
// functions. Built on the job source, the output files being built and the run state, and
// tells the page-written sink of every page (PelConcernPorts.h).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "PelConcernPorts.h"

class PelTIFFWriter {
public:
    PelTIFFWriter(const PelJobSource& jobs, PelOutputFileStore& files, PelPageWrittenSink& pageWritten,
                  const PelRunState& run)
        : mJobs(jobs), mFiles(files), mPageWritten(pageWritten), mRun(run)
    {
    }
    PelTIFFWriter(const PelTIFFWriter&) = delete;
    PelTIFFWriter& operator=(const PelTIFFWriter&) = delete;

    // Compression codes, the values of the TIFF Compression tag.
    static constexpr int kTIFFCompressionNone = 1;
    static constexpr int kTIFFCompressionGroup3 = 3;
    static constexpr int kTIFFCompressionGroup4 = 4;
    // Bi-level pages taller than this are coded with Group 3.
    static constexpr int kTIFFGroup4MaxRows = 10000;

    // Writes page `index`: at `path` when it starts a new file, else appended to the file of
    // its group (entry g of the written-file list). Throws "Err_FileCreateFailed",
    // "Err_TIFFAddPage", "Err_NotFoundFile", "NoErr_MailSizeOver". isLastIndex is not used.
    bool writeToTIFF(QImage& imgRep, int imgBpp, const QString& path, int index, bool isLastIndex);
    // The part file of a continuing page: "childImg_<index>.tiff" in the "Multi" work folder;
    // the folder's own answer when it cannot be made.
    static QString childImgPathForMultiTiff(int index);
    // The compression a page gets.
    static int tiffCompressionFor(int imgBpp, int rows);
    // A one-page little-endian TIFF of the bitmap with its resolution; empty when it cannot
    // be encoded.
    static QByteArray tiffRepresentation(const QImage& imgRep, int compression);

private:
    const PelJobSource& mJobs;
    PelOutputFileStore& mFiles;
    PelPageWrittenSink& mPageWritten;
    const PelRunState& mRun;
};
