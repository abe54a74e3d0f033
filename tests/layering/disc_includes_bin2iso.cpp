// Must not compile: the disc library cannot see bin2iso, one of the programs that use it.
#include "convert.h"
