// The presentation's words of the kit's WARFIELD.EXE: the text box's format
// and colours, the grid view's number format, and the return prompt's
// texts, window, pointer and file control block.
#include "tests/support/warfield_builder.h"

void WarfieldBuilder::put_presentation_words()
{
    put_text(0x14BD, "  %s  ");
    put16(0x14C4, 14);
    put16(0x14C6, 10);
    put16(0x14C8, 12);
    put_text(0x170E, "%lu");
    put_text(0x2698, "realm.exe");
    put_text(0x1ABB, "Please insert Disk A");
    put_text(0x1AD0, "Press any key to continue");
    const uint16_t window[9] = {0, 0, 0, 320, 200, 0, 9, 1, 3};
    for (uint16_t i = 0; i < 9; ++i) {
        put16(static_cast<uint16_t>(0x1AEA + 2 * i), window[i]);
    }
    put16(0x1AFC, 0x1AEA);
    put8(0x1B03, 0);
    for (uint16_t i = 0; i < 11; ++i) {
        put8(static_cast<uint16_t>(0x1B04 + i), '?');
    }
}
