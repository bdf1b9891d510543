// Records of whole runs on the virtual clock: the hash of every frame's
// picture, the frame of each key read and the run's results, kept as small
// text files beside the tests. They pin what the game sees while the host's
// way of waiting changes; TESSARIN_REGENERATE_REFERENCES=1 writes them anew.
#pragma once

#include <cstdint>
#include <string>

class FakeHost;

// The picture the player sees (the planar frame or the bytes at A000h,
// through the DAC) as a 64-bit hash.
uint64_t screen_hash();

// The bytes of the hand-over block as a 64-bit hash.
uint64_t hand_over_hash();

// Compares the host's record (it must have recorded pictures) and the
// results' lines with the record at the path of the source tree, or writes
// it there when regenerating.
void expect_wait_record(const FakeHost& host, const std::string& relative_path, const std::string& results);
