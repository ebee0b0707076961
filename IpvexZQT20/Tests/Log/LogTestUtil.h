/*
 * Moves whole files between disk and memory in binary mode, under the folder kdtest::privateHome()
 * gives, so that tests can compare exact bytes.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KdTestEnv.h"

namespace ipvextest {

inline std::string tempPath(const std::string& name) { return kdtest::privateHome() + "/" + name; }

// A file that cannot be opened reads as empty, just like one that holds nothing.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::string s = readText(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ipvextest
