#pragma once
// How a command's flow ends the process when a signal interrupted it.

// Ends the process by the signal that arrived, as if it had not been caught (status 128+n).
[[noreturn]] void end_by_interruption();

// Ends the process when memory cannot be had (the handler of a failed allocation): one error
// line, status 1. What the run left behind is what an interrupted run leaves: an empty new
// image, at most a hidden temporary file that the next run onto that name removes, and a
// patch in place never half done, since its record changes only after its bytes are there.
[[noreturn]] void end_out_of_memory();
