// The drawing tests' reference pictures: a binary PPM of a small synthetic
// scene, kept in the source tree and compared byte for byte. The
// environment variable TESSARIN_REGENERATE_REFERENCES=1 writes the
// reference anew instead (only when the drawing is meant to change); the
// test is then reported as skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The path of a file of the source tree (TESSARIN_SOURCE_DIR, or the tree
// this file was compiled from).
std::string reference_source_path(const std::string& relative_path);

// Compares the picture with the reference at the path relative to the
// source tree, or writes it there when regenerating.
void expect_reference_image(const std::string& relative_path, const std::vector<uint8_t>& ppm);
