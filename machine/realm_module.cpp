// The strategic program's process layer. A fight runs nested inside the
// program's exit call; afterwards the program is loaded afresh, restores its
// parked image and jumps back to where it asked for the fight.
#include "machine/realm_module.h"

#include <cstdio>
#include <cstdlib>

#include "machine/arena.h"
#include "machine/callback_stack.h"
#include "machine/hooks.h"
#include "machine/jumps.h"
#include "machine/memory.h"
#include "machine/modules.h"

uint8_t realm_hand_over_armed = 0;
uint16_t realm_park_segment = 0;

namespace {
RealmModuleLink* realm_link = nullptr;
}

void mod_realm_init(uint8_t* image, uint16_t data_segment, uint16_t hand_over, RealmModuleLink* link)
{
    data_segment_image = image;
    current_data_segment = data_segment;
    hand_over_segment = hand_over;
    realm_link = link;
    // The strategic program's software interrupts go straight to the machine.
    runtime_hooks.interrupt_hook = nullptr;
}

RealmModuleLink* mod_realm_link()
{
    return realm_link;
}

void mod_realm_park_image(uint16_t segment)
{
    realm_park_segment = segment;
    pc_copy_in(segment, 4, pc_mem(REALM_DATA_SEGMENT, 0), REALM_IMAGE_SIZE);
    pc_write16(segment, 0, callback_stack_top);
}

void mod_realm_restore_image(uint16_t segment)
{
    pc_copy_out(pc_mem(REALM_DATA_SEGMENT, 0), segment, 4, REALM_IMAGE_SIZE);
    if (realm_link != nullptr && realm_link->resume_on_restore != 0 && realm_hand_over_armed) {
        throw RealmResumeJump{1};
    }
}

void mod_realm_exit(int code)
{
    int16_t signed_code = static_cast<int16_t>(code);
    if (signed_code >= 1 && signed_code <= 3 && realm_hand_over_armed) {
        if (realm_link == nullptr) {
            std::exit(signed_code);
        }
        if (realm_link->hand_over != nullptr) {
            realm_link->hand_over(realm_link->user_data, signed_code);
            dos_arena_free_owner(PROGRAM_PSP_SEGMENT);
            mod_realm_restore_image(realm_park_segment);
            throw RealmResumeJump{1};
        }
    }
    if (realm_link != nullptr && realm_link->exit != nullptr) {
        realm_link->exit(realm_link->user_data, signed_code);
    }
    // Only an exit callback that came back, or none, gets here.
    std::exit(signed_code);
}

void mod_realm_out_of_memory(uint16_t text_offset, uint16_t second_text_offset)
{
    char first[256];
    char second[256];
    pc_copy_text(first, sizeof first, REALM_DATA_SEGMENT, text_offset);
    pc_copy_text(second, sizeof second, REALM_DATA_SEGMENT, second_text_offset);
    std::fprintf(stderr, "Insufficient system memory - %s%s\n", first, second);
    // A failure, not the code of the player's own quit.
    mod_realm_exit(MODULE_EXIT_FAILURE);
}

uint16_t dos_realm_alloc_block(uint16_t paragraphs)
{
    return dos_arena_alloc(paragraphs);
}

void dos_realm_free_block(uint16_t segment)
{
    dos_arena_free_segment(segment);
}

int dos_realm_resize_block(uint16_t segment, uint16_t paragraphs)
{
    return dos_arena_resize(segment, paragraphs);
}
