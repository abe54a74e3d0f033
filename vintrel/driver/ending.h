#pragma once
// How a command's flow ends the process when a signal interrupted it.

// Ends the process by the signal that arrived, as if it had not been caught (status 128+n).
[[noreturn]] void end_by_interruption();
