// `velc --list`: a readable listing of an overlay file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

// The listing of an overlay image: header fields, pool, symbols, procedures,
// then each statement with its word position. False (with `error` set) when
// the image is not an overlay file.
bool ListOverlay(const std::vector<uint8_t>& image, std::string& out, std::string& error);

}  // namespace vel
