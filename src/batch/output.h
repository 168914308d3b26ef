// Standard output of rhox-batch, checked: a result that could not be written
// (a full disk, a closed stream) is an error, as in any tool of a pipeline.
#pragma once

#include <string_view>

namespace rhox::batch {

// To be called first thing in main(): a standard stream (0, 1 or 2) that the
// caller left closed is held by a descriptor that refuses its direction
// (writes to a closed standard output fail), so that no file the program
// opens later takes its number and receives the output.
void HoldClosedStandardStreams();

// Writes `data` to standard output and flushes it. When that fails, says
// "rhox-batch: write error: REASON" on standard error and returns false.
bool WriteOutput(std::string_view data);

// The exit status of a write failure.
inline constexpr int kWriteErrorStatus = 1;

}  // namespace rhox::batch
