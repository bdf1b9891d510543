// Person names as the strategic game shows them at each stage, the border
// colour through the video BIOS, and the game's 28 sounds.
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "game/realm/screens/screens_data.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_files.h"

namespace {

constexpr TraceId ID_COMPOSE_NAME = realm_trace_id(0x1CEC, 0x072C);
constexpr TraceId ID_GIVEN_NAME = realm_trace_id(0x1CEC, 0x0824);
constexpr TraceId ID_BORDER = realm_trace_id(0x1EAA, 0x17B8);
constexpr TraceId ID_PLAY_SOUND = realm_trace_id(0x1EAA, 0x17F6);

// A composed name keeps 49 characters, a given name in its own buffer 29.
constexpr size_t NAME_CHARS = 49, GIVEN_NAME_CHARS = 29;

// Only the low byte of the word picks the name, so the high byte may hold anything: 0x0312 gives
// entry 18.
std::string given_name(uint16_t word)
{
    return realm_table_text(REALM_GIVEN_NAME_TEXTS, static_cast<uint16_t>(word & 0xFF), NAME_CHARS);
}

std::string name_part(int k)
{
    return realm_table_text(REALM_PROVINCE_NAME_TEXTS,
                            realm_ds16(realm_person_field(k, REALM_PERSON_PROVINCE)), NAME_CHARS);
}

// Person 0 and persons 1 to 4 change from a plain name to title plus province once the stage is
// past 2. The joined text isn't cut here; the caller passes the limit when it stores it.
std::string composed_name(int k)
{
    uint16_t stage = realm_ds16(REALM_GAME_STAGE);
    if (k == 0) {
        if (stage <= 2) {
            // The hand-over pointer is a far one: its offset is in the first word, its segment in
            // the next.
            return realm_read_text(
                realm_ds16(REALM_HANDOVER_PTR + 2),
                static_cast<uint16_t>(realm_ds16(REALM_HANDOVER_PTR) + hand_over::PLAYER_NAME), NAME_CHARS);
        }
        return realm_ds_text(REALM_TITLE_TEXT_PLAYER, NAME_CHARS) + name_part(0);
    }
    if (k >= 1 && k <= 4) {
        if (stage <= 2) {
            return given_name(realm_ds16(realm_person_field(k, REALM_PERSON_NAME_INDEX)));
        }
        return realm_ds_text(REALM_TITLE_TEXT_RIVAL, NAME_CHARS) + name_part(k);
    }
    // Person 5 carries the title in every stage and goes over to the province name as early as
    // stage 2. The cut to 29 characters applies to the given name alone, not to the title.
    if (k == 5) {
        std::string title = realm_ds_text(REALM_TITLE_TEXT_FIFTH, NAME_CHARS);
        if (stage == 1) {
            return title + given_name(realm_ds16(realm_person_field(5, REALM_PERSON_NAME_INDEX)))
                               .substr(0, GIVEN_NAME_CHARS);
        }
        return title + name_part(5);
    }
    // No person of the game: an empty name.
    return "";
}

} // namespace

void realm_compose_person_name()
{
    realm_enter(ID_COMPOSE_NAME);
    RealmFrame f(80);
    // The argument is read as signed, so a negative number matches no person and stores an empty
    // name.
    std::string name = composed_name(f.sarg(0));
    realm_set_ds_text(REALM_NAME_ENTRY_TEXT, name, NAME_CHARS);
    f.leave();
    realm_return();
}

void realm_given_name_text()
{
    realm_enter(ID_GIVEN_NAME);
    RealmFrame f;
    realm_set_ds_text(f.arg(1), given_name(f.arg(0)), NAME_CHARS);
    f.leave();
    realm_return();
}

void realm_set_border_colour()
{
    realm_enter(ID_BORDER);
    // The register record: AX, BX, CX, DX, SI, DI, flags.
    RealmFrame f(14);
    uint16_t record = f.local_offset(14);
    uint16_t c = f.arg(0);
    // Colours 0 to 7 pass unchanged; above that the low three bits are kept and 10h is added, so
    // colour 9 becomes 11h.
    uint8_t bh = c <= 7 ? static_cast<uint8_t>(c) : static_cast<uint8_t>((c & 7) + 0x10);
    for (uint16_t i = 0; i < 14; i = static_cast<uint16_t>(i + 2)) {
        realm_set_ds16(static_cast<uint16_t>(record + i), 0);
    }
    // AH 10h with AL 01h is the BIOS call that sets the border; it takes the colour from BH, hence
    // the shift into the high byte of the second word.
    realm_set_ds16(record, 0x1001);
    realm_set_ds16(static_cast<uint16_t>(record + 2), static_cast<uint16_t>(bh << 8));
    dos_realm_int86(0x10, record, record);
    f.leave();
    realm_return();
}

// A number outside the 28 sounds plays nothing.
void realm_play_sound()
{
    realm_enter(ID_PLAY_SOUND);
    RealmFrame f;
    int16_t n = f.sarg(0);
    uint16_t result = 0;
    // With the effects mode not 0, or a number out of range, the driver isn't called and AX
    // returns 0.
    if (realm_hand_over16(hand_over::SOUND_EFFECTS_MODE) == 0 && n >= 0 && n < REALM_SOUND_COUNT) {
        uint8_t command;
        // Sounds 11 and 27 have no fixed command: a message word, the first for 11 and the second
        // for 27, picks it from another table. That word must be set before the call.
        if (n == 11) {
            command = realm_ds8(
                static_cast<uint16_t>(REALM_SOUND_COMMANDS_BY_VALUE + realm_ds16(REALM_MESSAGE_PARAM1)));
        } else if (n == 27) {
            command = realm_ds8(
                static_cast<uint16_t>(REALM_SOUND_COMMANDS_BY_VALUE + realm_ds16(REALM_MESSAGE_PARAM2)));
        } else {
            command = realm_ds8(static_cast<uint16_t>(REALM_SOUND_COMMANDS + n));
        }
        result = realm_gate(REALM_SDRV_COMMAND, 0x1830, {command});
    }
    f.leave();
    cpu.ax = result;
    realm_return();
}
