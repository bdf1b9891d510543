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
// The emulated screen as the player sees it: the 320x200 bytes at A000h
// through the VGA's DAC, as a binary PPM.
std::vector<uint8_t> screen_ppm();
// A 320x200 page of one byte a pixel at segment:0, colours 0 to 15 as the
// EGA's and the rest a spread of hues, as a binary PPM.
std::vector<uint8_t> page_ppm(uint16_t segment);
