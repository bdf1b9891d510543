// SHA-256 of a byte string, as lower-case hex: the golden hashes of the
// tests' generated data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string sha256_hex(const std::vector<uint8_t>& bytes);
