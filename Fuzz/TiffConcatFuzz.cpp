// The application's TIFF concatenation: two files as a job leaves them (the growing
// multi-page file and the next page), both from the input. ConcatTiff joins them, the walk
// of the joined chain must then succeed, and ConvertII rewrites the page in place.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "FuzzInput.h"
#include "PelTiffConcat.h"

namespace {

// A private folder for the two files of every run, removed at exit.
const std::string& Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kd-fuzz-tiff-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        static const std::string keep = pattern;
        std::atexit([] {
            std::remove((keep + "/dst.tif").c_str());
            std::remove((keep + "/src.tif").c_str());
            ::rmdir(keep.c_str());
        });
        return pattern;
    }();
    return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// A one-page grey little- or big-endian TIFF of w x h with its strip.
std::vector<uint8_t> Page(bool big, uint16_t w, uint16_t h) {
    std::vector<uint8_t> b;
    auto u16 = [&](uint16_t v) {
        if (big) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
        else { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
    };
    auto u32 = [&](uint32_t v) {
        if (big) { u16(uint16_t(v >> 16)); u16(uint16_t(v)); }
        else { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
    };
    const uint32_t pixels = uint32_t(w) * h;
    b.push_back(big ? 'M' : 'I');
    b.push_back(big ? 'M' : 'I');
    u16(42);
    u32(8 + pixels + (pixels & 1));
    for (uint32_t i = 0; i < pixels; ++i) b.push_back(uint8_t(i * 7));
    if (pixels & 1) b.push_back(0);
    const struct { uint16_t tag, type; uint32_t count, value; } entries[] = {
        {256, 3, 1, w}, {257, 3, 1, h}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
        {273, 4, 1, 8}, {277, 3, 1, 1}, {278, 3, 1, h}, {279, 4, 1, pixels},
    };
    u16(uint16_t(std::size(entries)));
    for (const auto& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        if (e.type == 3) { u16(uint16_t(e.value)); u16(0); }
        else u32(e.value);
    }
    u32(0);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kdfuzz::Input in(data, size);
    const size_t split = in.u16();
    const std::vector<uint8_t> rest = in.rest();
    const size_t cut = rest.empty() ? 0 : split % (rest.size() + 1);
    const std::string dst = Folder() + "/dst.tif", src = Folder() + "/src.tif";
    Write(dst, rest.data(), cut);
    Write(src, rest.data() + cut, rest.size() - cut);

    if (ConcatTiff(dst.c_str(), src.c_str()) == kPelTiffOK) {
        // A joined file is a whole chain.
        std::FILE* f = std::fopen(dst.c_str(), "rb");
        if (!f) std::abort();
        int32_t pages = -1;
        uint32_t next = 0, link = 0;
        int64_t length = 0;
        const int32_t rc = SearchLinkPos(f, &pages, &next, &link, &length);
        std::fclose(f);
        if (rc != kPelTiffOK || pages < 2) std::abort();
    }
    (void)ConvertII(src.c_str());
    std::FILE* f = std::fopen(src.c_str(), "rb");
    if (f) {
        int32_t pages = 1;
        uint32_t next = 0, link = 0;
        (void)SearchLinkPos(f, &pages, &next, &link, nullptr);
        (void)GetFileSize(f);
        std::fclose(f);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> kdFuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::pair<std::vector<uint8_t>, std::vector<uint8_t>> pairs[] = {
        {Page(false, 5, 3), Page(false, 4, 4)},
        {Page(false, 7, 2), Page(true, 3, 3)},
    };
    for (const auto& [a, b] : pairs) {
        std::vector<uint8_t> s{uint8_t(a.size()), uint8_t(a.size() >> 8)};
        s.insert(s.end(), a.begin(), a.end());
        s.insert(s.end(), b.begin(), b.end());
        seeds.push_back(std::move(s));
    }
    return seeds;
}
