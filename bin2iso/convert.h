#pragma once
// Converting a CD image (cue sheet, CloneCD, CHD, raw or ISO image) into an ISO 9660 image of
// 2048-byte sectors holding its data track.

// Converts input into output; prints what it does, its warnings and any error, and gives the
// exit status: 0 when the image was written, 1 when not. Without sync the image is not made
// durable, and output must be a new name.
int convert_image(const char* input, const char* output, bool sync = true);
