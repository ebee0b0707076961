/*
 * Turns the command line into a ScanOptions and holds the fixed texts of the program. ParseOptions
 * walks the arguments once, storing each option as it meets it, and checks how options fit
 * together only after the last one. Numbers go through ParseInt, which accepts a value only if the
 * whole text is a number within the given range. Nothing is printed here: errors go back as a
 * message and a false result.
 */
#include "ScanOptions.h"

#include <charconv>

namespace twainscan {

namespace {
// Leaves `out` alone unless the text passes every check.
bool ParseInt(const std::string& text, int lo, int hi, int& out) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character it cannot use, so "300dpi" is caught by p != end.
    // Empty text, a leading space or plus sign, and a number too big for int are refused as well.
    if (ec != std::errc() || p != end || v < lo || v > hi) return false;
    out = v;
    return true;
}
}  // namespace

// One string joined from adjacent literals. The defaults and choices it names are set in
// ScanOptions and ParseOptions, so a change there needs one here. Some accepted spellings, such as
// -h, -v, --grey and zip, are not listed.
const char* UsageText() {
    return "usage: twain-scan [options]\n"
           "  --list                 list the data sources and exit\n"
           "  --source NAME          open the source with this product name (default: the first)\n"
           "  --source-folder DIR    look for data sources in DIR instead of lib/twain\n"
           "  --resolution N         resolution in dots per inch\n"
           "  --color | --gray | --bw  pixel type\n"
           "  --duplex               scan both sides\n"
           "  --deskew               straighten slanted pages (ICAP_AUTOMATICDESKEW)\n"
           "  --auto-size            pages at the size of each sheet, as the scanner finds it\n"
           "  --count N              pages to transfer (default -1: every page)\n"
           "  --output DIR           folder for the pages (default: the current folder)\n"
           "  --format tiff|jpeg|bmp file format of a file transfer (default tiff)\n"
           "  --compression none|lzw|deflate|jpeg\n"
           "                         compression of TIFF pages (default none); with jpeg,\n"
           "                         black-and-white pages are compressed as CCITT Group 4\n"
           "  --transfer file|memory|native\n"
           "                         file transfer (default), memory transfer written as\n"
           "                         PNM (page-001.pbm, .pgm or .ppm), or native transfer\n"
           "                         of the source's bitmap written as BMP (page-001.bmp)\n"
           "  --timeout SECONDS      give up waiting for a page after this long (default 300);\n"
           "                         a call into the source that never returns ends the\n"
           "                         program 10 s later\n"
           "  --verbose              say what is sent to the source\n"
           "  --help                 print this summary and exit\n"
           "  --version              print the version and exit\n"
           "Pages are written as page-001.tif, page-002.tif, ...\n"
           "Exit status: 0 done, 1 TWAIN or file failure or no scanner found, 2 bad usage, 3 the\n"
           "scanner reported a fault (paper jam, cover open, double feed, no paper, scanner\n"
           "unplugged, busy or not answering, a broken exchange, another device; named in one\n"
           "line on the standard error), 4 timed out.\n";
}

// KD_VERSION must be a string literal, since it is joined to the text before it by the compiler.
const char* VersionText() { return "twain-scan " KD_VERSION; }

// Gives the extension without a dot. Tiff leaves the switch for the last return, which also
// answers for a value outside the enumeration. With no default case, a compiler can warn when a
// new format is not handled.
const char* FileExtension(FileFormat format) {
    switch (format) {
    case FileFormat::Jpeg: return "jpg";
    case FileFormat::Bmp: return "bmp";
    case FileFormat::Tiff: break;
    }
    return "tif";
}

// `out` is filled in place and not reset first: options not given keep the caller's values, and
// after a failure those read before the bad one remain set. When an option is repeated, the last
// one wins.
bool ParseOptions(const std::vector<std::string>& args, ScanOptions& out, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        // Stays bound to the option's own name even after `value` has moved i on to the next
        // argument.
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, which lets "--count -1" work; it also
        // means that "--output --duplex" names a folder called "--duplex". Moving i on keeps the
        // loop from reading the value as an option.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later in the line still fails the call.
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (a == "--list") {
            out.list = true;
        } else if (a == "--source") {
            // An empty name is refused because an empty `source` already stands for the first
            // source.
            if (!value(v) || v.empty()) return fail("--source needs a product name");
            out.source = v;
        } else if (a == "--source-folder") {
            if (!value(v) || v.empty()) return fail("--source-folder needs a folder");
            out.sourceFolder = v;
        } else if (a == "--resolution") {
            int n = 0;
            // The order of the tests matters: ParseInt runs only once `value` has filled v.
            if (!value(v) || !ParseInt(v, 1, 32767, n)) return fail("--resolution needs a number from 1 to 32767");
            out.resolution = n;
        } else if (a == "--color" || a == "--colour") {
            out.pixelType = 2;
        } else if (a == "--gray" || a == "--grey") {
            out.pixelType = 1;
        } else if (a == "--bw") {
            // Zero is a real choice here; a page type that was not asked for is an empty optional,
            // so test has_value and not the number.
            out.pixelType = 0;
        } else if (a == "--duplex") {
            out.duplex = true;
        } else if (a == "--deskew") {
            out.deskew = true;
        } else if (a == "--auto-size") {
            out.autoSize = true;
        } else if (a == "--count") {
            int n = 0;
            // The range runs from -1 to 32767, so zero has to be excluded by itself.
            if (!value(v) || !ParseInt(v, -1, 32767, n) || n == 0)
                return fail("--count needs -1 or a number from 1 to 32767");
            out.count = n;
        } else if (a == "--output") {
            if (!value(v) || v.empty()) return fail("--output needs a folder");
            out.output = v;
        } else if (a == "--format") {
            if (!value(v)) return fail("--format needs tiff, jpeg or bmp");
            // The short spellings are stored as the same value as the long ones, so later code
            // sees only the enumerator.
            if (v == "tiff" || v == "tif") out.format = FileFormat::Tiff;
            else if (v == "jpeg" || v == "jpg") out.format = FileFormat::Jpeg;
            else if (v == "bmp") out.format = FileFormat::Bmp;
            else return fail("--format needs tiff, jpeg or bmp, not '" + v + "'");
        } else if (a == "--compression") {
            if (!value(v)) return fail("--compression needs none, lzw, deflate or jpeg");
            if (v == "none") out.compression = Compression::None;
            else if (v == "lzw") out.compression = Compression::Lzw;
            else if (v == "deflate" || v == "zip") out.compression = Compression::Deflate;
            else if (v == "jpeg" || v == "jpg") out.compression = Compression::Jpeg;
            else return fail("--compression needs none, lzw, deflate or jpeg, not '" + v + "'");
        } else if (a == "--transfer") {
            if (!value(v)) return fail("--transfer needs file, memory or native");
            if (v == "file") out.transfer = Transfer::File;
            else if (v == "memory") out.transfer = Transfer::Memory;
            else if (v == "native") out.transfer = Transfer::Native;
            else return fail("--transfer needs file, memory or native, not '" + v + "'");
        } else if (a == "--timeout") {
            int n = 0;
            // The upper limit of 86400 seconds is one day.
            if (!value(v) || !ParseInt(v, 1, 86400, n)) return fail("--timeout needs a number of seconds");
            out.timeoutSeconds = n;
        } else if (a == "--verbose" || a == "-v") {
            out.verbose = true;
        } else {
            // Reached by plain words without dashes too, and by the joined form "--count=5", as
            // names are compared whole.
            return fail("unknown option '" + a + "'");
        }
    }
    // Checked after the loop so that the order of options makes no difference: "--compression lzw
    // --format jpeg" fails either way round. "--compression none" goes with any format and
    // transfer.
    if (out.compression != Compression::None && (out.transfer != Transfer::File || out.format != FileFormat::Tiff))
        return fail("--compression applies to TIFF files (--format tiff, file transfer)");
    return true;
}

}  // namespace twainscan
