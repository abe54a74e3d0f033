#pragma once
// The file behind a loop device: writing the device writes that file, so a loop device and
// its backing file are one file to every same-file refusal.

#include <sys/stat.h>

// When st describes a loop device (or a partition of one), gives true with what its backing
// file is (device and inode) in backing; false for anything else or when it cannot be told.
bool loop_backing_file(const struct stat& st, struct stat* backing);
