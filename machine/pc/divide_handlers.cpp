// The game programs' own divide-error handlers in native form. Each one
// saturates the quotient by the sign of a word its program keeps (the
// divisor of the clipping it guards) and lets the program go on.
#include "machine/pc/divide_handlers.h"

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

const DivideHandler divide_handler_table[DIVIDE_HANDLER_COUNT] = {
    {0x2E58, 0x0305, 0x0296, 0x2C99, 0x2C97}, // strategic game
    {0x2E58, 0x04DA, 0x0454, 0x2CA7, 0x2CA5}, // strategic game
    {0x2E60, 0x01BD, 0x014E, 0x1809, 0x1807}, // title
    {0x2CFF, 0x083F, 0x07D0, 0x26AF, 0x26AD}, // duel
    {0x37B3, 0x0ACB, 0x0A5C, 0x4DF5, 0x4DF3}, // melee
};

bool pc_divide_error_handled(uint16_t code_offset)
{
    uint16_t offset = pc_read16(0, 0x0000);
    uint16_t segment = pc_read16(0, 0x0002);
    for (const DivideHandler& handler : divide_handler_table) {
        if (handler.segment != segment || handler.offset != offset) {
            continue;
        }
        uint16_t at = code_offset == handler.special_code_offset ? handler.special_word : handler.other_word;
        uint16_t word = pc_read16(current_data_segment, at);
        cpu.ax = ((word ^ cpu.dx) & 0x8000u) != 0 ? 0x8100 : 0x7F00;
        cpu.dx = 0;
        return true;
    }
    return false;
}
