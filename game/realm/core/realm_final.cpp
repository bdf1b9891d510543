// The end of a life: the house is scored, the final screen shows the
// player's attributes and the score, a rank message follows, the score
// enters the table of ended lives, which may be saved and is then listed,
// and the end-of-game question ends the program.
#include <cstdio>

#include "game/realm/core/realm_end_table.h"
#include "game/realm/core/realm_steps.h"
#include "machine/programs/end_table.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"
#include "rtl/rtl_realm.h"

using namespace realm_words;
using namespace realm_steps;

namespace {

constexpr uint16_t NUMBER_ROOM = 16;
constexpr int16_t SHOWN_BASE = 950;

// An offset in the data segment, with no check of the index: i must stay below RECORD_COUNT.
uint16_t record_at(int i)
{
    return static_cast<uint16_t>(REALM_END_TABLE + end_table::RECORD_SIZE * i);
}

void copy_text(uint16_t to, uint16_t from, uint16_t ret)
{
    // The target comes first, as in the runtime's own string routines, and must have room for the
    // whole text.
    call(rtl_realm_string_copy, ret, {to, from});
}
void append_text(uint16_t to, uint16_t from, uint16_t ret)
{
    call(rtl_realm_string_append, ret, {to, from});
}
uint16_t province_name(uint16_t p)
{
    return realm_ds16(static_cast<uint16_t>(REALM_PROVINCE_NAME_TEXTS + 2 * p));
}
uint16_t screen()
{
    return realm_ds16(REALM_MAIN_SCREEN);
}
void set_colour(uint16_t c)
{
    // The colour stays in the screen's record, so it holds for all text drawn until the next call.
    realm_set_screen_word(REALM_MAIN_SCREEN, REALM_SCREEN_COLOUR, c);
}
void draw_centred(uint16_t y, uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_draw_text_centred, ret, {screen(), y, REALM_TEXT_BUFFER});
}
void line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint16_t colour, uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_draw_line, ret, {screen(), x1, y1, x2, y2, colour});
}
// The value text of a keyword appended to the line.
void append_keyword(uint16_t keyword, uint16_t ret)
{
    // The value passes through the shared REALM_VALUE_TEXT, so it must be appended before the next
    // keyword is fetched. Two calls are made, at ret and ret + 8, which is why callers leave 16
    // between this call's number and the next.
    realm_link_call(&RealmLinks::realm_field_text, ret, {keyword});
    append_text(REALM_TEXT_BUFFER, REALM_VALUE_TEXT, static_cast<uint16_t>(ret + 8));
}
void append_number(uint16_t number_text, int16_t score, uint16_t ret)
{
    // Scores are shown scaled: a stored 100 appears as 950 + 10 * 100 = 1950. The tables and score
    // bands work with the stored value. Like append_keyword it uses both ret and ret + 8.
    realm_link_call(&RealmLinks::realm_number_to_text, ret,
                    {static_cast<uint16_t>(SHOWN_BASE + 10 * score), number_text});
    append_text(REALM_TEXT_BUFFER, number_text, static_cast<uint16_t>(ret + 8));
}
void palette(uint16_t ret)
{
    realm_gate(GFX_PICTURE_PALETTE, ret, {REALM_FINAL_PALETTE_A, REALM_FINAL_PALETTE_B});
}

int16_t score()
{
    // The score is signed, since the starting value for a level may be below zero.
    return realm_ds16s(REALM_SCORE);
}
void add_score(int16_t d)
{
    realm_set_ds16(REALM_SCORE, static_cast<uint16_t>(score() + d));
}

// The score of the house; answers the son state and the rivals' troops.
void score_house(uint16_t& son_state, int16_t& rivals)
{
    // Overwrites whatever the score word held, so the sum starts afresh. The starting value is a
    // signed byte picked by the low two bits of the level and widened with its sign.
    realm_set_ds16(REALM_SCORE, static_cast<uint16_t>(static_cast<int8_t>(realm_ds8(static_cast<uint16_t>(
                                    REALM_START_SCORES + (realm_ds16(REALM_LEVEL) & 3))))));
    // Answers a slot number or the none value, so the index is checked before family_slot is read
    // with it.
    uint16_t son = call(realm_find_family_flag400, 0x0100, {0});
    son_state = 0;
    if (!is_none(son) && son <= 3) {
        // The age sits in bits 13 to 27 of the slot in tenths of a year, and the division drops
        // the fraction: 159 counts as 15 and earns 30, 160 counts as 16 and earns 50.
        uint32_t years = ((family_slot(0, son) & 0x0FFFE000u) >> 13) / 10;
        son_state = years <= 15 ? 1 : 2;
        add_score(years <= 15 ? 30 : 50);
    }
    const uint16_t weighted[4][2] = {{REALM_PERSON_HONOR, 40},
                                     {REALM_PERSON_TROOPS, 44},
                                     {REALM_PERSON_LAND, 34},
                                     {REALM_PERSON_GENERALSHIP, 34}};
    for (const auto& w : weighted) {
        realm_link_call(&RealmLinks::realm_add_weighted_score, 0x0140, {live(0, w[0]), w[1]});
    }
    // Summed over the active persons from slot 1 up, so the player's own troops stay out. The
    // final screen shows the same sum.
    rivals = 0;
    for (uint16_t j = 1; j < person_count(); ++j) {
        if (active_flag(j) == 1) {
            rivals = static_cast<int16_t>(rivals + live(j, REALM_PERSON_TROOPS));
        }
    }
    // Weak rivals earn up to 54 points, falling evenly to 0 at 241. A sum of 100 gives 141 * 54 /
    // 241 = 7614 / 241 = 31. The test keeps stronger rivals from taking points away.
    if (rivals < 241) {
        add_score(
            static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>((241 - rivals) * 54)) / 241));
    }
}

void final_screen(uint16_t son_state, int16_t rivals, uint16_t number_text)
{
    // The screen stays off until every line is drawn; the matching GFX_SCREEN_ON comes just before
    // the wait for a key.
    realm_gate(GFX_SCREEN_OFF, 0x0300);
    realm_link_call(&RealmLinks::realm_set_border_colour, 0x0308, {0});
    // Display kind 0 gets a plain cleared screen in place of the picture from the data file.
    if (realm_hand_over16(hand_over::DISPLAY_KIND) == 0) {
        realm_link_call(&RealmLinks::realm_fill_rect, 0x0310, {screen(), 0, 0, 320, 200, 0});
    } else {
        realm_link_call(&RealmLinks::realm_open_data_file, 0x0318, {REALM_FINAL_FILE});
        realm_link_call(&RealmLinks::realm_load_picture, 0x0320, {REALM_FINAL_PICTURE, 0});
        realm_link_call(&RealmLinks::realm_close_data_file, 0x0328);
    }
    palette(0x0330);
    load_kept(0x0338);
    set_colour(14);
    // Slot 0 is put in the message parameter before any value text is fetched, so the keywords
    // below are worked out with the player's number.
    realm_set_ds16(REALM_MESSAGE_PARAM1, 0);
    // The hand-over is reached by a far pointer, offset in the first word and segment in the
    // second. The name lies outside the data segment, so it needs the far copy before the near
    // string routines can append to it.
    uint16_t hand_over_segment = realm_ds16(REALM_HANDOVER_PTR + 2);
    auto name = static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + hand_over::PLAYER_NAME);
    realm_link_call(&RealmLinks::realm_copy_string_from_far, 0x0340,
                    {REALM_TEXT_BUFFER, name, hand_over_segment});
    append_text(REALM_TEXT_BUFFER, 7548, 0x0348);
    append_text(REALM_TEXT_BUFFER, province_name(live(0, REALM_PERSON_PROVINCE)), 0x0350);
    draw_centred(5, 0x0358);
    copy_text(REALM_TEXT_BUFFER, 7556, 0x0360);
    draw_centred(15, 0x0368);
    set_colour(15);
    copy_text(REALM_TEXT_BUFFER, 7576, 0x0370);
    append_keyword(7597, 0x0378);
    append_text(REALM_TEXT_BUFFER, 7604, 0x0388);
    draw_centred(30, 0x0390);
    copy_text(REALM_TEXT_BUFFER, 7611, 0x0398);
    append_keyword(7621, 0x03A0);
    append_text(REALM_TEXT_BUFFER, 7626, 0x03B0);
    // Must be set before the next keyword is fetched, whose text is made with the province count
    // in this parameter.
    realm_set_ds16(REALM_MESSAGE_PARAM3, call(provinces_owned, 0x03B8, {0}));
    append_keyword(7645, 0x03C0);
    append_text(REALM_TEXT_BUFFER, 7652, 0x03D0);
    draw_centred(42, 0x03D8);
    // The honor field is lent out for one line: it holds the generalship while the keyword's text
    // is made, and the real honor is put back below. Without the restore the following line and
    // everything after it would work with the wrong honor.
    uint16_t honor = live(0, REALM_PERSON_HONOR);
    set_live(0, REALM_PERSON_HONOR, live(0, REALM_PERSON_GENERALSHIP));
    copy_text(REALM_TEXT_BUFFER, 7663, 0x03E0);
    append_keyword(7685, 0x03E8);
    append_text(REALM_TEXT_BUFFER, 7692, 0x03F8);
    draw_centred(54, 0x0400);
    set_live(0, REALM_PERSON_HONOR, honor);
    copy_text(REALM_TEXT_BUFFER, 7701, 0x0408);
    append_keyword(7714, 0x0410);
    append_text(REALM_TEXT_BUFFER, 7720, 0x0420);
    draw_centred(66, 0x0428);
    copy_text(REALM_TEXT_BUFFER, 7730, 0x0430);
    // One unit of troops stands for 100 men. The product needs 32 bits, as 400 units already make
    // 40000, and is passed as low word, then high word.
    int32_t men = static_cast<int32_t>(rivals) * 100;
    realm_link_call(&RealmLinks::long_to_grouped_text, 0x0438,
                    {static_cast<uint16_t>(men), high_word_of(men), number_text});
    append_text(REALM_TEXT_BUFFER, number_text, 0x0440);
    append_text(REALM_TEXT_BUFFER, 7758, 0x0448);
    draw_centred(78, 0x0450);
    copy_text(REALM_TEXT_BUFFER, 7768, 0x0458);
    // The state from score_house is the index: 0 without an heir, 1 for one up to 15 years, 2 for
    // an older one.
    append_text(REALM_TEXT_BUFFER, realm_ds16(static_cast<uint16_t>(REALM_SON_TEXTS + 2 * son_state)),
                0x0460);
    draw_centred(90, 0x0468);
    copy_text(REALM_TEXT_BUFFER, 7778, 0x0470);
    append_text(REALM_TEXT_BUFFER,
                realm_ds16(static_cast<uint16_t>(REALM_LEVEL_TEXTS + 2 * (realm_ds16(REALM_LEVEL) & 3))),
                0x0478);
    draw_centred(102, 0x0480);
    copy_text(REALM_TEXT_BUFFER, 7817, 0x0488);
    append_number(number_text, score(), 0x0490);
    draw_centred(114, 0x04A0);
    realm_gate(GFX_SCREEN_ON, 0x04A8);
    realm_link_call(&RealmLinks::realm_read_key, 0x04B0, {0, 0, 0});
}

bool listed(int i)
{
    // A record is in use only if its province is a valid number from 1 up. This test guards the
    // lookup in the province name table.
    uint16_t p = realm_ds16(static_cast<uint16_t>(record_at(i) + end_table::PROVINCE));
    return p >= 1 && p <= REALM_PROVINCES;
}

void set_empty(int i)
{
    uint16_t at = record_at(i);
    // The whole name field is zeroed, not just its first byte, so no old text goes to disk with
    // the record.
    for (uint16_t b = 0; b < end_table::NAME_SIZE; ++b) {
        realm_set_ds8(static_cast<uint16_t>(at + b), 0);
    }
    realm_set_ds16(static_cast<uint16_t>(at + end_table::PROVINCE), END_TABLE_EMPTY);
    // With a score of 0 an empty record gives way to any score above 0 in realm_end_table_place; a
    // score of 0 or less does not displace it.
    realm_set_ds16(static_cast<uint16_t>(at + end_table::SCORE), 0);
    realm_set_ds16(static_cast<uint16_t>(at + end_table::LEVEL), 0);
}

} // namespace

int realm_score_band(int16_t s)
{
    // Each top belongs to its own band: 50 is band 0, 51 is band 1, 255 is band 6 and 256 is band
    // 7. The result, 0 to 7, is added to message 272 and indexes the rank texts, so both need
    // eight entries.
    const int16_t tops[] = {50, 80, 120, 152, 184, 224, 255};
    for (int r = 0; r < 7; ++r) {
        if (s <= tops[r]) {
            return r;
        }
    }
    return 7;
}

void realm_end_table_read()
{
    uint16_t stream = dos_realm_fopen(REALM_END_TABLE_READ_NAME, REALM_END_TABLE_READ_MODE);
    // The count is of whole records. Those from this count on are made empty below, so a short
    // file still gives a full table.
    uint16_t read = dos_realm_fread(REALM_END_TABLE, end_table::RECORD_SIZE, end_table::RECORD_COUNT, stream);
    dos_realm_fclose(stream);
    for (int i = 0; i < end_table::RECORD_COUNT; ++i) {
        if (i >= read) {
            set_empty(i);
            continue;
        }
        uint16_t at = record_at(i);
        // The name is later copied as a string, so the last byte is forced to 0 to keep the copy
        // inside the field whatever the file held.
        realm_set_ds8(static_cast<uint16_t>(at + end_table::NAME_SIZE - 1), 0);
        if (!listed(i)) {
            realm_set_ds16(static_cast<uint16_t>(at + end_table::PROVINCE), END_TABLE_EMPTY);
        }
    }
}

// Relies on the table being sorted from the highest score down. The comparison is strict, so an
// equal score goes below the older entry. The answer is -1 when no record is lower, and that must
// not be passed on to realm_end_table_insert.
int realm_end_table_place(int16_t s)
{
    for (int i = 0; i < end_table::RECORD_COUNT; ++i) {
        if (realm_ds16s(static_cast<uint16_t>(record_at(i) + end_table::SCORE)) < s) {
            return i;
        }
    }
    return -1;
}

void realm_end_table_insert(int i)
{
    // Works from the bottom up so that each record is copied before it is overwritten; the lowest
    // one drops out. For the last place nothing is shifted.
    for (int j = end_table::RECORD_COUNT - 1; j > i; --j) {
        uint16_t to = record_at(j), from = record_at(j - 1);
        copy_text(to, from, 0x0600);
        // The words after the name, from PROVINCE to LEVEL, are copied one by one, since the
        // string copy above stops at the end of the name.
        for (uint16_t w = end_table::PROVINCE; w <= end_table::LEVEL; w = static_cast<uint16_t>(w + 2)) {
            realm_set_ds16(static_cast<uint16_t>(to + w), realm_ds16(static_cast<uint16_t>(from + w)));
        }
    }
    uint16_t at = record_at(i);
    auto name = static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + hand_over::PLAYER_NAME);
    // The name comes through the text buffer: a longer one (from a restored
    // game) keeps to the record's 30 bytes.
    realm_link_call(&RealmLinks::realm_copy_string_from_far, 0x0620,
                    {REALM_TEXT_BUFFER, name, realm_ds16(REALM_HANDOVER_PTR + 2)});
    bool ended = false;
    for (uint16_t b = 0; b < end_table::NAME_SIZE; ++b) {
        // After the first 0, or at the last byte, only zeros are written. This ends every name
        // within its field and keeps leftovers of the text buffer out of the record.
        uint8_t c = ended || b == end_table::NAME_SIZE - 1
                        ? 0
                        : realm_ds8(static_cast<uint16_t>(REALM_TEXT_BUFFER + b));
        ended = ended || c == 0;
        realm_set_ds8(static_cast<uint16_t>(at + b), c);
    }
    realm_set_ds16(static_cast<uint16_t>(at + end_table::PROVINCE), live(0, REALM_PERSON_PROVINCE));
    // The stored score is taken from the shared word, so insertion must come before
    // realm_end_table_list, which overwrites that word.
    realm_set_ds16(static_cast<uint16_t>(at + end_table::SCORE), realm_ds16(REALM_SCORE));
    realm_set_ds16(static_cast<uint16_t>(at + end_table::LEVEL), realm_ds16(REALM_LEVEL));
}

bool realm_end_table_write()
{
    uint16_t stream = dos_realm_fopen(REALM_END_TABLE_WRITE_NAME, REALM_END_TABLE_WRITE_MODE);
    uint16_t written =
        dos_realm_fwrite(REALM_END_TABLE, end_table::RECORD_SIZE, end_table::RECORD_COUNT, stream);
    // Closed before the results are judged, because buffered data may reach the disk only now and
    // a failure here counts as a failed write.
    uint16_t closed = dos_realm_fclose(stream);
    if (stream == 0 || written != end_table::RECORD_COUNT || closed != 0) {
        std::fprintf(stderr, "realm: the table of ended lives could not be written; the old file is kept\n");
        return false;
    }
    return true;
}

void realm_end_table_list()
{
    realm_link_call(&RealmLinks::realm_set_border_colour, 0x0700, {0});
    realm_link_call(&RealmLinks::realm_fill_rect, 0x0708, {screen(), 0, 0, 320, 200, 0});
    palette(0x0710);
    // Upper left corners of one image drawn four times, in the order top left, bottom left, top
    // right, bottom right.
    const uint16_t corners[4][2] = {{0, 0}, {0, 182}, {299, 0}, {299, 182}};
    for (const auto& c : corners) {
        realm_gate(GFX_DRAW_IMAGE, 0x0720, {screen(), c[0], c[1], realm_ds16(REALM_FINAL_CORNER_IMAGE)});
    }
    // Two nested rectangles: lines on the outermost pixels of the 320 by 200 screen and again two
    // pixels further in.
    const uint16_t frame[8][4] = {{0, 0, 319, 0}, {0, 2, 319, 2}, {0, 197, 319, 197}, {0, 199, 319, 199},
                                  {0, 0, 0, 199}, {2, 0, 2, 199}, {317, 0, 317, 199}, {319, 0, 319, 199}};
    for (const auto& l : frame) {
        line(l[0], l[1], l[2], l[3], 3, 0x0740);
    }
    realm_gate(GFX_DRAW_IMAGE, 0x0750, {screen(), 15, 78, realm_ds16(REALM_FINAL_SIDE_IMAGE)});
    realm_gate(GFX_DRAW_IMAGE, 0x0758, {screen(), 263, 78, realm_ds16(REALM_FINAL_SIDE_IMAGE)});
    set_colour(10);
    copy_text(REALM_TEXT_BUFFER, REALM_FINAL_TABLE_TITLE, 0x0760);
    draw_centred(5, 0x0768);
    // The frame opens only here and gives the number text 16 bytes on the machine's stack;
    // f.leave() at the end must release them.
    RealmFrame f(NUMBER_ROOM);
    uint16_t number_text = f.local_offset(NUMBER_ROOM);
    uint16_t y = 17;
    for (int i = 0; i < end_table::RECORD_COUNT; ++i) {
        if (!listed(i)) {
            // An empty record takes no room: y moves on only after a drawn one, so the list closes
            // up.
            continue;
        }
        uint16_t at = record_at(i);
        set_colour(14);
        copy_text(REALM_TEXT_BUFFER, at, 0x0780);
        append_text(REALM_TEXT_BUFFER, 7932, 0x0788);
        append_text(REALM_TEXT_BUFFER,
                    province_name(realm_ds16(static_cast<uint16_t>(at + end_table::PROVINCE))), 0x0790);
        draw_centred(y, 0x0798);
        auto s = realm_ds16s(static_cast<uint16_t>(at + end_table::SCORE));
        // The shared score word is loaded with this record's score and is not put back. After the
        // list it holds the last one shown, so the player's own score must have been used before.
        realm_set_ds16(REALM_SCORE, static_cast<uint16_t>(s));
        int r = realm_score_band(s);
        set_colour(3);
        copy_text(REALM_TEXT_BUFFER, realm_ds16(static_cast<uint16_t>(REALM_RANK_TEXTS + 2 * r)), 0x07A0);
        append_text(REALM_TEXT_BUFFER, r == 0 ? 7940 : 7950, 0x07A8);
        append_number(number_text, s, 0x07B0);
        append_text(REALM_TEXT_BUFFER, 7963, 0x07C0);
        draw_centred(static_cast<uint16_t>(y + 10), 0x07C8);
        // Tests the index in the table, not the number of entries drawn, so only the table's last
        // record goes without a line.
        if (i != end_table::RECORD_COUNT - 1) {
            line(110, static_cast<uint16_t>(y + 22), 210, static_cast<uint16_t>(y + 22), 8, 0x07D0);
        }
        y = static_cast<uint16_t>(y + 25);
    }
    realm_link_call(&RealmLinks::realm_read_key, 0x07E0, {0, 0, 0});
    f.leave();
}

void final_screens()
{
    realm_enter(realm_trace_id(0x2567, 0x0000));
    RealmFrame f(NUMBER_ROOM + 8);
    uint16_t number_text = f.local_offset(NUMBER_ROOM);
    // Full graphics is forced on for the screens that follow; the old setting is kept here and
    // restored before the end-of-game question.
    uint16_t saved = realm_hand_over16(hand_over::FULL_GRAPHICS);
    realm_set_hand_over16(hand_over::FULL_GRAPHICS, 1);
    tell(0x0010, {269});
    uint16_t son_state = 0;
    int16_t rivals = 0;
    // Must come before the final screen, the rank message and the table, which all read the score
    // it leaves in REALM_SCORE.
    score_house(son_state, rivals);
    final_screen(son_state, rivals, number_text);
    tell(0x0510, {static_cast<uint16_t>(272 + realm_score_band(score()))});
    realm_link_call(&RealmLinks::realm_check_disk, 0x0520, {1});
    realm_end_table_read();
    int place = realm_end_table_place(score());
    // A score that earns no place skips both saving and the list.
    if (place >= 0) {
        realm_end_table_insert(place);
        // An answer of 0 means the table is not written: a notice is shown for a while instead,
        // and the list is not drawn either.
        if (dos_realm_answer_4607() == 0) {
            realm_link_call(&RealmLinks::realm_tile_cells, 0x0540, {3, 0, 0, 10, 10});
            realm_link_call(&RealmLinks::realm_set_border_colour, 0x0548, {3});
            copy_text(REALM_TEXT_BUFFER, REALM_FINAL_NO_FILE_TEXT, 0x0550);
            realm_link_call(&RealmLinks::realm_option_box, 0x0558);
            realm_gate(GFX_NOP_12, 0x0560);
            call(realm_delay_ticks, 0x0568, {120});
        } else if (menu(0x0570, {315, 0, 0, 1, 1}) == 0) {
            // Reached only with menu answer 0; any other answer leaves the new entry in memory
            // alone. The result of the write is not looked at, so the list appears even when
            // saving failed.
            realm_end_table_write();
            realm_end_table_list();
        }
    }
    realm_set_hand_over16(hand_over::FULL_GRAPHICS, saved);
    // The same hand-made far return address that callers of final_screens push, needed because
    // realm_end_of_game is called directly.
    pc_push(cpu.cs);
    pc_push(0x05A0);
    realm_end_of_game();
}
