// The text expansion of the strategic program: a text of the stage's
// table copied with each field (an at sign and a name) replaced by its
// value: names, numbers, attributes in words, texts chosen by the stage or
// by the message's parameters.
#include <algorithm>

#include "game/realm/core/realm_links.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_realm.h"

namespace {

// Copies a table text into the expanded-text buffer and swaps field names for their current
// values. The scan gathers the letters and digits after an at sign; at the first other byte or the
// end of the text the name is looked up, its number selects a value, and that value is placed in
// one shared buffer and appended. Whether the name was known comes back through a flag outside the
// emulated memory. The values depend on the message parameters, the stage and the person records,
// so these must be set before a text is expanded. Inserted values are not scanned for further
// fields.
constexpr TraceId ID_EXPAND_TEXT = realm_trace_id(0x1EAA, 0x0BF6);
constexpr TraceId ID_FIELD_TEXT = realm_trace_id(0x1EAA, 0x0D48);
constexpr TraceId ID_FIND_FIELD = realm_trace_id(0x1EAA, 0x0D60);
constexpr TraceId ID_FIELD_VALUE = realm_trace_id(0x1EAA, 0x0D9C);
constexpr TraceId ID_VALUE_BAND = realm_trace_id(0x1EAA, 0x1064);
constexpr TraceId ID_SIZE_BAND = realm_trace_id(0x1EAA, 0x10AC);

// A text copy keeps 541 characters, a field name 33, a value 49.
constexpr size_t SOURCE_CHARS = 541, FIELD_NAME_CHARS = 33, VALUE_CHARS = 49;
constexpr uint16_t UNKNOWN_FIELD = 0xFFFF;

// Whether the last realm_field_text found its name.
bool field_found = false;

// Any other byte, such as a space, a full stop or an underscore, ends a field name.
bool name_byte(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The lengths must agree first, so a name does not match by its beginning, and the comparison
// cannot run past the end of b.
bool same_name(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

uint16_t person_word(uint16_t k, uint16_t field)
{
    return realm_ds16(realm_person_field(static_cast<int16_t>(k), field));
}

int16_t honor_of(uint16_t k)
{
    return static_cast<int16_t>(person_word(k, REALM_PERSON_HONOR));
}

std::string table_text(uint16_t base, uint16_t k)
{
    return realm_table_text(base, k, VALUE_CHARS);
}

// The composed name is picked up from the shared REALM_NAME_ENTRY_TEXT, so it is copied out at
// once, before another name can be composed there.
std::string full_name(uint16_t k, uint16_t ret)
{
    realm_screens_call(realm_compose_person_name, ret, {k});
    return realm_ds_text(REALM_NAME_ENTRY_TEXT, VALUE_CHARS);
}

// The called routine answers with the address of the text, which is then read from the data
// segment.
std::string size_band(int16_t v, uint16_t ret)
{
    return realm_ds_text(realm_screens_call(realm_size_band_text, ret, {static_cast<uint16_t>(v)}),
                         VALUE_CHARS);
}

// The honor levels have ten entries.
std::string honor_level(int16_t honor)
{
    // A level spans 16 points: honor 70 gives level 4. Negative honor takes level 0, and values
    // past the table take the last level.
    int level = std::clamp(honor >> 4, 0, REALM_HONOR_LEVELS - 1);
    return table_text(REALM_HONOR_LEVEL_TEXTS, static_cast<uint16_t>(level));
}

void set_value(const std::string& text)
{
    realm_set_ds_text(REALM_VALUE_TEXT, text, VALUE_CHARS);
}

// The buffer in the data segment is read, lengthened and written back, so the caller must have
// stored its text there first.
void append_expanded(const std::string& value)
{
    std::string out = realm_ds_text(REALM_EXPANDED_TEXT, REALM_TEXT_BUFFER_CHARS);
    realm_set_ds_text(REALM_EXPANDED_TEXT, out + value, REALM_TEXT_BUFFER_CHARS);
}

} // namespace

// Answers an index from 0 to 3 in AX. The limits belong to the lower band: 35 gives 0, 36 gives 1,
// 70 gives 2 and 71 gives 3.
void realm_value_band()
{
    realm_enter(ID_VALUE_BAND);
    RealmFrame f;
    int16_t v = f.sarg(0);
    f.leave();
    cpu.ax = v <= 35 ? 0 : v <= 50 ? 1 : v <= 70 ? 2 : 3;
    realm_return();
}

// Values outside the attributes' 0 to 128 take the nearer band.
void realm_size_band_text()
{
    realm_enter(ID_SIZE_BAND);
    RealmFrame f;
    int16_t v = std::clamp<int16_t>(f.sarg(0), 0, 128);
    // The limits are inclusive, so 12 is in band 1 and 13 in band 2.
    int band = v <= 4 ? 0 : v <= 12 ? 1 : v <= 24 ? 2 : v <= 40 ? 3 : v <= 60 ? 4 : v <= 92 ? 5 : 6;
    f.leave();
    // The table holds one word per band, the address of its text; band 2 is read 4 bytes in.
    cpu.ax = realm_ds16(static_cast<uint16_t>(REALM_SIZE_BAND_TEXTS + 2 * band));
    realm_return();
}

// Answers the field's number, or FFFFh for a name not in the table.
void realm_find_field()
{
    realm_enter(ID_FIND_FIELD);
    RealmFrame f;
    std::string name = realm_ds_text(f.arg(0), FIELD_NAME_CHARS);
    uint16_t found = UNKNOWN_FIELD;
    // The first match ends the search, so of two equal names the lower number is answered.
    for (uint16_t i = 0; i < REALM_FIELD_COUNT; ++i) {
        // Table names are read with one character more than a searched name can have. A longer
        // table name therefore keeps a different length and is not taken for a match after being
        // cut.
        if (same_name(name, realm_table_text(REALM_FIELD_NAME_TABLE, i, FIELD_NAME_CHARS + 1))) {
            found = i;
            break;
        }
    }
    f.leave();
    cpu.ax = found;
    realm_return();
}

// Leaves the text of field i in REALM_VALUE_TEXT. What the three message parameters mean depends
// on the field: p1 is a person's number in many cases but a name's index in case 31, and p2 is a
// province in case 2 and a person in case 22.
void realm_field_value()
{
    realm_enter(ID_FIELD_VALUE);
    RealmFrame f;
    uint16_t i = f.arg(0);
    uint16_t p1 = realm_ds16(REALM_MESSAGE_PARAM1), p2 = realm_ds16(REALM_MESSAGE_PARAM2),
             p3 = realm_ds16(REALM_MESSAGE_PARAM3);
    uint16_t stage = realm_ds16(REALM_GAME_STAGE);
    switch (i) {
    case 0:
        // The pointer to the hand-over record is stored as offset, then segment two bytes on.
        set_value(realm_read_text(
            realm_ds16(REALM_HANDOVER_PTR + 2),
            static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + hand_over::PLAYER_NAME), VALUE_CHARS));
        break;
    case 1:
        set_value(table_text(REALM_STAGE_TEXTS_A, stage));
        break;
    case 2:
        set_value(table_text(REALM_PROVINCE_NAME_TEXTS, p2));
        break;
    case 4:
        // Just the low byte of this word is the index.
        set_value(table_text(REALM_GIVEN_NAME_TEXTS, realm_ds8(REALM_CHOSEN_NAME_WORD)));
        break;
    case 6: {
        uint16_t troops = realm_ds16(realm_person_field(0, REALM_PERSON_TROOPS));
        // The displayed troops are scaled by stage: 20 are shown as 300 at stage 2 and as 2000 at
        // stage 3.
        uint16_t factor = stage == 2 ? 15 : stage == 3 ? 100 : 1;
        // The product keeps its low 16 bits. With factor 100 the largest count that fits is 655;
        // 656 would give 65600 and show as 64.
        uint16_t value = static_cast<uint16_t>(static_cast<uint32_t>(troops) * factor);
        // The converter writes into the value buffer itself, so no set_value follows.
        realm_call_far(rtl_realm_int_to_text, 0x0E2E, {value, REALM_VALUE_TEXT, 10});
        break;
    }
    case 7: {
        // The name is composed with the stage word set to 1. The real stage, read before the
        // switch, is put back straight afterwards so that later code does not see the change.
        realm_set_ds16(REALM_GAME_STAGE, 1);
        std::string name = full_name(p1, 0x0E50);
        realm_set_ds16(REALM_GAME_STAGE, stage);
        set_value(name);
        break;
    }
    case 8:
        // 64 is the lowest honor that gets the high text; 63 gets the low one. The next case uses
        // the same limit.
        set_value(realm_ds_text(honor_of(p1) >= 64 ? REALM_TEXT_HIGH_HONOR_A : REALM_TEXT_LOW_HONOR_A,
                                VALUE_CHARS));
        break;
    case 9:
        set_value(realm_ds_text(honor_of(p1) >= 64 ? REALM_TEXT_HIGH_HONOR_B : REALM_TEXT_LOW_HONOR_B,
                                VALUE_CHARS));
        break;
    case 11:
        set_value(table_text(REALM_PROVINCE_WORD_TEXTS, p2));
        break;
    case 12:
        set_value(full_name(p1, 0x0EC0));
        break;
    case 13:
        set_value(table_text(REALM_PLACE_TEXTS, realm_ds16(REALM_PLACE_WORD)));
        break;
    case 14:
        set_value(table_text(REALM_PROVINCE_NAME_TEXTS, person_word(p1, REALM_PERSON_PROVINCE)));
        break;
    case 15:
        set_value(size_band(static_cast<int16_t>(person_word(p1, REALM_PERSON_EVENT_FORCE)), 0x0EF0));
        break;
    case 16:
        // Zero has a text of its own; other numbers are written into the value buffer by the
        // called routine.
        if (p3 == 0) {
            set_value(realm_ds_text(REALM_TEXT_NO_NUMBER, VALUE_CHARS));
        } else {
            realm_screens_call(realm_number_to_text, 0x0F10, {p3, REALM_VALUE_TEXT});
        }
        break;
    case 17:
        set_value(honor_level(static_cast<int16_t>(person_word(p1, REALM_PERSON_HONOR))));
        break;
    case 18:
        // The band routine's answer is the index into the table of band texts.
        set_value(table_text(REALM_VALUE_BAND_TEXTS, realm_screens_call(realm_value_band, 0x0F40, {p3})));
        break;
    case 19:
    case 32:
        set_value(size_band(static_cast<int16_t>(p3), 0x0F50));
        break;
    case 20:
        set_value(table_text(REALM_RANDOM_TEXTS, realm_ds16(REALM_MESSAGE_RANDOM_TEXT)));
        break;
    case 21:
        set_value(table_text(REALM_GIVEN_NAME_TEXTS, realm_ds16(REALM_MESSAGE_RANDOM_NAME)));
        break;
    case 22:
        set_value(full_name(p2, 0x0F80));
        break;
    case 23:
        set_value(full_name(5, 0x0F90));
        break;
    case 24:
        set_value(size_band(static_cast<int16_t>(person_word(p1, REALM_PERSON_LAND)), 0x0FA0));
        break;
    case 25:
        set_value(full_name(4, 0x0FB0));
        break;
    case 26:
        set_value(table_text(REALM_PROVINCE_NAME_TEXTS, realm_ds16(REALM_NAME_PART_WORD)));
        break;
    case 27:
        set_value(table_text(REALM_RANDOM_TEXTS, p3));
        break;
    case 28:
        set_value(honor_level(realm_ds16s(REALM_CANDIDATE_HONOR)));
        break;
    case 29:
        // The index is the high byte of the word: 0305h selects entry 3.
        set_value(
            table_text(REALM_RANDOM_TEXTS, static_cast<uint16_t>(realm_ds16(REALM_CANDIDATE_NAME) >> 8)));
        break;
    case 31:
        set_value(table_text(REALM_GIVEN_NAME_TEXTS, p1));
        break;
    case 33:
        set_value(table_text(REALM_PROVINCE_WORD_TEXTS, realm_ds16(REALM_PROVINCE_WORD)));
        break;
    case 34:
        // Reads the kept record of person 0, whereas the next case reads the current one.
        set_value(table_text(REALM_PROVINCE_WORD_TEXTS,
                             realm_ds16(realm_kept_person_field(0, REALM_PERSON_PROVINCE))));
        break;
    case 35:
        set_value(
            table_text(REALM_PROVINCE_NAME_TEXTS, realm_ds16(realm_person_field(0, REALM_PERSON_PROVINCE))));
        break;
    case 36:
        // Up to stage 2 this is person 5 whatever the parameter says; from stage 3 on it is the
        // person in p1.
        set_value(full_name(stage <= 2 ? 5 : p1, 0x1030));
        break;
    case 37:
        set_value(table_text(REALM_NATURE_TEXTS, person_word(p1, REALM_PERSON_NATURE)));
        break;
    case 38:
        set_value(table_text(REALM_STAGE_TEXTS_B, stage));
        break;
    default:
        // Fields 3, 5, 10 and 30 leave the last value; an unknown field
        // inserts nothing (its caller does not look here).
        break;
    }
    f.leave();
    realm_return();
}

// The flag is a variable of the program and not part of the emulated data segment, so resetting
// that memory would not clear it.
void realm_fields_reset()
{
    field_found = false;
}

// Looks the name up and fetches its value. For an unknown name REALM_VALUE_TEXT keeps its former
// content, so the caller must test field_found before using it.
void realm_field_text()
{
    realm_enter(ID_FIELD_TEXT);
    RealmFrame f;
    uint16_t i = realm_screens_call(realm_find_field, 0x0D52, {f.arg(0)});
    field_found = i != UNKNOWN_FIELD;
    if (field_found) {
        realm_screens_call(realm_field_value, 0x0D5C, {i});
    }
    f.leave();
    realm_return();
}

// The far text of the table's entry n; a missing entry expands to "".
void realm_expand_text()
{
    realm_enter(ID_EXPAND_TEXT);
    // Room for the 33 characters of a field name and the closing zero.
    constexpr uint16_t NAME_BYTES = 34;
    RealmFrame f(NAME_BYTES);
    uint16_t n = f.arg(0);
    std::string source;
    // A number past the table or a null pointer leaves the source empty, and the expanded text is
    // then stored as an empty string.
    if (n < REALM_TEXT_ROOM) {
        RealmFar text = realm_ds_far(static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * n));
        if (!text.null()) {
            source = realm_read_text(text.segment, text.offset, SOURCE_CHARS);
        }
    }
    // The name is handed over by address, so it is kept in this routine's stack frame in emulated
    // memory.
    uint16_t name = f.local_offset(NAME_BYTES);
    std::string out, field;
    bool in_field = false;
    auto insert_field = [&]() {
        // Cleared first, so that the byte which ended the name is copied as ordinary text by the
        // scan below.
        in_field = false;
        realm_set_ds_text(name, field, FIELD_NAME_CHARS);
        // append_expanded works on the buffer, so the text gathered so far has to be stored before
        // the value is added; afterwards out is read back to stay in step with it.
        realm_set_ds_text(REALM_EXPANDED_TEXT, out, REALM_TEXT_BUFFER_CHARS);
        realm_screens_call(realm_field_text, 0x0CA0, {name});
        // An unknown field inserts nothing.
        if (!field_found) {
            return;
        }
        append_expanded(realm_ds_text(REALM_VALUE_TEXT, VALUE_CHARS));
        out = realm_ds_text(REALM_EXPANDED_TEXT, REALM_TEXT_BUFFER_CHARS);
    };
    for (char ch : source) {
        uint8_t c = static_cast<uint8_t>(ch);
        // The at sign itself is not copied. It starts an empty name, dropping what an earlier one
        // had gathered.
        if (c == '@') {
            field.clear();
            in_field = true;
        } else if (in_field && !name_byte(c)) {
            insert_field();
        }
        if (in_field && c != '@') {
            // Characters beyond the 33rd are dropped but still belong to the name, so they do not
            // appear in the output.
            if (field.size() < FIELD_NAME_CHARS) {
                field.push_back(ch);
            }
        } else if (!in_field) {
            if (out.size() < REALM_TEXT_BUFFER_CHARS) {
                out.push_back(ch);
            }
        }
    }
    // A name that ends with the text has had no following byte to close it, so it is inserted
    // here. Otherwise the text after the last field exists in out alone and must be stored.
    if (in_field) {
        insert_field();
    } else {
        realm_set_ds_text(REALM_EXPANDED_TEXT, out, REALM_TEXT_BUFFER_CHARS);
    }
    f.leave();
    realm_return();
}
