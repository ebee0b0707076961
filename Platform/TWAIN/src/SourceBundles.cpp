/*
 * Finds data source bundles on disk and turns each into a callable entry point. The manager passes
 * a folder, its own or the default one, to findBundles, picks one binary per bundle with
 * findModuleBinary, and hands binaries it has not loaded yet to loadModule. Nothing here keeps
 * state between calls, and failures come back as empty results or an error text.
 */
#include "SourceBundles.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>

namespace fs = std::filesystem;

namespace kd::twain::dsm {

namespace {

// A file shorter than four bytes fails the read and counts as no match.
bool hasElfHeader(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<char, 4> magic{};
  if (!in.read(magic.data(), magic.size())) return false;
  return magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

bool looksLikeSharedObject(const fs::path& file) {
  const std::string name = file.filename().string();
  const bool byName = (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) ||
                      name.find(".so.") != std::string::npos;
  return byName || hasElfHeader(file);
}

}  // namespace

std::vector<std::string> findBundles(const std::string& folder) {
  std::vector<std::string> bundles;
  if (folder.empty()) return bundles;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return bundles;
  // Directory order is unspecified, so the sort below is what makes the listing, and thus the
  // manager's first source, repeatable.
  for (const fs::directory_entry& entry : it) {
    const fs::path& path = entry.path();
    if (path.extension() != ".ds") continue;
    std::error_code dirError;
    if (!entry.is_directory(dirError) || dirError) continue;
    bundles.push_back(path.string());
  }
  std::sort(bundles.begin(), bundles.end());
  return bundles;
}

std::string findModuleBinary(const std::string& bundle) {
  const std::string stem = fs::path(bundle).stem().string();
  // (rank, path): a file named after the bundle first, then any other shared object.
  std::vector<std::tuple<int, std::string>> candidates;
  std::error_code ec;
  fs::recursive_directory_iterator it(bundle, fs::directory_options::skip_permission_denied,
                                      ec);
  if (ec) return {};
  for (fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // Direct children of the bundle have depth 0, so files up to three folders down are examined
    // and deeper folders are not entered.
    if (it.depth() >= 3) it.disable_recursion_pending();
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || typeError) continue;
    const fs::path& path = it->path();
    if (!looksLikeSharedObject(path)) continue;
    const std::string name = path.filename().string();
    // For "foo.ds", "libfoo.so.2" gets rank 0 and "helper.so" rank 1; equal ranks are settled by
    // path order.
    const bool named = name == stem || name == stem + ".so" || name == "lib" + stem + ".so" ||
                       name.rfind(stem + ".so.", 0) == 0 ||
                       name.rfind("lib" + stem + ".so.", 0) == 0;
    candidates.emplace_back(named ? 0 : 1, path.string());
  }
  if (candidates.empty()) return {};
  std::sort(candidates.begin(), candidates.end());
  return std::get<1>(candidates.front());
}

bool loadModule(const std::string& binary, LoadedModule& out, std::string& error) {
  struct stat st {};
  if (::stat(binary.c_str(), &st) != 0) {
    error = binary + ": cannot be read";
    return false;
  }
  // Must come before dlopen, which already runs the module's initializers.
  if ((st.st_mode & S_IWOTH) != 0) {
    error = binary + ": refused, the file is writable by others";
    return false;
  }
  ::dlerror();
  // RTLD_NOW makes unresolved symbols fail here instead of in a later call; RTLD_LOCAL keeps one
  // module's symbols from resolving another's.
  void* handle = ::dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : binary + ": cannot be loaded";
    return false;
  }
  void* symbol = ::dlsym(handle, "DS_Entry");
  if (symbol == nullptr) {
    error = binary + ": no DS_Entry";
    ::dlclose(handle);
    return false;
  }
  // On success the library stays loaded, as the entry pointer is valid only while it is.
  out.handle = handle;
  out.entry = reinterpret_cast<DSENTRYPROC>(symbol);
  return true;
}

std::string defaultSourceFolder() {
  Dl_info info{};
  // Looks up this function's own address to learn which library file contains it; an empty result
  // makes findBundles return no bundles.
  if (::dladdr(reinterpret_cast<void*>(&defaultSourceFolder), &info) == 0 ||
      info.dli_fname == nullptr)
    return {};
  std::error_code ec;
  fs::path library = fs::weakly_canonical(fs::path(info.dli_fname), ec);
  if (ec) library = fs::path(info.dli_fname);
  return (library.parent_path() / "twain").string();
}

}  // namespace kd::twain::dsm
