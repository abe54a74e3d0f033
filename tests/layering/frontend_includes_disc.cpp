// Must not compile: the front-end runs the programs and never reads an image itself.
#include "disc/volume_map.h"
