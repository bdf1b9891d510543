// The battle's last screen before the strategic game: while the strategic
// program's file cannot be found, the melee's framed two-line prompt waits
// for a key or the joystick button; Alt+Q there gives up (the battle then
// ends the game). The search is the fights' shared one, under the
// battle's own critical-error handler.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "game/common/common_disk.h"
#include "game/common/common_prompt.h"
#include "machine/programs/hand_over.h"

namespace {

// The lines' copies: "Please insert Disk A" and "Press any key to continue".
constexpr uint16_t LINE_1_MAX = 20;
constexpr uint16_t LINE_2_MAX = 25;
constexpr uint16_t NOT_FOUND = 0xFFFF;

bool enter(TraceId id)
{
    battle_enter(id);
    return false;
}

bool key_waits()
{
    return battle_gate(BATTLE_CALL_KEY_READY, 0x6690) == 0;
}

const PromptFamily& prompt()
{
    static const PromptFamily m{BATTLE_DATA_SEGMENT,
                                mod_battle_driver_gate,
                                battle_fill_rect,
                                battle_draw_line,
                                battle_text_width,
                                key_waits,
                                GFX_DRAW_TEXT,
                                BATTLE_CALL_READ_KEY,
                                BATTLE_CALL_JOYSTICK_BUTTON,
                                LINE_1_MAX,
                                LINE_2_MAX,
                                0x65FA,
                                0x6622,
                                0x6640,
                                0x664E,
                                0x6672,
                                {0x66A0, 0x66BE, 0x66DC, 0x66FA},
                                0x6706,
                                0x6728};
    return m;
}

void clear_page_0(uint16_t window, uint16_t ret)
{
    battle_call_far(battle_fill_rect, ret, {window, 0, 0, 320, 200, 0});
}

} // namespace

void battle_find_file()
{
    static const DiskFamily disk{
        BATTLE_DATA_SEGMENT,       BATTLE_ASM_SEGMENT,         enter,
        battle_id(0x000A, 0x1883), BATTLE_SAVED_INT24_SEGMENT, BATTLE_SAVED_INT24_OFFSET,
        BATTLE_FIND_FCB,           BATTLE_CRITICAL_FLAG,       BATTLE_CRITICAL_HANDLER};
    common_find_file(disk);
}

// 1 when the file is found, 0 when the player gave up with Alt+Q.
void battle_await_realm_disk()
{
    battle_enter(battle_id(0x656A));
    BattleFrame f(LINE_1_MAX + 1 + LINE_2_MAX + 1 + 4);
    const uint16_t line1 = f.local_offset(LINE_1_MAX + 1);
    const uint16_t line2 = f.local_offset(LINE_1_MAX + 1 + LINE_2_MAX + 1);
    uint16_t window = battle_ds16(BATTLE_PROMPT_WINDOW_POINTER);
    const PromptFamily& m = prompt();
    clear_page_0(window, 0x6586);
    if (battle_gate(GFX_LOOKUP_WORD, 0x6590, {BATTLE_GFX_INFO_FLIPS_PAGES}) != 0) {
        battle_gate(GFX_SHOW_PAGE, 0x659D, {0});
    }
    battle_gate(GFX_SCREEN_ON, 0x65A5);
    uint16_t result = 1;
    for (;;) {
        battle_call_far(battle_find_file, 0x65B2, {BATTLE_REALM_FILE_NAME, 0});
        if (cpu.ax != NOT_FOUND) {
            break;
        }
        clear_page_0(window, 0x65D0);
        common_prompt_copy_line(m, line1, BATTLE_PROMPT_LINE_1, LINE_1_MAX);
        common_prompt_copy_line(m, line2, BATTLE_PROMPT_LINE_2, LINE_2_MAX);
        common_prompt_draw(m, window, line1, line2);
        battle_gate(GFX_SCREEN_ON, 0x6702);
        bool joystick = battle_hand_over16(hand_over::JOYSTICK_PRESENT) == 1;
        if (common_prompt_wait(m, joystick) == BATTLE_KEY_ALT_Q) {
            result = 0;
            break;
        }
        clear_page_0(window, 0x674E);
    }
    cpu.ax = result;
    f.leave();
    battle_return();
}
