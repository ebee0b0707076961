// Compressing a TIFF page that a data source wrote uncompressed.
#pragma once

#include <string>

#include "ScanOptions.h"

namespace twainscan {

// Rewrites the single-page TIFF at `path` with `compression`, in place and whole (a
// temporary file beside it, renamed over it). Grey and colour pages take the compression
// asked for; black-and-white pages take LZW or deflate as asked, and CCITT Group 4 for
// JPEG, which holds no bi-level pages. False with a message in *error.
bool CompressTiff(const std::string& path, Compression compression, std::string* error);

}  // namespace twainscan
