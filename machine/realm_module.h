// The strategic program's native layer for its process: init, parking and
// restoring its data segment around a fight, the exit that starts a fight
// and resumes afterwards, the out-of-memory end and its DOS memory blocks.
#pragma once

#include <cstdint>

#include "machine/module_links.h"

constexpr uint32_t REALM_IMAGE_SIZE = 38752;

// Set by the strategic program's fight hand-over once it has parked its
// image and saved its registers; the resume point is its catch of
// RealmResumeJump.
extern uint8_t realm_hand_over_armed;
extern uint16_t realm_park_segment;

void mod_realm_init(uint8_t* image, uint16_t data_segment, uint16_t hand_over, RealmModuleLink* link);
RealmModuleLink* mod_realm_link();
void mod_realm_park_image(uint16_t segment);
void mod_realm_restore_image(uint16_t segment);
[[noreturn]] void mod_realm_exit(int code);
[[noreturn]] void mod_realm_out_of_memory(uint16_t text_offset, uint16_t second_text_offset);

uint16_t dos_realm_alloc_block(uint16_t paragraphs);
void dos_realm_free_block(uint16_t segment);
int dos_realm_resize_block(uint16_t segment, uint16_t paragraphs);
