#pragma once
// How vintrel ends the process when memory cannot be had (an interrupted run ends by
// end_by_interruption of fileio/interrupt.h).

// Ends the process when memory cannot be had (the handler of a failed allocation): one error
// line, status 1. What the run left behind is what an interrupted run leaves: an empty new
// image, at most a hidden temporary file that the next run onto that name removes, and a
// patch in place never half done, since its record changes only after its bytes are there.
[[noreturn]] void end_out_of_memory();
