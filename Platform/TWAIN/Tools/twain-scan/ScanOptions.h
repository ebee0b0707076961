// Command-line options of twain-scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace twainscan {

enum class Transfer { File, Memory, Native };
enum class FileFormat { Tiff, Jpeg, Bmp };
// How TIFF pages are compressed after the transfer.
enum class Compression { None, Lzw, Deflate, Jpeg };

struct ScanOptions {
    bool help = false;
    bool version = false;
    bool list = false;
    std::string source;          // product name; empty: the first source
    std::string sourceFolder;    // empty: the manager's own folder
    std::optional<int> resolution;
    std::optional<uint16_t> pixelType;
    bool duplex = false;
    bool deskew = false;         // ICAP_AUTOMATICDESKEW
    bool autoSize = false;       // the scanner's own page-size detection
    int count = -1;              // CAP_XFERCOUNT; -1: every page
    std::string output = ".";
    FileFormat format = FileFormat::Tiff;
    Compression compression = Compression::None;
    Transfer transfer = Transfer::File;
    double timeoutSeconds = 300;
    bool verbose = false;
};

// Parses argv[1..]; false with a message in *error for anything it does not understand.
bool ParseOptions(const std::vector<std::string>& args, ScanOptions& out, std::string* error);

const char* UsageText();

// "twain-scan 1.0".
const char* VersionText();

// "tif", "jpg", "bmp".
const char* FileExtension(FileFormat format);

}  // namespace twainscan
