// Whether a picture file holds the whole picture its header promises: a
// decoder given a cut or damaged file often fills the rest with black and
// says nothing. Knows PNG, JPEG, BMP, GIF and binary PNM; other formats are
// left to their decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "" when the file is complete (or of a format not checked here), otherwise
// why not, for the user ("cut short: ...", "damaged: ...").
std::string ImageFileProblem(const uint8_t* data, size_t size);
