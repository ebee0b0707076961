// PelJPEGWriter: the JPEG writer. A page bitmap (8-bit grey or 24-bit colour) becomes a new
// JPEG file with its resolution; the job's compression level sets the quality. Built on the
// job source and tells the page-written sink of every file (PelConcernPorts.h).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "PelConcernPorts.h"

class PelJPEGWriter {
public:
    PelJPEGWriter(const PelJobSource& jobs, PelPageWrittenSink& pageWritten) : mJobs(jobs), mPageWritten(pageWritten) {}
    PelJPEGWriter(const PelJPEGWriter&) = delete;
    PelJPEGWriter& operator=(const PelJPEGWriter&) = delete;

    // Writes the page as a new JPEG file at `path`. Throws "Err_JPEGInvalidParam" (fewer
    // than 8 bits), "Err_JPEGNotCreate", "NoErr_MailSizeOver".
    bool writeToJPEG(const QImage& imgRep, const QString& path, int index);
    // The JPEG quality factor of a compression level (1 best ... 4; others lowest).
    static float jpegQualityForLevel(int level);
    // The JPEG file of a page (8-bit grey or 24-bit colour) with its resolution; empty when
    // it cannot be encoded.
    static QByteArray jpegRepresentation(const QImage& imgRep, float quality);

private:
    const PelJobSource& mJobs;
    PelPageWrittenSink& mPageWritten;
};
