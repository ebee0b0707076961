// The output side of an acceptance job: a save folder in the private home and the job's
// "Save as File" settings for one multi-page TIFF or PDF file.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "PageImage.h"
#include "PelJobListSettingMdl.h"
#include "PelScanSettingMdl.h"

namespace acceptance {

enum class JobFile { Tiff, Pdf };

// A fresh, empty folder in the private home.
QString FreshFolder(const char* name);

// Makes the job save every page into one file of `format` in `folder` (PDF with a text layer).
void SaveIntoOneFile(PelJobListSettingMdl& job, JobFile format, const QString& folder);

// Plugs the scanner in with `sheets`, scans them all in one job whose scan settings
// `configure` sets into one TIFF file and loads its pages; no pages and the reason in
// *failure when anything failed.
std::vector<Page> ScanIntoOneTiff(const QStringList& sheets, const std::function<void(PelScanSettingMdl&)>& configure,
                                  std::string* failure);
// The same in one grey job of `readerSide`.
std::vector<Page> ScanGreyIntoOneTiff(const QStringList& sheets, int readerSide, std::string* failure);

}  // namespace acceptance
