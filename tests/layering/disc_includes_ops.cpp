// Must not compile: the disc library cannot see the operations of a program above it.
#include "ops/console.h"
