// Gives a test program a private, empty home: HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_RUNTIME_DIR (mode 0700) and TMPDIR all point into one fresh folder that is removed
// when the program ends. Settings and files written by the code under test never touch the
// real user's folders, and every run starts from nothing.
#pragma once

#include <string>

namespace kdtest {

// Creates the folder and sets the variables. Call once, before anything reads them.
void setUpPrivateHome();

// The fresh folder (empty before setUpPrivateHome).
const std::string& privateHome();

// Removes the folder and everything in it.
void tearDownPrivateHome();

}  // namespace kdtest
