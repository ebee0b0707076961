// The bounded run of a harness, for builds without libFuzzer (and for CI): a fixed number of
// inputs made by mutating the harness's seeds with a seeded generator, so a run is the same
// every time and a failure can be replayed.
//
//   fuzz_<name> [--iterations N] [--seed S] [--max-len L] [--corpus DIR]
//                                                            the bounded run (default 1000, 1),
//                                                            from the seeds and DIR's files
//   fuzz_<name> FILE...                                     runs the given inputs once each
//   fuzz_<name> --write-seeds DIR                           writes the seeds as a corpus
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FuzzInput.h"

namespace {

using Bytes = std::vector<uint8_t>;

void mutate(Bytes& b, std::mt19937_64& rng, size_t maxLen) {
    const int steps = 1 + int(rng() % 8);
    for (int s = 0; s < steps; ++s) {
        const size_t at = b.empty() ? 0 : size_t(rng() % b.size());
        switch (rng() % 8) {
        case 0:  // flip a bit
            if (!b.empty()) b[at] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1:  // a random byte
            if (!b.empty()) b[at] = uint8_t(rng());
            break;
        case 2:  // an interesting value
            if (!b.empty()) {
                static const uint8_t kValues[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
                b[at] = kValues[rng() % sizeof kValues];
            }
            break;
        case 3:  // cut the end
            if (!b.empty()) b.resize(size_t(rng() % b.size()));
            break;
        case 4:  // insert bytes
            if (b.size() < maxLen) {
                const size_t n = 1 + rng() % 16;
                Bytes extra(n);
                for (auto& x : extra) x = uint8_t(rng());
                b.insert(b.begin() + std::ptrdiff_t(at), extra.begin(), extra.end());
            }
            break;
        case 5:  // erase bytes
            if (!b.empty()) b.erase(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(std::min(b.size(), at + 1 + rng() % 16)));
            break;
        case 6:  // a 32-bit word of all ones or a large count
            if (b.size() >= 4) {
                const size_t w = rng() % (b.size() - 3);
                const uint32_t v = (rng() & 1) ? 0xFFFFFFFFu : uint32_t(rng() % 0x10000);
                for (int i = 0; i < 4; ++i) b[w + size_t(i)] = uint8_t(v >> (8 * i));
            }
            break;
        default:  // copy a piece to another place
            if (b.size() > 2) {
                const size_t from = rng() % b.size(), n = 1 + rng() % std::min<size_t>(32, b.size() - from);
                const size_t to = rng() % (b.size() - n + 1);
                std::memmove(b.data() + to, b.data() + from, n);
            }
            break;
        }
    }
    if (b.size() > maxLen) b.resize(maxLen);
}

bool readFile(const char* path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long iterations = 1000;
    unsigned long long seed = 1;
    size_t maxLen = 1 << 16;
    std::vector<const char*> files;
    std::string corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--iterations" && i + 1 < argc)
            iterations = std::atol(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--corpus" && i + 1 < argc)
            corpus = argv[++i];
        else if (a == "--max-len" && i + 1 < argc)
            maxLen = size_t(std::atol(argv[++i]));
        else if (a == "--write-seeds" && i + 1 < argc) {
            const std::string dir = argv[++i];
            int n = 0;
            for (const Bytes& s : kdFuzzSeeds()) {
                std::ofstream(dir + "/seed-" + std::to_string(n++), std::ios::binary)
                    .write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size()));
            }
            std::printf("%d seeds written to %s\n", n, dir.c_str());
            return 0;
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: %s [--iterations N] [--seed S] [--max-len L] [--corpus DIR] | FILE... | --write-seeds DIR\n",
                         argv[0]);
            return 64;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (!files.empty()) {
        for (const char* f : files) {
            Bytes b;
            if (!readFile(f, b)) {
                std::fprintf(stderr, "cannot read %s\n", f);
                return 1;
            }
            LLVMFuzzerTestOneInput(b.data(), b.size());
        }
        std::printf("%zu inputs ran\n", files.size());
        return 0;
    }

    std::vector<Bytes> seeds = kdFuzzSeeds();
    if (!corpus.empty()) {
        // In name order, so a run is the same wherever the folder was checked out.
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(corpus, ec))
            if (entry.is_regular_file()) names.push_back(entry.path().string());
        if (ec) {
            std::fprintf(stderr, "cannot read the corpus %s: %s\n", corpus.c_str(), ec.message().c_str());
            return 1;
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            Bytes b;
            if (readFile(name.c_str(), b)) seeds.push_back(std::move(b));
        }
    }
    std::mt19937_64 rng(seed);
    for (const Bytes& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
    for (long i = 0; i < iterations; ++i) {
        Bytes b;
        if (seeds.empty() || rng() % 16 == 0) {
            b.resize(size_t(rng() % std::min<size_t>(maxLen, 4096)));
            for (auto& x : b) x = uint8_t(rng());
        } else {
            b = seeds[rng() % seeds.size()];
            mutate(b, rng, maxLen);
        }
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    std::printf("%zu seeds and %ld mutated inputs ran (seed %llu)\n", seeds.size(), iterations, seed);
    return 0;
}
