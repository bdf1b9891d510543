// The saved games: one file of six slots of 1275 bytes, each a signature,
// the player's description, the first 820 bytes of the HandOverRecord and
// 52 blocks of the data segment; the dialog that lists the slots and saves
// into one or restores from one, through a buffer that holds the file.
#pragma once

#include <cstdint>

// The dialog (mode: 0 save, 1 restore during play, 2 restore at start-up)
// -> AX 1 when a game was saved or restored, else 0.
void realm_save_restore();
// (slot) -> AX 1 when the file was written, 0 when the old file stayed.
void realm_write_save();
// (slot, mode): the running game taken out of the slot.
void realm_read_save();
// (name, offset, segment, length) -> AX the bytes written, 0 on failure.
void realm_write_file();
// (text): the text in message 107.
void realm_show_text();
// (offset, length): one block into or out of the buffer at its cursor.
void store_save_block();
void restore_save_block();

// The file and its slots.
constexpr uint16_t SAVE_SLOT_SIZE = 1275;
constexpr uint16_t SAVE_FILE_SIZE = 7650;
constexpr uint16_t SAVE_BUFFER_SIZE = 10200; // eight slots
constexpr int SAVE_SLOTS = 6;
constexpr uint16_t SAVE_SLOT_DESCRIPTION = 4, SAVE_SLOT_HAND_OVER = 35, SAVE_SLOT_BLOCKS = 855,
                   SAVE_SLOT_SPARE = 1274;
constexpr int SAVE_DESCRIPTION_CHARS = 30;
constexpr uint16_t SAVE_HAND_OVER_BYTES = 820;

// Data-segment words of the saved games.
constexpr uint16_t REALM_SAVE_SIGNATURE = 9952; // two words
constexpr uint16_t REALM_SAVE_BUFFER_SEGMENT = 31644;
constexpr uint16_t REALM_SAVE_BUFFER_PTR = 15952;
constexpr uint16_t REALM_SAVE_SLOT_SIZE_WORD = 15876, REALM_SAVE_FILE_SIZE_WORD = 15910;
constexpr uint16_t REALM_SAVE_SLOT_PTRS = 15812, REALM_SAVE_DESC_PTRS = 15878,
                   REALM_SAVE_HANDOVER_PTRS = 15920, REALM_SAVE_BLOCK_PTRS = 15844;
constexpr uint16_t REALM_SAVE_STORE_CURSOR = 15916, REALM_SAVE_READ_CURSOR = 15912;
constexpr uint16_t REALM_SAVE_SLOTS_SHOWN = 31536;
constexpr uint16_t REALM_MENU_FLAGS_PTR = 28402;
constexpr uint16_t REALM_MESSAGE_TEXT_PTR = 29518;
// The dialog's texts.
constexpr uint16_t REALM_SAVE_REFUSED_TEXT = 9368, REALM_RESTORE_REFUSED_TEXT = 9422,
                   REALM_DOS_REFUSED_TEXT = 9479, REALM_SAVE_BUFFER_NAME = 9529, REALM_SAVE_READ_NAME = 9540,
                   REALM_EMPTY_SLOT_TEXT = 9553, REALM_SAVE_HEADING = 9566, REALM_SAVE_LINE1 = 9634,
                   REALM_SAVE_LINE2 = 9671, REALM_RESTORE_HEADING = 9695, REALM_RESTORE_LINE1 = 9763,
                   REALM_RESTORE_LINE2 = 9801, REALM_EMPTY_SLOT_MESSAGE = 9824, REALM_EMPTY_SLOT_LINE1 = 9874,
                   REALM_EMPTY_SLOT_LINE2 = 9912, REALM_SAVE_WRITE_NAME = 9988, REALM_BLOCK_ROOM_TEXT = 10001,
                   REALM_LINE0_EARLY = 10052, REALM_LINE0_SENT_HOME = 10069, REALM_LINE0_CLAIM = 10086;
constexpr uint16_t REALM_SAVE_PALETTE_A = 9972, REALM_SAVE_PALETTE_B = 9956;

// The blocks of a slot: the data-segment offset (or the word holding it)
// and the length, in the order of the file.
struct SaveBlock {
    uint16_t source;
    uint16_t length;
    bool through_pointer; // source is the word that holds the block's offset
};
constexpr int SAVE_BLOCK_COUNT = 52;
extern const SaveBlock save_blocks[SAVE_BLOCK_COUNT];
// Slot offset of block n (0 for the first).
uint16_t save_block_offset(int n);

// The checks a slot passes before a restore takes it: 1275 bytes of a
// slot that carries the signature.
bool save_slot_sound(const uint8_t* slot);
