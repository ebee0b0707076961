// Finding and loading data-source bundles: "<name>.ds" folders that hold a shared object
// exporting DS_Entry.
#pragma once

#include <string>
#include <vector>

#include "kd/Twain.h"

namespace kd::twain::dsm {

// The bundle folders in `folder`, in name order; nothing when it cannot be read.
std::vector<std::string> findBundles(const std::string& folder);

// The module binary inside a bundle: a shared object (by name or by its ELF header),
// preferring one named after the bundle. "" when there is none.
std::string findModuleBinary(const std::string& bundle);

struct LoadedModule {
  void* handle = nullptr;
  DSENTRYPROC entry = nullptr;
};

// Loads the module and finds its DS_Entry. On failure returns false and says why in
// `error`. A module file that anyone may overwrite is refused.
bool loadModule(const std::string& binary, LoadedModule& out, std::string& error);

// "twain" beside the shared object this code is linked into; "" when it cannot be found.
std::string defaultSourceFolder();

}  // namespace kd::twain::dsm
