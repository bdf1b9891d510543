// The stand-ins of the strategic core's links.
#include "tests/support/realm_stand_ins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_exit.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/module_links.h"
#include "tests/support/realm_overview_tables.h"

// Fills the core's table of links with one function per slot, so that core code runs in tests
// without the real screens, events and maps. A call through a slot lands in stand_in, which
// records the routine's name and words, runs the on_call hook, lets act do the slot's small effect
// and returns the answer in AX. Those functions carry no object, so they find the test's
// RealmStandIns through this pointer, and one instance at most may live at a time. Effects that
// draw or show a message go back through the links, so they are recorded too and a test can
// replace them.
RealmStandIns* RealmStandIns::current = nullptr;

namespace {

// Key words as the PC BIOS gives them: scan code in the high byte, ASCII in the low byte.
constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920;

bool is(const RealmLinkInfo& info, RealmLinkSlot slot)
{
    return info.slot == slot;
}

int16_t s16(uint16_t v)
{
    return static_cast<int16_t>(v);
}

// Draws through the core's own generator routine, so a draw made here takes its place in the same
// sequence as the core's draws. Adding, dropping or reordering one changes the later results of a
// test.
uint16_t random_below(uint16_t n)
{
    return realm_call_far(realm_random_below, 0xB0B0, {n});
}

uint16_t read_key()
{
    return realm_gate(REALM_CALL_READ_KEY, 0xB0B1);
}

// Other keys are read and thrown away, so a test's key script must hold an Enter or a Space for
// every box that waits.
void wait_for_enter()
{
    for (;;) {
        uint16_t key = read_key();
        if (key == ENTER || key == SPACE) {
            return;
        }
    }
}

std::string upper(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // std::toupper is undefined for negative values other than EOF, hence the step through
        // unsigned char for characters above 127.
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

// The text at a DS offset in capitals.
std::string upper_text(uint16_t offset)
{
    std::string name;
    // The limit of 64 characters ends the read when no zero byte follows the offset.
    for (uint16_t p = offset; realm_ds8(p) != 0 && name.size() < 64; ++p) {
        name.push_back(static_cast<char>(realm_ds8(p)));
    }
    return upper(name);
}

// The scroll of a box or menu, drawn through its slot before the wait.
void draw_scroll(uint16_t style, std::initializer_list<uint16_t> options = {})
{
    uint16_t words[9] = {};
    size_t i = 0;
    for (uint16_t w : options) {
        // The slot takes the style and exactly nine option words: missing ones go as 0, any beyond
        // nine are dropped.
        if (i < 9) {
            words[i++] = w;
        }
    }
    realm_link_call(
        &RealmLinks::draw_message_scroll, 0xB0B4,
        {style, words[0], words[1], words[2], words[3], words[4], words[5], words[6], words[7], words[8]});
}

// The box's words, its two draws, the scroll, the wait.
void waiting_box(uint16_t style, uint16_t person, uint16_t number, uint16_t b, uint16_t c)
{
    realm_set_ds16(REALM_BOX_PERSON, person);
    realm_set_ds16(REALM_BOX_NUMBER, number);
    realm_set_ds16(REALM_BOX_VALUE_B, b);
    realm_set_ds16(REALM_BOX_VALUE_C, c);
    // The order of the two draws, 27 before 103, is part of the random sequence the core sees.
    // Adding 1 gives 1 to 27 and 1 to 103.
    realm_set_ds16(REALM_BOX_SCROLL_DRAW, static_cast<uint16_t>(random_below(27) + 1));
    realm_set_ds16(REALM_BOX_SOUND_DRAW, static_cast<uint16_t>(random_below(103) + 1));
    draw_scroll(style);
    // The hook runs after the scroll is drawn and before a key is read, so a test can look at the
    // finished box here.
    if (RealmStandIns::current->on_wait) {
        RealmStandIns::current->on_wait(style);
    }
    wait_for_enter();
}

// Drops the sign of a person word: 0xFFFD (-3) gives 3. 0x8000 has no positive counterpart in 16
// bits and stays as it is.
uint16_t absolute(uint16_t v)
{
    return s16(v) < 0 ? static_cast<uint16_t>(-s16(v)) : v;
}

uint16_t field(int k, uint16_t f)
{
    return realm_ds16(realm_person_field(k, f));
}

uint8_t owner(uint16_t province)
{
    return realm_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + province));
}

uint8_t neighbour(uint16_t province, int d)
{
    return realm_ds8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + 8 * province + d));
}

// Entry i of row `row` in a block of word lists at a DS offset. Rows are 96 bytes apart, room for
// 48 words: row 2, entry 5 lies at lists + 202.
uint16_t list_entry(uint16_t lists, int row, int i)
{
    return realm_ds16(static_cast<uint16_t>(lists + 96 * row + 2 * i));
}

// Tells whether a province listed in the row has a neighbour owned by `other`. It looks in one
// direction only, from the listed provinces outward, so realm_lands_touch asks it twice with the
// rows exchanged. A count of 0 or less gives false.
bool touches(uint16_t lists, int row, int count, int other)
{
    for (int i = 0; i < count; ++i) {
        uint16_t p = list_entry(lists, row, i);
        for (int d = 0; d < 8; ++d) {
            if (owner(neighbour(p, d)) == other) {
                return true;
            }
        }
    }
    return false;
}

std::string decimal(int32_t v, bool grouped)
{
    // Widened to 64 bits before negating, because -2147483648 has no positive 32-bit value. The
    // sign stays out of the digits, so grouping cannot put a comma right after it.
    std::string digits = std::to_string(v < 0 ? -static_cast<int64_t>(v) : v);
    // Appended, not inserted: GCC's optimiser takes an insert for an
    // overlapping copy (-Wrestrict).
    std::string text = v < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5, giving 1,234,567.
        if (grouped && i > 0 && (digits.size() - i) % 3 == 0) {
            text += ',';
        }
        text += digits[i];
    }
    return text;
}

void put_text(uint16_t segment, uint16_t offset, const std::string& text)
{
    // Runs one step past the last character to write the closing zero. Offsets wrap within the
    // segment.
    for (size_t i = 0; i <= text.size(); ++i) {
        pc_realm_mem_write8(segment, static_cast<uint16_t>(offset + i),
                            i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}

void copy_text(uint16_t to_segment, uint16_t to, uint16_t from_segment, uint16_t from)
{
    for (uint16_t i = 0;; ++i) {
        uint8_t c = pc_realm_mem_read8(from_segment, static_cast<uint16_t>(from + i));
        // The byte is written before it is tested, so the closing zero is copied as well. There is
        // no length limit: the source must end in a zero.
        pc_realm_mem_write8(to_segment, static_cast<uint16_t>(to + i), c);
        if (c == 0) {
            return;
        }
    }
}

// A percentage from three parts: a base of 25 (10 for person 5), the honor of d, and the player's
// troops against d's. With honor 40 the table index is 39 / 16 = 2, adding 5; with 90 troops
// against 30 the quotient is 3, adding 30; the result is 60. The sum is held to 0 to 100.
uint16_t submission_chance(uint16_t d)
{
    int v = d == 5 ? 10 : 25;
    int16_t h = s16(field(d, REALM_PERSON_HONOR));
    const int by_honor[] = {25, 15, 5, 0, -5, -15, -25, -35};
    // Honor 1 to 128 falls into eight bands of 16, so 1 to 16 add 25 and 113 to 128 take off 35.
    // Honor 0 adds 35, and values outside 0 to 128 change nothing.
    v += h == 0 ? 35 : (h >= 1 && h <= 128 ? by_honor[(h - 1) / 16] : 0);
    int16_t own = s16(field(0, REALM_PERSON_TROOPS)), theirs = s16(field(d, REALM_PERSON_TROOPS));
    int q = theirs != 0 ? own / theirs : 0;
    if (q >= 5) {
        v += 70;
    } else if (q == 4) {
        v += 50;
    } else if (q == 3) {
        v += 30;
    } else if (q == 2) {
        // A quotient of 1 matches no branch and leaves the chance as it is.
        v += 10;
    } else if (q == 0 && own != 0) {
        // For a player with fewer troops the comparison is turned round and doubled, which keeps
        // half steps: 30 against 90 gives 180 / 30 = 6 and takes off 40. The test of own above
        // keeps the divisor from being 0.
        int q2 = 2 * theirs / own;
        v -= q2 >= 8 ? 50 : q2 >= 6 ? 40 : q2 >= 4 ? 30 : q2 == 3 ? 20 : 0;
    }
    return static_cast<uint16_t>(v < 0 ? 0 : v > 100 ? 100 : v);
}

// Answers k's chance against j and leaves the matching percentage in REALM_WAR_PERCENT, which
// realm_apply_war_percent reads later, so the two calls belong together in that order. The
// strength ratio is counted in quarters: 30 troops against 20 give 120 / 20 = 6, hence chance 50
// and percent 75. An opponent with no troops counts as 0 and takes the first row.
uint16_t war_odds(uint16_t k, uint16_t j)
{
    int16_t theirs = s16(field(j, REALM_PERSON_TROOPS));
    int n = theirs != 0 ? 4 * s16(field(k, REALM_PERSON_TROOPS)) / theirs : 0;
    struct Row {
        int up_to, chance, percent;
    };
    const Row rows[] = {{2, 15, 50}, {4, 35, 60},  {5, 40, 70},  {6, 50, 75},     {7, 60, 80},
                        {8, 70, 85}, {12, 80, 90}, {16, 85, 95}, {0x7FFF, 90, 95}};
    // The rows must stay in rising order of up_to, because the first one that fits is taken.
    for (const Row& r : rows) {
        if (n <= r.up_to) {
            realm_set_ds16(REALM_WAR_PERCENT, static_cast<uint16_t>(r.percent));
            return static_cast<uint16_t>(r.chance);
        }
    }
    return 0;
}

// Hands all provinces of b to a. When b is below 5 it first takes b out of play: the active flag
// is cleared, pending decisions aimed at b are cancelled, and relations with b are zeroed in both
// directions. For b from 5 up only the land changes hands.
void clan_provinces_step(uint16_t a, uint16_t b)
{
    if (s16(b) < 5) {
        realm_set_ds16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * b), 0);
        // This draw happens only for b below 5 and moves the random sequence on by one.
        realm_set_ds16(25370, random_below(2));
        for (int k = 0; k < REALM_PERSON_SLOTS; ++k) {
            if (field(k, REALM_PERSON_PENDING_TARGET) == b) {
                realm_set_ds16(realm_person_field(k, REALM_PERSON_PENDING_CODE), REALM_DECISION_NONE);
            }
            realm_set_ds16(realm_person_field(k, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * b)), 0);
            realm_set_ds16(realm_person_field(k, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * b)), 0);
            realm_set_ds16(realm_person_field(b, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * k)), 0);
            realm_set_ds16(realm_person_field(b, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * k)), 0);
        }
        realm_set_ds16(static_cast<uint16_t>(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE * b), 0x1212);
    }
    for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
        if (owner(p) == b) {
            // Called once per province gained and before its owner changes, so the land routine
            // still finds b as owner of this province.
            realm_call_far(realm_change_land, 0xB0B2, {a, 4});
            realm_set_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), static_cast<uint8_t>(a));
        }
    }
}

// What the slot's routine does, on its words; answers AX.
uint16_t act(const RealmLinkInfo& info, const RealmFrame& f)
{
    RealmStandIns& self = *RealmStandIns::current;
    if (is(info, &RealmLinks::realm_message_wait) || is(info, &RealmLinks::realm_message_wait_no_hotkeys)) {
        waiting_box(f.arg(0), absolute(f.arg(1)), 0, f.arg(2), f.arg(3));
        return 0;
    }
    // Passes its second word twice: without sign as the person, and unchanged as the number.
    // 0xFFFD sets person 3 and number 0xFFFD.
    if (is(info, &RealmLinks::realm_message_box_number)) {
        waiting_box(f.arg(0), absolute(f.arg(1)), f.arg(1), f.arg(2), f.arg(3));
        return 0;
    }
    if (is(info, &RealmLinks::realm_message_wait_options)) {
        waiting_box(f.arg(0), absolute(f.arg(1)), f.arg(1), f.arg(2), f.arg(3));
        // The answer is Enter even when Space closed the box.
        return ENTER;
    }
    if (is(info, &RealmLinks::realm_menu_choice)) {
        realm_set_ds16(REALM_BOX_PERSON, f.arg(1));
        realm_set_ds16(REALM_BOX_NUMBER, 0);
        realm_set_ds16(REALM_BOX_VALUE_C, f.arg(2));
        std::vector<uint16_t> given;
        // Only as many option words are taken from the frame as the test says were given, because
        // the words above them belong to the caller. Unlike a waiting box, a menu makes no random
        // draws.
        for (int i = 0; i < self.menu_option_words && i < 9; ++i) {
            given.push_back(f.arg(3 + i));
        }
        uint16_t w[9] = {};
        std::copy(given.begin(), given.end(), w);
        draw_scroll(f.arg(0), {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]});
        if (self.on_wait) {
            self.on_wait(f.arg(0));
        }
        uint16_t key = read_key();
        int digit = (key & 0xFF) - '0';
        // The range is tested first, so the digit is a valid index when its word is read. Key
        // 0x0332 is the character 2 and looks at arg(5). The failure does not stop the test: the
        // digit is still returned.
        if (digit < 0 || digit > 9 || f.arg(3 + digit) == 0) {
            ADD_FAILURE() << "menu " << f.arg(0) << " answered with key " << std::hex << key
                          << ", which is not an offered entry";
        }
        return static_cast<uint16_t>(digit);
    }
    if (is(info, &RealmLinks::realm_report_fight_result)) {
        uint16_t k = f.arg(0);
        if (k <= 2) {
            const uint16_t outcome[] = {hand_over::FIGHT_WON, hand_over::FIGHT_LOST,
                                        hand_over::FIGHT_WITHDREW};
            // The first outcome word equal to 1 decides, in the order won, lost, withdrew. The
            // message is 298 + 3k + i: k = 1 and withdrew (i = 2) give 303. With none set, or k
            // above 2, nothing is shown.
            for (uint16_t i = 0; i < 3; ++i) {
                if (realm_hand_over16(outcome[i]) == 1) {
                    realm_link_call(&RealmLinks::realm_message_wait_no_hotkeys, 0xB0B3,
                                    {static_cast<uint16_t>(298 + 3 * k + i)});
                    break;
                }
            }
        }
        return 0;
    }
    if (is(info, &RealmLinks::realm_read_key)) {
        return read_key();
    }
    if (is(info, &RealmLinks::realm_run_pending_plan)) {
        realm_set_ds16(REALM_DISPATCH_MODE, 1);
        realm_set_ds16(REALM_DISPATCH_MODE, 0);
        return 0;
    }
    if (is(info, &RealmLinks::realm_save_restore)) {
        return self.save_restore ? self.save_restore(f.arg(0)) : 0;
    }
    if (is(info, &RealmLinks::realm_travel_to)) {
        realm_set_ds16(realm_person_field(0, REALM_PERSON_LOCATION), realm_ds16(REALM_CHOSEN_PERSON));
        realm_set_ds16(REALM_DECISION_CODE, REALM_DECISION_NONE);
        return 0;
    }
    if (is(info, &RealmLinks::realm_pursue_bride_offer)) {
        realm_set_ds16(REALM_DECISION_CODE, REALM_DECISION_NONE);
        realm_set_ds16(31856, 0);
        return 0;
    }
    if (is(info, &RealmLinks::realm_load_picture)) {
        std::string name = upper_text(f.arg(0));
        // Both names are put in capitals, since the map's keys keep their case. The answer is 1
        // even if no picture matched, so the core sees a successful load.
        for (const auto& [picture, paint] : self.pictures) {
            if (upper(picture) == name && paint) {
                paint(f.arg(1));
            }
        }
        return 1;
    }
    // The map's provinces: shape p is the far pointer (p, 0), drawn as the
    // tables' rectangle of p.
    if (is(info, &RealmLinks::realm_load_strategic_map_data)) {
        for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
            // A far pointer is stored offset first, then segment, four bytes per province:
            // province 1 gets the words 1 and 0 at DS:31660 and DS:31662. The fill branch below
            // reads the province number back out of that offset.
            realm_set_ds16(static_cast<uint16_t>(31656 + 4 * p), p);
            realm_set_ds16(static_cast<uint16_t>(31658 + 4 * p), 0);
        }
        return 1;
    }
    if (is(info, &RealmLinks::realm_fill_runs) || is(info, &RealmLinks::realm_draw_province)) {
        bool runs = is(info, &RealmLinks::realm_fill_runs);
        uint16_t p = runs ? f.arg(1) : f.arg(0);
        // A shape whose segment is not 0 did not come from the map data above, so it is ignored,
        // as are numbers outside the provinces.
        if (p < 1 || p > REALM_PROVINCES || (runs && f.arg(2) != 0)) {
            return 0;
        }
        // A run fill brings its own colour. A province drawing takes its owner's from one table,
        // and a second word other than 0 then maps that colour through another table.
        uint16_t colour = runs ? f.arg(3) : realm_ds16(static_cast<uint16_t>(7050 + 2 * owner(p)));
        if (!runs && f.arg(1) != 0) {
            colour = realm_ds16(static_cast<uint16_t>(7068 + 2 * colour));
        }
        ProvinceRect r = overview_province_rect(p);
        realm_link_call(&RealmLinks::realm_fill_rect, 0xB0B4,
                        {runs ? f.arg(0) : realm_ds16(REALM_MAIN_SCREEN), r.x, r.y, r.w, r.h, colour});
        return 0;
    }
    if (is(info, &RealmLinks::realm_province_reachable)) {
        uint16_t p = f.arg(0);
        // Any one of three things makes p reachable: person 0 owns it, person 0 owns one of its
        // neighbours, or a province in the given list has p as a neighbour.
        bool reach = owner(p) == 0;
        for (int d = 0; d < 8; ++d) {
            reach = reach || owner(neighbour(p, d)) == 0;
        }
        for (int i = 0; i < s16(f.arg(2)); ++i) {
            uint16_t q = realm_ds16(static_cast<uint16_t>(f.arg(1) + 2 * i));
            for (int d = 0; d < 8; ++d) {
                reach = reach || neighbour(q, d) == p;
            }
        }
        return reach ? 1 : 0;
    }
    if (is(info, &RealmLinks::realm_open_data_file) || is(info, &RealmLinks::realm_close_data_file) ||
        is(info, &RealmLinks::realm_load_picture) || is(info, &RealmLinks::realm_load_strategic_map_data) ||
        is(info, &RealmLinks::realm_province_map_setup) || is(info, &RealmLinks::realm_strategic_map)) {
        return 1;
    }
    if (is(info, &RealmLinks::realm_load_file_to_buffer)) {
        std::string name = upper_text(f.arg(2));
        // Two zero bytes are the count word of an item the test did not supply, so the answer for
        // it is 2.
        std::vector<uint8_t> bytes{0, 0};
        for (const auto& [item, content] : self.items) {
            if (upper(item) == name) {
                bytes = content;
            }
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            pc_realm_mem_write8(f.arg(1), static_cast<uint16_t>(f.arg(0) + i), bytes[i]);
        }
        return static_cast<uint16_t>(bytes.size());
    }
    if (is(info, &RealmLinks::file_error_exit)) {
        realm_module_exit(MODULE_EXIT_FILE_ERROR);
    }
    if (is(info, &RealmLinks::realm_number_to_text)) {
        put_text(REALM_DATA_SEGMENT, f.arg(1), decimal(s16(f.arg(0)), false));
        return f.arg(1);
    }
    if (is(info, &RealmLinks::long_to_grouped_text)) {
        // The long comes as low word, then high word: 0x86A0 and 1 make 100000, written 100,000.
        // The high word is made unsigned 32-bit before the shift so that its top bit cannot
        // overflow an int.
        put_text(REALM_DATA_SEGMENT, f.arg(2),
                 decimal(static_cast<int32_t>(f.arg(0) | static_cast<uint32_t>(f.arg(1)) << 16), true));
        return f.arg(2);
    }
    if (is(info, &RealmLinks::realm_copy_string_to_far)) {
        copy_text(f.arg(1), f.arg(0), REALM_DATA_SEGMENT, f.arg(2));
        return 0;
    }
    if (is(info, &RealmLinks::realm_copy_string_from_far)) {
        copy_text(REALM_DATA_SEGMENT, f.arg(0), f.arg(2), f.arg(1));
        return 0;
    }
    if (is(info, &RealmLinks::realm_compose_person_name)) {
        put_text(REALM_DATA_SEGMENT, REALM_NAME_TEXT, "PERSON " + std::to_string(f.arg(0)));
        return 0;
    }
    if (is(info, &RealmLinks::realm_add_weighted_score)) {
        // The product is cut to 16 signed bits before the division, so large factors wrap: 300 *
        // 200 = 60000 becomes -5536, and -5536 / 128 adds -43 to the score.
        int32_t product = static_cast<int16_t>(static_cast<uint16_t>(f.arg(0) * f.arg(1)));
        realm_set_ds16(REALM_SCORE, static_cast<uint16_t>(realm_ds16(REALM_SCORE) + product / 128));
        return 0;
    }
    if (is(info, &RealmLinks::realm_lands_touch)) {
        uint16_t i = f.arg(0), j = f.arg(1), lists = f.arg(2);
        return touches(lists, i, s16(f.arg(3)), j) || touches(lists, j, s16(f.arg(4)), i) ? 1 : 0;
    }
    if (is(info, &RealmLinks::realm_clan_provinces_step)) {
        clan_provinces_step(f.arg(0), f.arg(1));
        return 0;
    }
    // The search follows the list's order, then the eight directions, and returns the first
    // unowned province found. 0xFFFF means there is none.
    if (is(info, &RealmLinks::realm_find_free_neighbour)) {
        for (int i = 0; i < s16(f.arg(2)); ++i) {
            uint16_t p = list_entry(f.arg(1), f.arg(0), i);
            for (int d = 0; d < 8; ++d) {
                if (owner(neighbour(p, d)) == PROVINCE_UNOWNED) {
                    return neighbour(p, d);
                }
            }
        }
        return 0xFFFF;
    }
    if (is(info, &RealmLinks::realm_submission_chance)) {
        return submission_chance(f.arg(0));
    }
    if (is(info, &RealmLinks::realm_war_odds)) {
        return war_odds(f.arg(0), f.arg(1));
    }
    if (is(info, &RealmLinks::realm_apply_war_percent)) {
        uint16_t k = f.arg(0);
        // The division truncates and the result is held to 1 to 128: 50 troops at 75 percent leave
        // 37, and 1 troop stays 1.
        int32_t troops = s16(field(k, REALM_PERSON_TROOPS)) * s16(realm_ds16(REALM_WAR_PERCENT)) / 100;
        realm_set_ds16(realm_person_field(k, REALM_PERSON_TROOPS),
                       static_cast<uint16_t>(troops < 1     ? 1
                                             : troops > 128 ? 128
                                                            : troops));
        return 0;
    }
    // Drawing, the other screens and the event handlers: recorded only.
    return 0;
}

// The common body of all slots. The call is recorded before its effect, so calls made inside act
// follow it in the list: a waiting box comes before its own scroll drawing.
void stand_in(size_t index)
{
    const RealmLinkInfo& info = realm_link_info[index];
    realm_enter(info.id);
    RealmFrame f;
    RealmStandInCall call{info.name, info.id, {}};
    for (int i = 0; i < 8; ++i) {
        call.words.push_back(f.arg(i));
    }
    RealmStandIns& self = *RealmStandIns::current;
    self.calls.push_back(call);
    if (self.on_call) {
        self.on_call(self.calls.back());
    }
    uint16_t ax = act(info, f);
    // Set only after act, since routines called from there can change the registers.
    cpu.cs = realm_code_segment(static_cast<uint16_t>(info.id >> 16));
    cpu.ax = ax;
    f.leave();
    realm_return();
}

// A slot holds a plain function without arguments, so the index has to be part of the function:
// one instance per slot.
template <size_t I>
void stand_in_at()
{
    stand_in(I);
}

template <size_t... I>
void install(std::index_sequence<I...>)
{
    ((realm_links.*(realm_link_info[I].slot) = stand_in_at<I>), ...);
}

// Counted from the list of routines at compile time, because the index sequence needs a constant.
// The constructor compares it with the table's own count.
constexpr size_t SLOTS = [] {
    size_t n = 0;
#define REALM_COUNT_SLOT(name, segment, offset) ++n;
    REALM_LINK_ROUTINES(REALM_COUNT_SLOT)
#undef REALM_COUNT_SLOT
    return n;
}();

} // namespace

RealmStandIns::RealmStandIns()
{
    // A second living instance would take over the first one's calls, and a wrong count would
    // leave slots unfilled or run past the table; either one ends the program.
    if (current != nullptr || realm_link_count != SLOTS) {
        std::abort();
    }
    current = this;
    install_all();
}

void RealmStandIns::install_all()
{
    install(std::make_index_sequence<SLOTS>());
}

RealmStandIns::~RealmStandIns()
{
    realm_links_reset();
    current = nullptr;
}

std::vector<std::string> RealmStandIns::names() const
{
    std::vector<std::string> out;
    for (const RealmStandInCall& c : calls) {
        out.push_back(c.name);
    }
    return out;
}

// Returns copies, which stay valid while further calls are recorded.
std::vector<RealmStandInCall> RealmStandIns::calls_of(const std::string& name) const
{
    std::vector<RealmStandInCall> out;
    for (const RealmStandInCall& c : calls) {
        if (c.name == name) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<uint16_t> RealmStandIns::messages() const
{
    std::vector<uint16_t> out;
    for (const RealmStandInCall& c : calls) {
        // The first test asks whether the name begins with realm_message. draw_message_scroll does
        // not, so a box is listed once although it also draws its scroll.
        if (c.name.rfind("realm_message", 0) == 0 || c.name == "realm_menu_choice") {
            out.push_back(c.words[0]);
        }
    }
    return out;
}
