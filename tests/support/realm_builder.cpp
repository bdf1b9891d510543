// The strategic program's data image and person records for the tests.
#include "tests/support/realm_builder.h"

#include "game/realm/core/realm_data.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/programs/hand_over.h"

namespace {

constexpr uint16_t STREAM_FLAGS = 0x34CA;

void put_word(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}
uint16_t get_word(const std::vector<uint8_t>& in, size_t at)
{
    return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

} // namespace

const std::vector<std::string>& RealmBuilder::start_texts()
{
    static const std::vector<std::string> texts{"THE REALM AWAITS", "BANNERS RISE",   "THE ROADS ARE LONG",
                                                "A HOUSE OF HONOR", "SWORDS AT DAWN", "THE LORDS GATHER",
                                                "SEASONS TURN",     "A NAME TO KEEP"};
    return texts;
}

RealmBuilder::RealmBuilder() : ProgramImageBuilder(DATA_OFFSET, DATA_BYTES, DATA_SIZE - DATA_BYTES + 0x100)
{
    stack(static_cast<uint16_t>(DATA_OFFSET / 16), 0x9754);
    // The screen descriptors: the main screen on page 0, the picture screen
    // on the work page 2.
    put16(REALM_MAIN_SCREEN, MAIN_SCREEN_RECORD);
    put16(REALM_SECOND_SCREEN, SECOND_SCREEN_RECORD);
    put16(REALM_PICTURE_SCREEN, PICTURE_SCREEN_RECORD);
    put16(PICTURE_SCREEN_RECORD + REALM_SCREEN_PAGE, 2);
    uint16_t next = put_pointer_table(REALM_START_TEXTS, TEXTS, start_texts());
    put_text(REALM_START_DATA_FILE, START_DATA_FILE);
    put_text(REALM_START_PICTURE, START_PICTURE);
    put_text(REALM_RESUME_DATA_FILE, RESUME_DATA_FILE);
    put_text(REALM_RESUME_PICTURE, RESUME_PICTURE);
    put_text(REALM_ALLOC_FAILURE_TEXT, ALLOC_FAILURE_TEXT);
    put_text(next, "");
    // The run-time's standard streams are open.
    for (uint16_t at = STREAM_FLAGS; at <= STREAM_FLAGS + 4; ++at) {
        put8(at, 0x40);
    }
}

std::vector<uint8_t> PersonRecord::bytes() const
{
    std::vector<uint8_t> out(REALM_PERSON_RECORD_SIZE, 0);
    const int16_t head[] = {name_index, age,   pending_target, army_rank,     turn_flag,   province,
                            emblem,     honor, troops,         swordsmanship, generalship, land};
    for (size_t i = 0; i < 12; ++i) {
        put_word(out, 2 * i, static_cast<uint16_t>(head[i]));
    }
    for (size_t i = 0; i < 4; ++i) {
        put_word(out, REALM_PERSON_FAMILY + 4 * i, static_cast<uint16_t>(family[i]));
        put_word(out, REALM_PERSON_FAMILY + 4 * i + 2, static_cast<uint16_t>(family[i] >> 16));
    }
    const int16_t middle[] = {location, arrived, travel_mode, pending_code, decision_wait, nature};
    for (size_t i = 0; i < 6; ++i) {
        put_word(out, REALM_PERSON_LOCATION + 2 * i, static_cast<uint16_t>(middle[i]));
    }
    for (size_t j = 0; j < 6; ++j) {
        put_word(out, REALM_PERSON_RELATION1 + 2 * j, static_cast<uint16_t>(relation1[j]));
        put_word(out, REALM_PERSON_RELATION2 + 2 * j, static_cast<uint16_t>(relation2[j]));
        put_word(out, REALM_PERSON_RELATION3 + 2 * j, static_cast<uint16_t>(relation3[j]));
    }
    const int16_t tail[] = {event_force, army_strength, effective_strength, strength_margin};
    for (size_t i = 0; i < 4; ++i) {
        put_word(out, REALM_PERSON_EVENT_FORCE + 2 * i, static_cast<uint16_t>(tail[i]));
    }
    return out;
}

PersonRecord PersonRecord::from_bytes(const std::vector<uint8_t>& in)
{
    PersonRecord p;
    int16_t* head[] = {&p.name_index, &p.age,           &p.pending_target, &p.army_rank,
                       &p.turn_flag,  &p.province,      &p.emblem,         &p.honor,
                       &p.troops,     &p.swordsmanship, &p.generalship,    &p.land};
    for (size_t i = 0; i < 12; ++i) {
        *head[i] = static_cast<int16_t>(get_word(in, 2 * i));
    }
    for (size_t i = 0; i < 4; ++i) {
        p.family[i] = get_word(in, REALM_PERSON_FAMILY + 4 * i) |
                      static_cast<uint32_t>(get_word(in, REALM_PERSON_FAMILY + 4 * i + 2)) << 16;
    }
    int16_t* middle[] = {&p.location,     &p.arrived,       &p.travel_mode,
                         &p.pending_code, &p.decision_wait, &p.nature};
    for (size_t i = 0; i < 6; ++i) {
        *middle[i] = static_cast<int16_t>(get_word(in, REALM_PERSON_LOCATION + 2 * i));
    }
    for (size_t j = 0; j < 6; ++j) {
        p.relation1[j] = static_cast<int16_t>(get_word(in, REALM_PERSON_RELATION1 + 2 * j));
        p.relation2[j] = static_cast<int16_t>(get_word(in, REALM_PERSON_RELATION2 + 2 * j));
        p.relation3[j] = static_cast<int16_t>(get_word(in, REALM_PERSON_RELATION3 + 2 * j));
    }
    int16_t* tail[] = {&p.event_force, &p.army_strength, &p.effective_strength, &p.strength_margin};
    for (size_t i = 0; i < 4; ++i) {
        *tail[i] = static_cast<int16_t>(get_word(in, REALM_PERSON_EVENT_FORCE + 2 * i));
    }
    return p;
}

uint16_t person_area_segment(PersonAreaKind area)
{
    return area == PersonAreaKind::hand_over ? HAND_OVER_SEGMENT : REALM_DATA_SEGMENT;
}

uint16_t person_record_offset(PersonAreaKind area, int k)
{
    uint16_t base = area == PersonAreaKind::live   ? REALM_PERSONS
                    : area == PersonAreaKind::kept ? REALM_KEPT_PERSONS
                                                   : hand_over::PERSON_AREA;
    return static_cast<uint16_t>(base + REALM_PERSON_RECORD_SIZE * k);
}

void write_person(PersonAreaKind area, int k, const PersonRecord& person)
{
    std::vector<uint8_t> bytes = person.bytes();
    pc_copy_in(person_area_segment(area), person_record_offset(area, k), bytes.data(),
               static_cast<uint32_t>(bytes.size()));
}

PersonRecord read_person(PersonAreaKind area, int k)
{
    std::vector<uint8_t> bytes(REALM_PERSON_RECORD_SIZE);
    pc_copy_out(bytes.data(), person_area_segment(area), person_record_offset(area, k),
                static_cast<uint32_t>(bytes.size()));
    return PersonRecord::from_bytes(bytes);
}
