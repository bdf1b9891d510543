// The player's overviews: the Status Scroll (portraits on a diagonal, one
// pointed at with the choice list, its status page after Enter) and the
// Summary Scroll (portraits in a row with each person's present action and,
// in the first two stages, a footer of two realm-wide matters), with the
// portraits' names and the icon columns they share. Every text is composed
// within its buffer: a damaged rank, count or table never writes past it.
#include <string>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"

namespace {

constexpr TraceId ID_STATUS_SCROLL = realm_trace_id(0x2209, 0x000E);
constexpr TraceId ID_STATUS_PAGE = realm_trace_id(0x2209, 0x0544);
constexpr TraceId ID_ICON_COLUMN = realm_trace_id(0x2209, 0x1266);
constexpr TraceId ID_AGE_CLASS = realm_trace_id(0x2209, 0x1292);
constexpr TraceId ID_PORTRAIT_WITH_NAME = realm_trace_id(0x2706, 0x09DC);

constexpr uint16_t STATUS_SCROLL = 50;
constexpr uint16_t ESC = 0x011B, F1 = 0x3B00;
constexpr int MAX_RANKS = 5;
constexpr uint16_t NO_PERSON = 0xFFFF;
constexpr size_t TEXT_CHARS = REALM_TEXT_BUFFER_CHARS, LOCAL_CHARS = 29, TABLE_TEXT_CHARS = TEXT_CHARS;

// The screen words hold the offset of a window record, which set_colour writes into; reading the
// word at each use picks up its present value.
uint16_t screen(uint16_t word)
{
    return realm_ds16(word);
}
uint16_t person16(uint16_t k, uint16_t field)
{
    return realm_ds16(realm_person_field(k, field));
}
// A slot is 32 bits, low word first. As used below, bits 0 to 6 are a name index, bits 7 to 9 the
// person the member is tied to, bits 10 to 12 the kind, and bits 13 to 27 the age in tenths of a
// year.
uint32_t family_slot(uint16_t k, int j)
{
    uint16_t at = realm_person_field(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * j));
    return realm_ds16(at) | static_cast<uint32_t>(realm_ds16(static_cast<uint16_t>(at + 2))) << 16;
}
uint16_t stage()
{
    return realm_ds16(REALM_GAME_STAGE);
}
// The persons a loop over the slots visits: the count word, at most six.
uint16_t person_slots()
{
    uint16_t n = realm_ds16(REALM_PERSON_COUNT);
    return n < REALM_PERSON_SLOTS ? n : static_cast<uint16_t>(REALM_PERSON_SLOTS);
}

std::string text(uint16_t offset)
{
    return realm_ds_text(offset, TABLE_TEXT_CHARS);
}
std::string table(uint16_t base, uint16_t k)
{
    return realm_table_text(base, k, TABLE_TEXT_CHARS);
}
// The cut is made after each addition, so a text built up this way stays within the work buffer;
// what no longer fits is dropped silently.
void append(std::string& to, const std::string& more)
{
    to += more;
    if (to.size() > TEXT_CHARS) {
        to.resize(TEXT_CHARS);
    }
}
// One buffer serves all work texts. Each text must be drawn or measured before the next one is
// set, since that overwrites it.
void set_work_text(const std::string& s)
{
    realm_set_ds_text(REALM_TEXT_BUFFER, s, TEXT_CHARS);
}
// The colour stays in the window record until it is set again, so it holds for all later texts on
// that screen.
void set_colour(uint16_t screen_word, uint16_t colour)
{
    realm_set_ds16(static_cast<uint16_t>(screen(screen_word) + realm_window::TEXT_COLOUR), colour);
}
void draw_text(uint16_t window, uint16_t x, uint16_t y, uint16_t at, uint16_t ret)
{
    realm_screens_call(realm_draw_text, ret, {window, x, y, at});
}
void draw_wrapped(uint16_t width, uint16_t x, uint16_t y, uint16_t ret)
{
    realm_screens_call(realm_draw_text_wrapped, ret,
                       {screen(REALM_SECOND_SCREEN), REALM_TEXT_BUFFER, width, x, y, 8});
}
// The name comes back in a shared buffer; copying it into a string at once lets the next call
// reuse that buffer.
std::string composed_name(uint16_t k, uint16_t ret)
{
    realm_screens_call(realm_compose_person_name, ret, {k});
    return realm_ds_text(REALM_NAME_ENTRY_TEXT, TABLE_TEXT_CHARS);
}
// The cap keeps the loops over the family within four slots, whatever the count says.
uint16_t count_family(uint16_t k, uint16_t ret)
{
    uint16_t c = realm_call_far(realm_count_family, ret, {k});
    return c < 4 ? c : 4;
}
// The person's short name: the player's own, a given name, or in the last
// stage the name-part text of the person's province.
std::string short_name(uint16_t h)
{
    if (h == 0) {
        return realm_ds_text(REALM_PLAYER_NAME_TEXT, REALM_PLAYER_NAME_CHARS);
    }
    if (stage() == 3) {
        return table(REALM_PROVINCE_NAME_TEXTS, person16(h, REALM_PERSON_PROVINCE));
    }
    return table(REALM_GIVEN_NAME_TEXTS, static_cast<uint8_t>(person16(h, REALM_PERSON_NAME_INDEX)));
}
// The status page and the summary line both turn these pending codes into the same busy text, so a
// change here alters both.
bool busy_code(uint16_t code)
{
    return code == 133 || code == 137 || code == 138 || code == 139 || code == 145;
}

// The line centred on the 240 pixels left of the portrait.
void centred_line(const std::string& s, uint16_t y, uint16_t ret)
{
    set_work_text(s);
    uint16_t main = screen(REALM_MAIN_SCREEN);
    uint16_t w = realm_screens_call(realm_string_width, ret, {main, REALM_TEXT_BUFFER});
    realm_set_ds16(REALM_LAST_TEXT_LENGTH, w);
    draw_text(main, static_cast<uint16_t>(static_cast<uint16_t>(240 - w) >> 1), y, REALM_TEXT_BUFFER,
              static_cast<uint16_t>(ret + 0x10));
}

// Builds the line from the nature text and at most one relation. The player's value towards k
// comes first; k's value towards the player counts only when the former is not above zero. Person
// 0 gets the bare opening text, and a joining text is put in only when something stands before it.
std::string relation_line(uint16_t k)
{
    namespace t = realm_status_text;
    std::string s = text(t::RELATION_NONE);
    if (k == 0) {
        return s;
    }
    uint16_t nature = person16(k, REALM_PERSON_NATURE);
    if (nature == 1) {
        s = text(t::RELATION_NATURE1);
    } else if (nature == 0xFFFF) {
        s = text(t::RELATION_NATURE_MINUS);
    }
    // The relation words form a row indexed by the other person: v is entry k in the player's
    // record, u is entry 0 in k's.
    int16_t v = realm_ds16s(realm_person_field(0, static_cast<uint16_t>(REALM_PERSON_RELATION3 + 2 * k)));
    int16_t u = realm_ds16s(realm_person_field(k, REALM_PERSON_RELATION3));
    // Steps of 15 make three bands: 14 gives 0, 15 gives 1, and 30 or more gives 2. Both callers
    // pass only values above zero.
    auto band = [](int16_t value) {
        int16_t b = static_cast<int16_t>(value / 15);
        uint16_t clamped = static_cast<uint16_t>(b < 0 ? 0 : b > 2 ? 2 : b);
        return table(realm_status_text::RELATION_BANDS, clamped);
    };
    if (v > 0) {
        if (!s.empty()) {
            append(s, text(t::RELATION_JOIN_A));
        }
        append(s, band(v));
        append(s, text(t::RELATION_END_A));
    } else if (u > 0) {
        if (!s.empty()) {
            append(s, text(t::RELATION_JOIN_B));
        }
        append(s, band(u));
        append(s, text(t::RELATION_END_B));
    }
    return s;
}

// The buffer belongs to the caller's frame and is only a way station; the text is copied out
// before the caller reuses it.
std::string age_class(uint16_t age, uint16_t buffer, uint16_t ret)
{
    realm_screens_call(realm_age_class_text, ret, {age, buffer});
    return realm_ds_text(buffer, LOCAL_CHARS);
}

// The highest of the three bits wins: a slot with both 1000h and 800h set takes the first text.
// With none set it takes the fourth.
uint16_t kind_text(uint32_t slot, const uint16_t texts[4])
{
    return (slot & 0x1000) ? texts[0] : (slot & 0x800) ? texts[1] : (slot & 0x400) ? texts[2] : texts[3];
}

// Writes all members into one running text, which the page then wraps. The buffer serves only for
// the age texts.
std::string family_text(uint16_t k, uint16_t buffer)
{
    namespace t = realm_status_text;
    uint16_t c = count_family(k, 0x0900);
    if (c == 0) {
        return text(t::NO_FAMILY);
    }
    const uint16_t kinds[4] = {t::KIND_1000, t::KIND_800, t::KIND_400, t::KIND_NONE};
    std::string s;
    for (uint16_t j = 0; j < c; ++j) {
        uint32_t slot = family_slot(k, j);
        uint16_t low = static_cast<uint16_t>(slot);
        append(s, text(kind_text(slot, kinds)));
        // The source of the name hangs on bit 800h alone, whatever kind text was chosen. Without
        // that bit the player's members are named by their place in the family, those of the
        // others by the low seven bits.
        if (slot & 0x800) {
            append(s, table(REALM_RANDOM_TEXTS, low & 0x7F));
        } else if (k == 0) {
            append(s, table(REALM_FAMILY_NAME_TEXTS, j));
        } else {
            append(s, table(REALM_GIVEN_NAME_TEXTS, low & 0x7F));
        }
        append(s, text(t::MEMBER_A));
        append(s, text(t::MEMBER_B));
        // The age is divided by 10 before it is classed: a stored 250 is 25 years, which falls in
        // the class from 21 to 30.
        append(s, age_class(static_cast<uint16_t>(((slot >> 13) & 0x7FFF) / 10), buffer, 0x0940));
        append(s, text(t::MEMBER_AGE_END));
        // The tie is told only when it points to somebody other than the head of this family.
        uint16_t h = static_cast<uint16_t>((slot >> 7) & 7);
        if (h != k) {
            append(s, text(t::MEMBER_TIED));
            append(s, short_name(h));
            append(s, text(t::MEMBER_TIED_END));
        }
    }
    return s;
}

// The reverse view of the family block: it goes through the families of all the other persons and
// lists the members whose tie points to k, each with the name of the person whose family it is.
void tied_members(uint16_t k)
{
    namespace t = realm_status_text;
    uint16_t main = screen(REALM_MAIN_SCREEN), names = screen(REALM_SECOND_SCREEN);
    set_work_text(text(t::TIED_HEADING));
    draw_text(main, 109, 110, REALM_TEXT_BUFFER, 0x0A00);
    const uint16_t kinds[4] = {t::TIED_1000, t::TIED_800, t::TIED_400, t::TIED_NONE};
    uint16_t y = 120, n = 0;
    for (uint16_t j = 0; j < person_slots(); ++j) {
        if (j == k) {
            continue;
        }
        for (uint16_t s = 0; s < count_family(j, 0x0A10); ++s) {
            uint32_t slot = family_slot(j, s);
            if (((slot >> 7) & 7) != k) {
                continue;
            }
            std::string line = text(kind_text(slot, kinds));
            append(line, text(t::TIED_OF));
            append(line, short_name(j));
            // Lines run from y 120 in steps of 8, so the last one that fits is at 184 and nine can
            // be shown. Further members are passed over.
            if (y <= 191) {
                set_work_text(line);
                draw_text(names, 109, y, REALM_TEXT_BUFFER, 0x0A20);
                y = static_cast<uint16_t>(y + 8);
                ++n;
            }
        }
    }
    // The first match always fits, so no line drawn means no member found.
    if (n == 0) {
        draw_text(names, 109, 120, t::TIED_NOBODY, 0x0A30);
    }
}

// Composes the land text in one string and draws it once at the end. The province count joins it
// only from stage 3 on, the force text only when the person has an event force.
void land_text(uint16_t k, uint16_t buffer)
{
    namespace t = realm_status_text;
    // The call answers with the offset of a text, not with the text itself.
    uint16_t band = realm_screens_call(realm_size_band_text, 0x0B00, {person16(k, REALM_PERSON_LAND)});
    std::string s = text(band);
    if (!s.empty()) {
        // Taking 32 off an ASCII small letter gives its capital: 'a' (97) becomes 'A' (65). The
        // band texts must therefore begin with a small letter; an empty one is left alone.
        s[0] = static_cast<char>(static_cast<uint8_t>(s[0]) - 32);
    }
    append(s, text(t::LAND_END));
    if (stage() > 2) {
        append(s, text(t::PROVINCES_A));
        int16_t n = 0;
        // Provinces are numbered from 1, so the owner byte at index 0 is never counted.
        for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
            if (realm_ds8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p)) == k) {
                ++n;
            }
        }
        realm_screens_call(realm_number_to_text, 0x0B10, {static_cast<uint16_t>(n), buffer});
        append(s, realm_ds_text(buffer, LOCAL_CHARS));
        append(s, text(t::PROVINCES_B));
        if (n > 1) {
            append(s, text(t::PROVINCES_PLURAL));
        }
    }
    // Without an event force the text ends here and is drawn a little narrower, at 115 pixels
    // instead of 130.
    if (person16(k, REALM_PERSON_EVENT_FORCE) == 0) {
        set_work_text(s);
        draw_wrapped(115, 109, 80, 0x0B20);
        return;
    }
    if (stage() == 3) {
        append(s, text(t::FORCE_STAGE3));
        append(s, table(REALM_PROVINCE_WORD_TEXTS, person16(k, REALM_PERSON_PROVINCE)));
    } else {
        append(s, text(t::FORCE_STAGE12));
    }
    append(s, text(t::FORCE_MID));
    // The person is handed to realm_field_value through the shared message word. Its old value is
    // put back afterwards because other code, such as the choice of sound 11, reads the same word.
    uint16_t saved = realm_ds16(REALM_MESSAGE_PARAM1);
    realm_set_ds16(REALM_MESSAGE_PARAM1, k);
    realm_screens_call(realm_field_value, 0x0B30, {15});
    append(s, realm_ds_text(REALM_VALUE_TEXT, TABLE_TEXT_CHARS));
    realm_set_ds16(REALM_MESSAGE_PARAM1, saved);
    append(s, text(t::FORCE_END));
    set_work_text(s);
    draw_wrapped(130, 110, 80, 0x0B40);
}

// The summary line of person k; empty when no record tells the action.
std::string summary_line(uint16_t k)
{
    namespace t = realm_summary_text;
    // The tests run in order of precedence: first a plan of anybody that names k, then k's own
    // travel or pending code, then k's follow-up, and last the decision table. The first that
    // applies settles the line.
    for (uint16_t j = 0; j < person_slots(); ++j) {
        uint16_t order = static_cast<uint16_t>(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE * j);
        // A record whose first byte is 18 is passed over; in the others the third byte is the
        // person concerned.
        if (realm_ds8(order) != 18 && realm_ds8(static_cast<uint16_t>(order + 2)) == k) {
            return text(realm_status_text::BUSY);
        }
    }
    if (k != 0 &&
        (person16(k, REALM_PERSON_TRAVEL_MODE) == 2 || busy_code(person16(k, REALM_PERSON_PENDING_CODE)))) {
        return text(realm_status_text::BUSY);
    }
    if (realm_ds8(static_cast<uint16_t>(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE * k + 1)) == 15) {
        // The constant is the place of a word that holds the text's offset, so it takes one more
        // read than the other texts.
        return text(realm_ds16(t::FOLLOW_UP_TEXT));
    }
    uint16_t code = person16(k, REALM_PERSON_PENDING_CODE);
    // Each decision record is 8 bytes long and begins with its code. The number of the matching
    // record also indexes the action texts and the naming flags, so the three tables must keep the
    // same order.
    for (uint16_t r = 0; r < t::ACTION_RECORD_COUNT; ++r) {
        if (realm_ds16(static_cast<uint16_t>(REALM_DECISION_TABLE + 8 * r)) != code) {
            continue;
        }
        std::string s = table(t::ACTION_TEXTS, r);
        // Flag 1 marks an action aimed at a person, whose composed name is then added.
        if (realm_ds8(static_cast<uint16_t>(t::ACTION_NAMED + r)) == 1) {
            append(s, text(t::TARGET_JOIN));
            append(s, composed_name(person16(k, REALM_PERSON_PENDING_TARGET), 0x0C00));
        }
        return s;
    }
    return "";
}

// Labels are drawn in colour 1 and the matters in colour 0, which is also the colour the main
// screen is left with.
void summary_footer()
{
    namespace t = realm_summary_text;
    uint16_t main = screen(REALM_MAIN_SCREEN);
    set_colour(REALM_MAIN_SCREEN, 1);
    draw_text(main, 10, 151, t::FOOTER_LABEL_1, 0x0D00);
    set_colour(REALM_MAIN_SCREEN, 0);
    // The strength decides whether there is anything to tell; only when it isn't zero is the kind
    // used, as an index into a table of text offsets. The second matter works the same way.
    uint16_t t1 =
        realm_ds16(REALM_CHALLENGER_STRENGTH) == 0
            ? t::FOOTER_NOTHING
            : realm_ds16(static_cast<uint16_t>(t::CHALLENGER_TEXTS + 2 * realm_ds16(REALM_CHALLENGER_KIND)));
    draw_text(main, 20, 161, t1, 0x0D10);
    set_colour(REALM_MAIN_SCREEN, 1);
    draw_text(main, 10, 171, t::FOOTER_LABEL_2, 0x0D20);
    set_colour(REALM_MAIN_SCREEN, 0);
    uint16_t t2 =
        realm_ds16(REALM_THREAT_STRENGTH) == 0
            ? t::FOOTER_NOTHING
            : realm_ds16(static_cast<uint16_t>(t::THREAT_TEXTS + 2 * realm_ds16(REALM_THREAT_KIND)));
    draw_text(main, 20, 181, t2, 0x0D30);
}

// Display kind 0 gets a plain filled rectangle over the whole 320 by 200 screen, the other kinds a
// tiled pattern.
void page_background(uint16_t ret)
{
    if (realm_hand_over16(hand_over::DISPLAY_KIND) != 0) {
        realm_screens_call(realm_tile_cells, ret, {3, 0, 0, 10, 10});
    } else {
        realm_screens_call(realm_fill_rect, ret, {screen(REALM_MAIN_SCREEN), 0, 0, 320, 200, 3});
    }
}

// Called once the page is painted: the border, set to 0 while the screen was off, goes to 7 before
// the picture is turned on.
void shown(uint16_t ret)
{
    realm_screens_call(realm_set_border_colour, ret, {7});
    realm_gate(GFX_NOP_12, static_cast<uint16_t>(ret + 0x08));
    realm_gate(GFX_SCREEN_ON, static_cast<uint16_t>(ret + 0x10));
}

// x and y place the first portrait and row_y its row in the choice list. y_step moves both
// portrait and row, so the two keep their distance along the diagonal.
struct Placement {
    int16_t x, y, row_y, y_step, x_step;
};
// Indexed by the number of persons shown, with an entry for none. Three persons stand at x 32, 128
// and 224 and y 20, 45 and 70; five stand 64 apart, a portrait's width, and just fill the 320
// pixels.
constexpr Placement PLACEMENTS[MAX_RANKS + 1] = {
    {128, 50, 144, 25, 96}, {128, 50, 144, 25, 96}, {64, 30, 124, 35, 128},
    {32, 20, 114, 25, 96},  {8, 10, 104, 25, 80},   {0, 10, 104, 20, 64},
};

} // namespace

void realm_draw_portrait_with_name()
{
    realm_enter(ID_PORTRAIT_WITH_NAME);
    RealmFrame f;
    uint16_t k = f.arg(0), x = f.arg(1), y = f.arg(2);
    realm_set_ds16(REALM_PORTRAIT_X, x);
    realm_set_ds16(REALM_PORTRAIT_Y, y);
    realm_gate(GFX_COPY_RECT, 0x09F0,
               {screen(REALM_PICTURE_SCREEN),
                realm_ds16(static_cast<uint16_t>(REALM_PORTRAIT_PLACE_X + 2 * k)),
                realm_ds16(static_cast<uint16_t>(REALM_PORTRAIT_PLACE_Y + 2 * k)), 64, 100,
                screen(REALM_MAIN_SCREEN), x, y});
    // The name band gives back an x; the answer in AX lies 11 pixels to its left, as the x of the
    // choice row. It can be negative near the left edge, so the caller reads it as signed.
    int nx = realm_portrait_name_band(k, x, y, 0x0A00);
    f.leave();
    cpu.ax = static_cast<uint16_t>(nx - 11);
    realm_return();
}

// Draws one icon for every 16 points begun, going down 10 pixels each time: a value of 40 runs
// through 40, 24 and 8 and gives three icons, 16 gives one. Zero or less draws nothing.
void realm_draw_icon_column()
{
    realm_enter(ID_ICON_COLUMN);
    RealmFrame f;
    int16_t value = f.sarg(0);
    uint16_t x = f.arg(1), y = f.arg(2), image = f.arg(3);
    while (value >= 1) {
        realm_gate(GFX_DRAW_IMAGE, 0x1280, {screen(REALM_MAIN_SCREEN), x, y, image});
        y = static_cast<uint16_t>(y + 10);
        value = static_cast<int16_t>(value - 16);
    }
    f.leave();
    realm_return();
}

void realm_age_class_text()
{
    realm_enter(ID_AGE_CLASS);
    RealmFrame f;
    uint16_t age = f.arg(0);
    // The first limit excludes its number and the later ones include theirs: 14 is class 0, 15 and
    // 20 are class 1, 21 is class 2 and 71 is class 5.
    int i = age < 15 ? 0 : age <= 20 ? 1 : age <= 30 ? 2 : age <= 50 ? 3 : age <= 70 ? 4 : 5;
    realm_set_ds_text(f.arg(1), text(realm_status_text::AGE_CLASSES[i]), LOCAL_CHARS);
    f.leave();
    realm_return();
}

// Paints the whole page of one person with the screen off, shows it and waits for a key. The
// answer in AX is ESC when Escape was pressed and 0 otherwise, which tells the scroll whether to
// close or go back to its list.
void realm_person_status_page()
{
    namespace t = realm_status_text;
    realm_enter(ID_STATUS_PAGE);
    RealmFrame f(32);
    uint16_t k = f.arg(0);
    // A 30-byte scratch buffer in the frame, one more than LOCAL_CHARS. Age texts, the family
    // heading and numbers pass through it in turn, so each must be copied or drawn before the next
    // is written.
    uint16_t local = f.local_offset(30);
    uint16_t main = screen(REALM_MAIN_SCREEN), names = screen(REALM_SECOND_SCREEN);
    realm_gate(GFX_SCREEN_OFF, 0x0560);
    realm_screens_call(realm_set_border_colour, 0x0568, {0});
    page_background(0x0570);
    // Person 5's portrait stands below the others on the sheet.
    uint16_t px = k == 5 ? 0 : static_cast<uint16_t>(64 * k), py = k == 5 ? 100 : 0;
    realm_gate(GFX_COPY_RECT, 0x0580, {screen(REALM_PICTURE_SCREEN), px, py, 64, 100, main, 240, 5});

    // The header.
    set_colour(REALM_MAIN_SCREEN, 1);
    set_colour(REALM_SECOND_SCREEN, 0);
    uint16_t y = 2;
    centred_line(composed_name(k, 0x0590), y, 0x05A0);
    y = static_cast<uint16_t>(y + 10);
    uint16_t st = stage();
    std::string line = text(st == 1 ? t::TITLE_STAGE1 : st == 2 ? t::TITLE_STAGE2 : t::TITLE_STAGE3);
    append(line, text(t::TITLE_JOIN));
    append(line, table(REALM_PROVINCE_NAME_TEXTS, person16(k, REALM_PERSON_PROVINCE)));
    centred_line(line, y, 0x05C0);
    y = static_cast<uint16_t>(y + 10);
    // Only stages 1 and 2 have this line. With it the header runs from y 2 to y 52, just above the
    // rule at 62; in stage 3 it ends at 42. Hence y is carried along rather than fixed for each
    // line.
    if (st == 1 || st == 2) {
        line = text(t::SECOND_LINE);
        append(line, st == 1 ? composed_name(5, 0x05D0)
                             : table(REALM_PROVINCE_NAME_TEXTS, person16(k, REALM_PERSON_PROVINCE)));
        centred_line(line, y, 0x05E0);
        y = static_cast<uint16_t>(y + 10);
    }
    // The age is stored in tenths of a year: 347 is 34 years, class 3.
    centred_line(age_class(static_cast<uint16_t>(realm_ds16s(realm_person_field(k, REALM_PERSON_AGE)) / 10),
                           local, 0x0600),
                 y, 0x0610);
    y = static_cast<uint16_t>(y + 10);
    uint16_t tie = person16(k, REALM_PERSON_LOCATION), code = person16(k, REALM_PERSON_PENDING_CODE);
    // The order matters: the player's code 19 and a rival's busy state hide the tie, even when it
    // points to somebody else. A tie equal to k itself means the person is tied to nobody.
    if (k == 0 && code == 19) {
        line = text(t::TIE_PLAYER_SPECIAL);
    } else if (k != 0 && (person16(k, REALM_PERSON_TRAVEL_MODE) == 2 || busy_code(code))) {
        line = text(t::BUSY);
    } else if (tie != k) {
        line = text(t::TIE_TO);
        append(line, composed_name(tie, 0x0620));
        append(line, text(t::TIE_TO_END));
        if (person16(k, REALM_PERSON_TRAVEL_MODE) == 1) {
            append(line, text(t::TIE_STATE1));
        }
    } else {
        line = text(k != 0 ? t::TIE_RIVAL : t::TIE_PLAYER);
    }
    centred_line(line, y, 0x0640);
    y = static_cast<uint16_t>(y + 10);
    centred_line(relation_line(k), y, 0x0660);

    realm_screens_call(realm_draw_line, 0x0680, {main, 10, 62, 230, 62, 15});
    realm_screens_call(realm_draw_line, 0x0690, {main, 8, 64, 232, 64, 15});

    // The family block, raised as it grows.
    set_work_text(family_text(k, local));
    realm_screens_call(realm_measure_text_wrapped, 0x06A0, {names, REALM_TEXT_BUFFER, 110, 2, 0, 8});
    // The measured height comes back in DX and must be taken before another call changes the
    // register.
    int16_t dx = static_cast<int16_t>(cpu.dx);
    // Up to a height of 75 the block starts at 110. From there to 95 it rises by one pixel for
    // each pixel of text, so 80 starts at 105, and beyond that it stays at 90.
    uint16_t y2 = dx <= 75 ? 110 : dx <= 95 ? static_cast<uint16_t>(185 - dx) : 90;
    // The heading goes through the frame buffer because the work buffer still holds the measured
    // family text, which is drawn right after it.
    realm_set_ds_text(local, text(t::FAMILY_HEADING), LOCAL_CHARS);
    draw_text(main, 10, y2, local, 0x06B0);
    draw_wrapped(110, 10, static_cast<uint16_t>(y2 + 10), 0x06C0);

    tied_members(k);

    set_work_text(text(t::LAND_HEADING));
    draw_text(main, 111, 70, REALM_TEXT_BUFFER, 0x06D0);
    land_text(k, local);

    set_work_text(text(t::TROOPS_HEADING));
    draw_text(main, 10, 70, REALM_TEXT_BUFFER, 0x06E0);
    // The stored troops count in units that depend on the stage: a stored 20 shows as 20 in stage
    // 1, 300 in stage 2 and 2000 in stage 3.
    uint16_t factor = st == 2 ? 15 : st == 3 ? 100 : 1;
    uint16_t troops = static_cast<uint16_t>(person16(k, REALM_PERSON_TROOPS) * factor);
    realm_screens_call(realm_number_to_text, 0x06F0, {troops, local});
    line = realm_ds_text(local, LOCAL_CHARS);
    append(line, text(t::TROOPS_END));
    set_work_text(line);
    draw_text(names, 10, 80, REALM_TEXT_BUFFER, 0x0700);

    draw_text(main, 255, 110, t::ICON_LABEL, 0x0710);
    // The icon columns show the stored values, so the troops column isn't scaled by the stage
    // factor as the number above is.
    const struct {
        uint16_t field, x, image;
    } columns[5] = {{REALM_PERSON_HONOR, 229, REALM_HONOR_ICON},
                    {REALM_PERSON_LAND, 249, REALM_LAND_ICON},
                    {REALM_PERSON_TROOPS, 267, REALM_TROOPS_ICON},
                    {REALM_PERSON_GENERALSHIP, 285, REALM_GENERALSHIP_ICON},
                    {REALM_PERSON_SWORDSMANSHIP, 299, REALM_SWORDSMANSHIP_ICON}};
    for (const auto& c : columns) {
        realm_screens_call(realm_draw_icon_column, 0x0720,
                           {person16(k, c.field), c.x, 120, realm_ds16(c.image)});
    }
    shown(0x0740);
    // The third argument lets Escape and F3 end the wait, while the first keeps the other hot keys
    // out. F3 isn't ESC, so it leads back to the scroll just as Enter does.
    uint16_t key = realm_link_call(&RealmLinks::realm_read_key, 0x0760, {0, 0, 1});
    f.leave();
    cpu.ax = key == ESC ? ESC : 0;
    realm_return();
}

// Kind 50 lets the user point at a portrait and open its page, over and over; any other kind, such
// as the 52 sent by F3, paints the summary once and waits for a key.
void status_scroll()
{
    realm_enter(ID_STATUS_SCROLL);
    RealmFrame f(16);
    uint16_t kind = f.arg(0);
    // The rank list: entry r (1 to 5) at ranks + 2 (r - 1); FFFFh unset.
    uint16_t ranks = f.local_offset(12);
    // Copies the player's name out of the hand-over data, since short_name reads it from this
    // place on the status pages.
    realm_set_ds_text(
        REALM_PLAYER_NAME_TEXT,
        realm_read_text(realm_ds16(REALM_HANDOVER_PTR + 2),
                        static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + hand_over::PLAYER_NAME),
                        REALM_PLAYER_NAME_CHARS),
        REALM_PLAYER_NAME_CHARS);
    realm_call_far(realm_strongest_army, 0x0030);
    uint16_t entry[MAX_RANKS];
    for (uint16_t& e : entry) {
        e = NO_PERSON;
    }
    for (uint16_t k = 0; k < person_slots(); ++k) {
        uint16_t rank = person16(k, REALM_PERSON_ARMY_RANK);
        if (realm_ds16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k)) == 1 && rank >= 1 &&
            rank <= MAX_RANKS) {
            // Inactive persons and ranks outside 1 to 5 never get here. If two persons have the
            // same rank, the one with the higher number replaces the other.
            entry[rank - 1] = k;
        }
    }
    // Unset ranks are left out: the list holds the persons in rank order.
    uint16_t n = 0;
    for (uint16_t e : entry) {
        if (e != NO_PERSON) {
            realm_set_ds16(static_cast<uint16_t>(ranks + 2 * n++), e);
        }
    }
    for (uint16_t i = n; i < MAX_RANKS; ++i) {
        realm_set_ds16(static_cast<uint16_t>(ranks + 2 * i), NO_PERSON);
    }
    // Handed back to the choice list, so that after a status page the pointer stands on the person
    // just viewed.
    uint16_t last_choice = 0;
    realm_gate(GFX_SCREEN_OFF, 0x0080);
    realm_gate(GFX_APPLY_PAGE_PALETTE, 0x0088, {1});
    realm_gate(GFX_PICTURE_PALETTE, 0x0090, {REALM_OVERVIEW_PALETTE_A, REALM_OVERVIEW_PALETTE_B});
    realm_screens_call(realm_set_border_colour, 0x0098, {0});
    uint16_t main = screen(REALM_MAIN_SCREEN), back = screen(REALM_BACKGROUND_SCREEN);
    for (;;) {
        // The status page has painted over the main screen, so the whole scroll is built anew on
        // each round.
        page_background(0x00A0);
        realm_gate(GFX_COPY_RECT, 0x00B0, {main, 0, 179, 240, 10, back, 0, 179});
        realm_gate(GFX_COPY_RECT, 0x00C0, {main, 74, 20, 240, 9, back, 74, 20});
        // The list has room for five, so n stays within the six entries of the table.
        Placement p = PLACEMENTS[n];
        // The summary uses only the horizontal places of the table: with no step down, all
        // portraits stand in one row at y 10 and leave the space below for the lines.
        if (kind != STATUS_SCROLL) {
            p.y = 10;
            p.y_step = 0;
        }
        int16_t x = p.x, y = p.y, row_y = p.row_y;
        for (uint16_t i = 0; i < n; ++i) {
            uint16_t k = realm_ds16(static_cast<uint16_t>(ranks + 2 * i));
            int16_t t = static_cast<int16_t>(
                realm_screens_call(realm_draw_portrait_with_name, 0x00D0,
                                   {k, static_cast<uint16_t>(x), static_cast<uint16_t>(y)}));
            uint16_t row = static_cast<uint16_t>(REALM_CHOICE_ROWS + 6 * i);
            // A choice row is three words: x, y and the row number. An x left of the screen is
            // raised to 0.
            realm_set_ds16(row, static_cast<uint16_t>(t < 0 ? 0 : t));
            realm_set_ds16(static_cast<uint16_t>(row + 2), static_cast<uint16_t>(row_y));
            realm_set_ds16(static_cast<uint16_t>(row + 4), i);
            // The line is wrapped to 60 pixels to stay under its own portrait of 64, and begins 5
            // pixels below the portrait's 100.
            if (kind != STATUS_SCROLL) {
                set_work_text(summary_line(k));
                set_colour(REALM_SECOND_SCREEN, 0);
                draw_wrapped(60, static_cast<uint16_t>(x + 2), static_cast<uint16_t>(y + 105), 0x00E0);
            }
            x = static_cast<int16_t>(x + p.x_step);
            y = static_cast<int16_t>(y + p.y_step);
            row_y = static_cast<int16_t>(row_y + p.y_step);
        }
        shown(0x0100);
        // An empty list ends here too, so the choice list is never called without a row.
        if (kind != STATUS_SCROLL || n == 0) {
            if (kind != STATUS_SCROLL && stage() <= 2) {
                summary_footer();
            }
            realm_link_call(&RealmLinks::realm_read_key, 0x0120, {0, 0, 1});
            break;
        }
        uint16_t r = realm_screens_call(realm_choice_list, 0x0140,
                                        {n, 0, 10, 0, 9, 9, last_choice, ranks, 0, 0, 1, 1});
        // The answer is either a row or a key code. Both key codes are far above the five rows, so
        // whatever isn't a row closes the scroll.
        if (r == F1 || r == ESC || r >= n) {
            break;
        }
        last_choice = r;
        uint16_t e = realm_screens_call(realm_person_status_page, 0x0150,
                                        {realm_ds16(static_cast<uint16_t>(ranks + 2 * r))});
        // Escape on the status page closes the scroll as well; any other key goes round to the
        // list again.
        if (e == ESC) {
            break;
        }
    }
    // The scroll returns with the screen still off and palette page 0 applied in place of the page
    // 1 it chose at the start.
    realm_gate(GFX_SCREEN_OFF, 0x0160);
    realm_gate(GFX_APPLY_PAGE_PALETTE, 0x0168, {0});
    f.leave();
    realm_return();
}
