// The strategic program's own file layer on the game folder: the file
// routines of its C library (open, create, read, write, close, intdos,
// int86 and the streams) as native routines on data-segment offsets. Unlike
// the DOS emulation of the other programs it writes: saved games and the end
// table. A created file is written beside its target and renamed over it at
// close, so a failed save never destroys the old file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "machine/pc/game_files.h"
#include "machine/programs/modules.h"

constexpr int REALM_HANDLE_COUNT = 20;
constexpr int REALM_FIRST_FILE_HANDLE = 5;

// The strategic program's stream records in its data segment
// (REALM_DATA_SEGMENT): 8 bytes each from DS:3518h, up to the record whose
// offset the word DS:3630h holds.
constexpr uint16_t REALM_STREAMS_FIRST = 13592;
constexpr uint16_t REALM_STREAMS_END_WORD = 13872;
// A stream record's fields.
constexpr uint16_t REALM_STREAM_FLAG = 6;
constexpr uint16_t REALM_STREAM_FILE = 7;
constexpr uint8_t REALM_STREAM_IN_USE = 0x83;

// The game folder and the files_writable byte are the strategic module's
// link's; without a link the folder is "." and nothing is written.

// The game-folder file whose listing name equals the name in any case,
// opened for binary reading; none when there is no such file (why, when
// asked, says why: an entry of that name may be there and not open).
std::FILE* dos_realm_find_file(const char* name, RegularFileOpen* why = nullptr, int* error = nullptr);

uint16_t dos_realm_open(uint16_t name_offset, uint16_t access, uint16_t handle_offset);
uint16_t dos_realm_create(uint16_t name_offset, uint16_t attribute, uint16_t handle_offset);
uint16_t dos_realm_close_handle(uint16_t handle);
uint16_t dos_realm_read(uint16_t handle, uint16_t offset, uint16_t segment, uint16_t count,
                        uint16_t count_offset);
uint16_t dos_realm_write(uint16_t handle, uint16_t offset, uint16_t segment, uint16_t count,
                         uint16_t count_offset);
uint16_t dos_realm_intdos(uint16_t in_offset, uint16_t out_offset);
uint16_t dos_realm_int86(uint8_t interrupt_number, uint16_t in_offset, uint16_t out_offset);
uint16_t dos_realm_fopen(uint16_t name_offset, uint16_t mode_offset);
uint16_t dos_realm_fclose(uint16_t stream_offset);
uint16_t dos_realm_fread(uint16_t buffer_offset, uint16_t size, uint16_t count, uint16_t stream_offset);
uint16_t dos_realm_fwrite(uint16_t buffer_offset, uint16_t size, uint16_t count, uint16_t stream_offset);
void dos_realm_print_message(uint16_t text_offset);

// Closes every file of the strategic program's file table (completing the
// files it was writing) and empties the slots.
void dos_realm_close_all_handles();
// Every handle closed; a file still being written is abandoned and its
// target kept as it was. REALM_DEBUG_FILES is read afresh.
void mod_realm_files_reset();
// Removes the temporaries that copies killed while they saved left in the
// game folder, of any name the program may create but others (in any case:
// another writer's file of such a name), by pc_user_file_remove_stale's
// rules; for the host's start.
void dos_realm_remove_stale_temporaries(const char* game_folder, const char* others);
// Whether a handle of the table holds a file (for tests and traces).
bool dos_realm_handle_open(int handle);
