// The strategic program's main with its five start modes, and the hand-over
// to the fights: the three entries that write a fight's words, and
// start_fight, which parks the data image, leaves the program with the
// fight's kind and, once the program has been loaded again after the fight,
// resumes here and builds the screen anew.
#include <cstdio>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_exit.h"
#include "game/realm/core/realm_links.h"
#include "machine/pc/callback_stack.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/jumps.h"
#include "machine/programs/module_links.h"
#include "rtl/rtl_realm.h"

namespace {

// Trace ids of the routines in segment 0x1000. init_random_and_video puts the same segment back
// into cs when it ends.
constexpr TraceId id_1000(uint16_t offset)
{
    return realm_trace_id(0x1000, offset);
}
// Segment 0x23BB holds the three fight entries and start_fight, which all enter through ids built
// here.
constexpr TraceId fight_id(uint16_t offset)
{
    return realm_trace_id(0x23BB, offset);
}

// Serves both sides of a practice fight: it is written into person 0's record and, for the duel
// and the melee, is also passed as the rival's skill.
constexpr uint16_t PRACTICE_SKILL = 64;
// Both kinds lie outside 0, 1 and 24, for which realm_start_melee looks the rival's skill up in a
// person record, so the skill that practice_melee passes is kept.
constexpr uint16_t MELEE_KIND_PRACTICE_A = 26, MELEE_KIND_PRACTICE_B = 27;
uint16_t random_below(uint16_t n, uint16_t ret)
{
    return realm_call_far(realm_random_below, ret, {n});
}

// Pages 1 and 2: allocated by the driver and entered in its page table.
void set_up_page(uint16_t page, uint16_t ret)
{
    uint16_t segment = realm_gate(GFX_ALLOC_PAGE, ret, {page});
    // Needs the segment the allocation has just returned. Its return offset lies 8 past the first
    // call's: for ret 0x0115 it is 0x011D.
    realm_gate(GFX_SET_PAGE_SEGMENT, static_cast<uint16_t>(ret + 8), {page, segment});
}

void clear_main_screen(uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_fill_rect, ret, {realm_ds16(REALM_MAIN_SCREEN), 0, 0, 320, 200, 0});
}

// One of the eight start texts, centred on line 100.
void draw_start_text(uint16_t ret)
{
    uint16_t r = random_below(REALM_START_TEXT_COUNT, ret);
    realm_link_call(
        &RealmLinks::realm_draw_text_centred, static_cast<uint16_t>(ret + 0x14),
        {realm_ds16(REALM_MAIN_SCREEN), 100, realm_ds16(static_cast<uint16_t>(REALM_START_TEXTS + 2 * r))});
}

// Copies the 192 by 100 block at the page's top left to (128, 100) on the same page, so columns 0
// to 191 land in 128 to 319, up against the right edge. The picture must have been loaded before.
void copy_picture_half(uint16_t ret)
{
    uint16_t page = realm_ds16(REALM_PICTURE_SCREEN);
    realm_gate(GFX_COPY_RECT, ret, {page, 0, 0, 192, 100, page, 128, 100});
}

// Opens the file, loads one picture from it and closes it again. The three calls carry return
// offsets 8 apart, counted from ret.
void load_picture(uint16_t file, uint16_t picture, uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_open_data_file, ret, {file});
    realm_link_call(&RealmLinks::realm_load_picture, static_cast<uint16_t>(ret + 8), {picture, 2});
    realm_link_call(&RealmLinks::realm_close_data_file, static_cast<uint16_t>(ret + 0x10));
}

// Joins the mode value and the handed-over flags by OR, so value 2 with flags 0x10 gives 0x12.
// Both bytes must be set before the first call; start_fight uses them again when it sets the mode
// after a fight.
uint16_t video_mode_word()
{
    return static_cast<uint16_t>(realm_ds8(REALM_VIDEO_MODE_VALUE) | realm_ds8(REALM_VIDEO_MODE_FLAGS));
}

// Seeds the game's random numbers from the host and drops as many draws as
// the seed's low 12 bits say; sets mode 13h and the screens' pages.
void init_random_and_video()
{
    realm_enter(id_1000(0x04C4));
    uint16_t seed = static_cast<uint16_t>(mod_realm_random32());
    realm_call_far(rtl_realm_random_seed, 0x04D6, {seed});
    // The number of dropped draws runs from 0 to 4095: seed 0x1234 keeps 0x234 and drops 564. The
    // values are thrown away; only the generator's advance counts.
    for (uint16_t n = seed & 0x0FFF; n != 0; --n) {
        random_below(3, 0x04E8);
    }
    realm_gate(GFX_SET_MODE_13H, 0x0504, {video_mode_word()});
    realm_gate(GFX_ALLOC_PAGE, 0x050E, {0});
    // The driver's answer decides the page numbers of both screens together: 1 and 2 when it is
    // not zero, 3 and 4 otherwise.
    bool flips = realm_gate(GFX_LOOKUP_WORD, 0x0518, {REALM_GFX_INFO_PAGES}) != 0;
    realm_set_screen_word(REALM_MAIN_SCREEN, REALM_SCREEN_PAGE, flips ? 1 : 3);
    realm_set_screen_word(REALM_SECOND_SCREEN, REALM_SCREEN_PAGE, flips ? 2 : 4);
    // This helper enters a trace id of its own but ends without realm_return, so it sets cs for
    // its caller itself.
    cpu.cs = realm_code_segment(0x1000);
}

// Gives person 0 the fight's reward or penalty through the attribute rule passed in. Only an
// outcome of exactly 1 earns +4; any other value costs 4, passed as the 16-bit word 0xFFFC.
void change_after_fight(void (*change)(), uint16_t ret)
{
    uint16_t delta = realm_hand_over16(hand_over::FIGHT_WON) == 1 ? 4 : static_cast<uint16_t>(-4);
    realm_call_far(change, ret, {0, delta});
}

// The practice fights end with the outcome's message and the question.
[[noreturn]] void practice_end(uint16_t kind, uint16_t ret)
{
    // The kind tells the report which fight was practised: 0 for the duel, 1 for the melee, 2 for
    // the battle.
    realm_link_call(&RealmLinks::realm_report_fight_result, ret, {kind});
    realm_call_far(realm_end_of_game, static_cast<uint16_t>(ret + 8));
    // realm_end_of_game does not return.
    realm_module_exit(MODULE_EXIT_QUIT);
}

// Sets person 0's skill, turns the handed-over choice into the duel's own and fights with rival 0,
// for which realm_start_duel hands over a nature of 0. It ends in practice_end, so realm_main
// never goes on after it.
[[noreturn]] void practice_duel(const RealmFrame& f)
{
    realm_set_ds16(realm_person_field(0, REALM_PERSON_SWORDSMANSHIP), PRACTICE_SKILL);
    f.set_local(16, PRACTICE_SKILL);
    uint16_t choice;
    // The word is read here before realm_start_duel writes its first argument over it: a
    // handed-over 0 becomes choice 2, anything else choice 1.
    if (realm_hand_over16(hand_over::DUEL_CHOICE) == 0) {
        realm_link_call(&RealmLinks::realm_message_wait_no_hotkeys, 0x0272, {REALM_MESSAGE_PRACTICE_DUEL});
        choice = 2;
    } else {
        realm_link_call(&RealmLinks::realm_message_wait_no_hotkeys, 0x0283,
                        {REALM_MESSAGE_PRACTICE_DUEL + 1});
        choice = 1;
    }
    realm_set_hand_over16(hand_over::DUEL_WOUNDED, 0);
    realm_enter(id_1000(0x0296));
    realm_call_far(realm_start_duel, 0x02A4, {choice, 0, PRACTICE_SKILL});
    practice_end(0, 0x02AE);
}

[[noreturn]] void practice_melee(const RealmFrame& f)
{
    realm_set_ds16(realm_person_field(0, REALM_PERSON_SWORDSMANSHIP), PRACTICE_SKILL);
    // This is the lowest word of realm_main's 16-byte frame and so lies directly above the five
    // words pushed below. realm_start_melee reads it as its argument 5; changing the frame's size
    // or this local changes what the melee gets.
    f.set_local(16, PRACTICE_SKILL);
    uint16_t kind;
    // The incoming mission word only selects between the two practice kinds; realm_start_melee
    // then overwrites it with 26 or 27.
    if (realm_hand_over16(hand_over::MELEE_MISSION) == 0) {
        realm_link_call(&RealmLinks::realm_message_wait_no_hotkeys, 0x02D0, {REALM_MESSAGE_PRACTICE_MELEE});
        kind = MELEE_KIND_PRACTICE_A;
    } else {
        realm_link_call(&RealmLinks::realm_message_wait_no_hotkeys, 0x02E1,
                        {REALM_MESSAGE_PRACTICE_MELEE + 1});
        kind = MELEE_KIND_PRACTICE_B;
    }
    // Five words pushed: the melee reads its sixth from this frame, the
    // skill word.
    realm_call_far(realm_start_melee, 0x02FE, {kind, 0, 0, 0, PRACTICE_SKILL});
    practice_end(1, 0x0308);
}

[[noreturn]] void practice_battle(const RealmFrame& f)
{
    // The setup is 8 or 9, drawn at random.
    uint16_t setup = static_cast<uint16_t>(8 + random_below(2, 0x0316));
    f.set_local(2, setup);
    realm_set_ds16(realm_person_field(0, REALM_PERSON_GENERALSHIP), PRACTICE_SKILL);
    // realm_start_battle does not write this word, unlike realm_start_duel, so the 2 has to be set
    // here. It replaces the 1 stored by realm_main.
    realm_set_hand_over16(hand_over::WORD_56, 2);
    uint16_t own, rival;
    // The small battle gives each side 32 to 47 troops, the large one 90 to 109. Both stay at or
    // below 128, so realm_start_battle divides them by 1 and hands them over unchanged.
    if (realm_hand_over16(hand_over::BATTLE_CHOICE) == 0) {
        realm_link_call(&RealmLinks::realm_message_wait_no_hotkeys, 0x0340, {REALM_MESSAGE_PRACTICE_BATTLE});
        own = static_cast<uint16_t>(32 + random_below(16, 0x034A));
        rival = static_cast<uint16_t>(32 + random_below(16, 0x0358));
    } else {
        realm_link_call(&RealmLinks::realm_message_wait_no_hotkeys, 0x036A,
                        {REALM_MESSAGE_PRACTICE_BATTLE + 1});
        own = static_cast<uint16_t>(90 + random_below(20, 0x0374));
        rival = static_cast<uint16_t>(90 + random_below(20, 0x0382));
    }
    f.set_local(4, own);
    f.set_local(6, rival);
    // Rival 0 is person 0 itself, so with REALM_FIGHT_SETUP_FLAG at 0 the rival's generalship is
    // read from the record just set to 64 and both sides are equal.
    realm_call_far(realm_start_battle, 0x039A, {setup, 0, own, rival});
    practice_end(2, 0x03A4);
}

// The owner byte of a power's seat; a seat the title handed over outside
// the provinces' table writes nothing.
void seat_owner(uint16_t seat_word, uint8_t owner)
{
    uint16_t seat = realm_ds16(seat_word);
    if (seat > REALM_PROVINCES) {
        std::fprintf(stderr, "realm: the seat %u of owner %u is no province; it is not taken\n",
                     static_cast<unsigned>(seat), static_cast<unsigned>(owner));
        // The new game goes on without this seat; the owner table keeps what new_game put there.
        return;
    }
    realm_set_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + seat), owner);
}

// Empties the map, seats owners 6 and 7, and sets up the first stage on the live person area. The
// persons are brought from the kept area before the stage is set up and stored back after it, so
// the kept copy holds the finished start position.
void new_game()
{
    // Provinces count from 1; entry 0 belongs to none of them and gets 255 instead of
    // PROVINCE_UNOWNED.
    realm_set_ds8(REALM_PROVINCE_OWNERS, 255);
    for (int p = 1; p <= REALM_PROVINCES; ++p) {
        realm_set_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), PROVINCE_UNOWNED);
    }
    realm_set_ds16(REALM_OWNER6_SEAT, realm_hand_over16(hand_over::OWNER6_SEAT));
    realm_set_ds16(REALM_OWNER7_SEAT, realm_hand_over16(hand_over::OWNER7_SEAT));
    realm_set_ds16(REALM_OWNER6_EMBLEM, random_below(16, 0x03E0));
    // Draws again until the two emblems differ: if owner 6 has 5, every 5 drawn for owner 7 is
    // dropped.
    do {
        realm_set_ds16(REALM_OWNER7_EMBLEM, random_below(16, 0x03EE));
    } while (realm_ds16(REALM_OWNER7_EMBLEM) == realm_ds16(REALM_OWNER6_EMBLEM));
    // Must follow the loop that clears the owners, which would wipe the seats out. If both seats
    // were the same province, owner 7 would keep it, being written last.
    seat_owner(REALM_OWNER6_SEAT, 6);
    seat_owner(REALM_OWNER7_SEAT, 7);
    realm_call_far(realm_copy_person_area, 0x0426, {REALM_KEPT_PERSONS, REALM_PERSONS});
    realm_call_far(realm_setup_stage, 0x0430, {1});
    realm_call_far(realm_tell_army_ranking, 0x0435);
    realm_call_far(realm_copy_person_area, 0x0442, {REALM_PERSONS, REALM_KEPT_PERSONS});
}

} // namespace

// Runs either as a fresh start or as the return from a fight. A fresh start takes over the
// handed-over data, builds the screen and then picks one start mode: practice duel, melee or
// battle, a new game, or a restored one. The flags are tested in that order, so the first one set
// wins. After a fight, control leaves early for start_fight and none of the setup below the
// restore runs.
void realm_main()
{
    realm_enter(id_1000(0x0000));
    // Data and stack share one segment. Both registers are set before the frame is built and
    // before the first data word is written.
    cpu.ds = cpu.ss = REALM_DATA_SEGMENT;
    RealmFrame f(16);
    realm_set_ds16(REALM_HANDOVER_PTR, 0);
    // The hand-over block is a far pointer with offset 0 whose segment comes from 0000:04F0, in
    // the low-memory area that the PC BIOS leaves to programs for passing data on. It must be in
    // place before the hand-over words are read.
    realm_set_ds16(REALM_HANDOVER_PTR + 2, pc_realm_mem_read16(0, 0x04F0));

    // The drivers' entries are installed before the first realm_gate call, and also before the
    // resume test, since start_fight calls the drivers as soon as it goes on.
    mod_realm_install_driver_entries(realm_hand_over16(hand_over::SERVICES_SEGMENT));
    mod_realm_install_driver_entries(realm_hand_over16(hand_over::GRAPHICS_SEGMENT));
    mod_realm_install_driver_entries(realm_hand_over16(hand_over::SOUND_SEGMENT));
    if (realm_hand_over16(hand_over::JOYSTICK_PRESENT) == 0) {
        realm_set_ds8(REALM_JOYSTICK_STATE_WALK, 0);
        realm_set_ds8(REALM_JOYSTICK_STATE_MAP, 0);
        realm_set_ds16(REALM_HOTKEY_STATE, 0);
    }
    if (realm_hand_over16(hand_over::HAND_OVER_ACTIVE) == 1) {
        // With a hand-over armed this goes on at start_fight's resume point.
        callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
        // Reads the image back from the segment where start_fight parked it. The jump that follows
        // is caught in start_fight's loop, not here.
        mod_realm_restore_image(realm_hand_over16(hand_over::PARK_SEGMENT));
    }

    uint16_t hand_over_segment = realm_ds16(REALM_HANDOVER_PTR + 2);
    // Three far pointers follow, each an offset word with its segment word 2 bytes above: the live
    // persons, the kept persons and the person area inside the hand-over block.
    realm_set_ds16(REALM_LIVE_AREA_PTR, REALM_PERSONS);
    realm_set_ds16(REALM_LIVE_AREA_PTR + 2, REALM_DATA_SEGMENT);
    realm_set_ds16(REALM_KEPT_AREA_PTR, REALM_KEPT_PERSONS);
    realm_set_ds16(REALM_KEPT_AREA_PTR + 2, REALM_DATA_SEGMENT);
    realm_set_ds16(REALM_HAND_OVER_AREA_PTR,
                   static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + hand_over::PERSON_AREA));
    realm_set_ds16(REALM_HAND_OVER_AREA_PTR + 2, hand_over_segment);
    // Brings the handed-over persons into the kept area, not the live one. new_game copies them on
    // from there, so this has to come first.
    realm_call_far(rtl_realm_far_copy, 0x00A2,
                   {realm_ds16(REALM_HAND_OVER_AREA_PTR + 2), realm_ds16(REALM_HAND_OVER_AREA_PTR),
                    REALM_DATA_SEGMENT, REALM_KEPT_PERSONS, REALM_PERSON_AREA_SIZE});

    realm_set_ds16(REALM_GAME_STAGE, 1);
    realm_set_hand_over16(hand_over::WORD_56, 1);
    // The flags byte here and the mode value below feed video_mode_word, so both must be stored
    // before init_random_and_video sets the mode.
    realm_set_ds8(REALM_VIDEO_MODE_FLAGS, realm_hand_over8(hand_over::VIDEO_MODE_FLAGS));
    realm_set_ds16(REALM_LEVEL, realm_hand_over16(hand_over::DIFFICULTY));
    realm_set_ds16(REALM_SUCCESSOR_INSTALLED, 0);
    realm_set_ds8(REALM_VIDEO_MODE_VALUE, 2);

    init_random_and_video();
    clear_main_screen(0x0106);
    // The screen stays off while page 1, the pictures, the map data and the palette are prepared,
    // and comes on again once the start text is drawn.
    realm_gate(GFX_SCREEN_OFF, 0x010B);
    set_up_page(1, 0x0115);
    realm_link_call(&RealmLinks::realm_startup_pictures, 0x0124);
    realm_link_call(&RealmLinks::realm_load_strategic_map_data, 0x0129);
    realm_gate(GFX_PICTURE_PALETTE, 0x0135, {REALM_START_PALETTE_A, REALM_START_PALETTE_B});
    realm_set_screen_word(REALM_MAIN_SCREEN, REALM_SCREEN_COLOUR, 7);
    clear_main_screen(0x0156);
    draw_start_text(0x0162);
    realm_gate(GFX_SCREEN_ON, 0x018B);
    realm_link_call(&RealmLinks::realm_setup_graphics_tables, 0x0190);
    set_up_page(2, 0x019A);
    realm_link_call(&RealmLinks::realm_province_map_setup, 0x01A9);
    realm_gate(REALM_SDRV_INIT, 0x01AE);
    mod_realm_empty_stub_a();
    mod_realm_calibrate_timer();
    realm_link_call(&RealmLinks::realm_check_disk, 0x01C0, {2});
    load_picture(REALM_START_DATA_FILE, REALM_START_PICTURE, 0x01CB);
    copy_picture_half(0x0203);

    realm_set_ds16(REALM_PLAYER_SENT_HOME, 0);
    realm_set_ds16(REALM_PLAYER_OLD_AGE, 0);
    realm_set_ds16(REALM_NEWS_FLAG, 1);
    realm_set_ds16(REALM_CAMPAIGN_MADE, 0);
    realm_set_ds16(REALM_TURN_COUNTER, 0);

    // None of the three practice calls returns, so reaching the test of START_KIND means that no
    // practice fight was asked for.
    if (realm_hand_over16(hand_over::START_WITH_DUEL) == 1) {
        practice_duel(f);
    }
    if (realm_hand_over16(hand_over::START_WITH_MELEE) == 1) {
        practice_melee(f);
    }
    if (realm_hand_over16(hand_over::START_WITH_BATTLE) == 1) {
        practice_battle(f);
    }
    if (realm_hand_over16(hand_over::START_KIND) == 0) {
        new_game();
    } else {
        // A result of 0 means that nothing was restored, and the program ends there, as
        // realm_end_of_game does not return.
        if (realm_link_call(&RealmLinks::realm_save_restore, 0x0454, {2}) == 0) {
            realm_call_far(realm_end_of_game, 0x045F);
        }
        // Set again after the restore, so that the turn loop starts counting from 0 whatever the
        // restore left in the word.
        realm_set_ds16(REALM_TURN_COUNTER, 0);
    }
    realm_call_far(realm_turn_loop, 0x046C);
    realm_call_far(realm_shutdown, 0x0471);
    realm_module_exit(MODULE_EXIT_QUIT);
}

// Arguments: the choice, the rival's slot and the rival's skill. Every word for the duel must be
// written before start_fight, because the program is left inside that call; when it returns the
// duel is over and FIGHT_WON holds the outcome.
void realm_start_duel()
{
    realm_enter(fight_id(0x019E));
    RealmFrame f;
    realm_set_hand_over16(hand_over::DUEL_CHOICE, f.arg(0));
    realm_set_hand_over16(hand_over::WORD_56, realm_ds16(REALM_GAME_STAGE));
    realm_set_hand_over16(hand_over::PLAYER_SWORDSMANSHIP,
                          realm_ds16(realm_person_field(0, REALM_PERSON_SWORDSMANSHIP)));
    realm_set_hand_over16(hand_over::RIVAL_SKILL, f.arg(2));
    uint16_t rival = f.arg(1);
    // Slot 0 is the player, so as a rival it means nobody with a record and gives nature 0.
    realm_set_hand_over16(hand_over::DUEL_RIVAL_NATURE,
                          rival == 0 ? 0 : realm_ds16(realm_person_field(rival, REALM_PERSON_NATURE)));
    realm_call_far(start_fight, 0x01EE, {MODULE_EXIT_DUEL});
    change_after_fight(realm_change_swordsmanship, 0x0214);
    f.leave();
    realm_return();
}

// Arguments: kind, rival slot, outcome selector, a further word, rival's skill, and the word
// passed on as DUEL_CHOICE. As in the duel, all words are handed over before start_fight and the
// swordsmanship changes after it.
void realm_start_melee()
{
    realm_enter(fight_id(0x0008));
    RealmFrame f;
    uint16_t kind = f.arg(0), rival = f.arg(1);
    realm_set_hand_over16(hand_over::MELEE_MISSION, kind);
    realm_set_hand_over16(hand_over::MELEE_OUTCOME_SELECTOR, f.arg(2));
    realm_set_hand_over16(hand_over::MELEE_WORD_96, f.arg(3));
    realm_set_hand_over16(hand_over::PLAYER_SWORDSMANSHIP,
                          realm_ds16(realm_person_field(0, REALM_PERSON_SWORDSMANSHIP)));
    uint16_t skill = f.arg(4);
    // For kinds 0, 1 and 24 the passed skill is ignored and read from a record: person 4's when
    // the setup flag is 1, the rival's otherwise. Other kinds fight with the argument.
    if (kind <= 1 || kind == 24) {
        skill = realm_ds16(REALM_FIGHT_SETUP_FLAG) == 1
                    ? realm_ds16(realm_person_field(4, REALM_PERSON_SWORDSMANSHIP))
                    : realm_ds16(realm_person_field(rival, REALM_PERSON_SWORDSMANSHIP));
    }
    realm_set_hand_over16(hand_over::RIVAL_SKILL, skill);
    realm_set_hand_over16(hand_over::DUEL_CHOICE, f.arg(5));
    realm_call_far(start_fight, 0x0096, {MODULE_EXIT_MELEE});
    change_after_fight(realm_change_swordsmanship, 0x00B2);
    f.leave();
    realm_return();
}

// Arguments: setup, rival slot, own army and rival army. The armies are scaled down for the fight
// and the losses scaled up afterwards, so callers deal in the strategic game's troops on both
// sides of the call.
void realm_start_battle()
{
    realm_enter(fight_id(0x00BA));
    RealmFrame f;
    uint16_t rival = f.arg(1), own_army = f.arg(2), rival_army = f.arg(3);
    realm_set_hand_over16(hand_over::BATTLE_CHOICE, f.arg(0));
    realm_set_hand_over16(hand_over::PLAYER_GENERALSHIP,
                          realm_ds16(realm_person_field(0, REALM_PERSON_GENERALSHIP)));
    realm_set_hand_over16(hand_over::RIVAL_GENERALSHIP,
                          realm_ds16(REALM_FIGHT_SETUP_FLAG) == 0
                              ? realm_ds16(realm_person_field(rival, REALM_PERSON_GENERALSHIP))
                              : realm_ds16(realm_person_field(4, REALM_PERSON_GENERALSHIP)));
    // The own army alone picks the divisor, and both armies are divided by it, which keeps their
    // proportion. Own 300 against 1000 gives 4, so 75 meet 250; the remainder of a division is
    // dropped. Exactly 512 still gives 4, and 513 gives 8.
    uint16_t variant = own_army > 512 ? 8 : own_army > 256 ? 4 : own_army > 128 ? 2 : 1;
    realm_set_ds16(REALM_BATTLE_VARIANT, variant);
    realm_set_hand_over16(hand_over::OWN_ARMY, static_cast<uint16_t>(own_army / variant));
    realm_set_hand_over16(hand_over::RIVAL_ARMY, static_cast<uint16_t>(rival_army / variant));
    realm_call_far(start_fight, 0x014A, {MODULE_EXIT_BATTLE});
    // The battle counts its losses in the units it was handed: back to the
    // strategic game's troops.
    variant = realm_ds16(REALM_BATTLE_VARIANT);
    // With a divisor of 4, a loss of 10 units becomes 40 troops. The products go back into the
    // hand-over words, where the callers find them.
    realm_set_hand_over16(hand_over::OWN_LOSSES,
                          static_cast<uint16_t>(realm_hand_over16(hand_over::OWN_LOSSES) * variant));
    realm_set_hand_over16(hand_over::RIVALS_LOSSES,
                          static_cast<uint16_t>(realm_hand_over16(hand_over::RIVALS_LOSSES) * variant));
    change_after_fight(realm_change_generalship, 0x0196);
    f.leave();
    realm_return();
}

// Leaves the program for the fight and returns to its caller only when the fight is over. The loop
// runs twice: the first pass finds HAND_OVER_ACTIVE at 0, sets it and exits with the fight's kind;
// the reloaded realm_main sees the 1 and restores the image; the jump is caught and the second
// pass breaks out.
void start_fight()
{
    realm_enter(fight_id(0x0222));
    RealmFrame f;
    realm_set_ds16(REALM_FIGHT_KIND, f.arg(0));
    realm_link_call(&RealmLinks::realm_check_disk, 0x0234, {3});
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    mod_realm_park_image(realm_hand_over16(hand_over::PARK_SEGMENT));
    // Taken right after parking, so that the registers put back on resume match the stack and data
    // in the parked image.
    const CpuState parked = cpu;
    realm_hand_over_armed = 1;
    for (;;) {
        try {
            if (realm_hand_over16(hand_over::HAND_OVER_ACTIVE) != 0) {
                break;
            }
            // Must be set before the exit: it tells the reloaded realm_main to resume, and this
            // loop not to start the fight a second time.
            realm_set_hand_over16(hand_over::HAND_OVER_ACTIVE, 1);
            realm_gate(REALM_SDRV_COMMAND, 0x0268, {0});
            mod_realm_empty_stub_b();
            mod_realm_restore_timer();
            realm_module_exit(realm_ds16(REALM_FIGHT_KIND));
        } catch (const RealmResumeJump&) {
            // The program was loaded again and its image restored: back
            // to the registers of the moment of parking.
            cpu = parked;
            realm_hand_over_armed = 0;
        }
    }
    // Cleared at once. Left set, the next start_fight would break out of its loop without a fight.
    realm_set_hand_over16(hand_over::HAND_OVER_ACTIVE, 0);
    realm_set_hand_over16(hand_over::WORD_118, 1);
    // From here the screen is rebuilt much as in realm_main, but the random numbers are not seeded
    // again and the screens' page words are not set again.
    realm_gate(REALM_SDRV_INIT, 0x02A6);
    realm_gate(GFX_ALLOC_PAGE, 0x02B0, {0});
    realm_gate(GFX_SET_MODE_13H, 0x02C4, {video_mode_word()});
    realm_gate(GFX_SCREEN_OFF, 0x02C9);
    set_up_page(1, 0x02D3);
    realm_link_call(&RealmLinks::realm_startup_pictures, 0x02E2);
    realm_link_call(&RealmLinks::realm_load_strategic_map_data, 0x02E7);
    realm_set_screen_word(REALM_MAIN_SCREEN, REALM_SCREEN_COLOUR, 7);
    realm_gate(GFX_PICTURE_PALETTE, 0x02FF, {REALM_RESUME_PALETTE_A, REALM_RESUME_PALETTE_B});
    clear_main_screen(0x0318);
    draw_start_text(0x0324);
    realm_gate(GFX_SCREEN_ON, 0x034D);
    realm_link_call(&RealmLinks::realm_setup_graphics_tables, 0x0352);
    set_up_page(2, 0x035C);
    realm_link_call(&RealmLinks::realm_province_map_setup, 0x036B);
    mod_realm_empty_stub_a();
    mod_realm_calibrate_timer();
    realm_link_call(&RealmLinks::realm_check_disk, 0x037D, {2});
    load_picture(REALM_RESUME_DATA_FILE, REALM_RESUME_PICTURE, 0x0388);
    copy_picture_half(0x03C0);
    // Comes last, after the graphics tables, the map and the picture are back; realm_main makes no
    // such call itself.
    realm_call_far(realm_show_emblem_panel, 0x03C5);
    f.leave();
    realm_return();
}
