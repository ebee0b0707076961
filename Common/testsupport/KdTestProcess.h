// Child programs for tests that need another process (the virtual scanner daemon, its
// control tool). A child dies with the test program, so a failed test never leaves one
// behind.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kdtest {

// Starts args[0] with args (no shell), standard output to /dev/null. Returns the child's
// pid, or -1 when fork failed.
pid_t spawn(const std::vector<std::string>& args);

// Sends `signal` (none when 0) and waits up to 5 s for the child to end, then kills it.
void reap(pid_t pid, int signal);

}  // namespace kdtest
