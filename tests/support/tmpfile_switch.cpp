// The test build of vintrel makes its temporary files under hidden names, as on a file
// system without O_TMPFILE, when VINTREL_NO_TMPFILE is set.

#include <cstdlib>

extern "C" bool vintrel_tmpfile_off()
{
    return std::getenv("VINTREL_NO_TMPFILE") != nullptr;
}
