// Must not compile: fileio, the lowest layer, cannot see the disc library above it.
#include "disc/image.h"
