// The strategic game's rule tables fed arbitrary bytes (the decision table
// and its parallel tables, the class, modifier and nature tables, the
// province bonus and neighbour tables, the given names' pointers), then a
// new game as the program's main sets it up and 20 passes of the turn
// loop. Every link of the screens, events and maps is a small fake: boxes
// answer at once, menus take their first offered entry, the fights end as
// the input says. The run must end (the pass budget, a budget of routine
// entries, or the game's end) and leave every province's owner at 0 to 8
// with byte 0 at 255.
//
// Input: a byte of the fights' outcome, a byte of the seed, then the
// tables' bytes in the order above (missing ones are 0).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/realm_module.h"

namespace {

constexpr uint16_t DS = REALM_DATA_SEGMENT;
constexpr uint16_t STACK = 0x9754;
constexpr int PASSES = 20;

struct ProgramEnd {};
struct PassesDone {};
// The set-up's searches are bounded but, with tables where every roll
// fails, long: the run also ends after this many routine entries.
constexpr long ENTRY_BUDGET = 300000;
long entries = 0;

RealmModuleLink realm_link{};
int passes = 0;
uint8_t outcome = 0;

struct Table {
    uint16_t offset, bytes;
};
const Table tables[] = {
    {REALM_DECISION_TABLE, REALM_DECISION_ENTRY_SIZE * 24},
    {REALM_DECISION_WEIGHTS, 48},
    {REALM_DECISION_BASES, 24},
    {REALM_DECISION_HONOR_FACTORS, 24},
    {REALM_DECISION_ALT_HONOR_FACTORS, 24},
    {REALM_CLASS_BASE_TABLE, 12},
    {REALM_MODIFIER_TABLE, 40},
    {REALM_NATURE_TABLE, 120},
    {REALM_PROVINCE_SWORD_BONUS, 200},
    {REALM_NEIGHBOUR_TABLE, 8 * 49},
    {REALM_GIVEN_NAME_TEXTS, 210},
};

uint16_t word_above(int i)
{
    return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i));
}

void answer(uint16_t ax)
{
    cpu.ax = ax;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

void no_op()
{
    answer(0);
}
void yes()
{
    answer(1);
}
void enter()
{
    answer(0x1C0D);
}
void none()
{
    answer(0xFFFF);
}

void first_offered()
{
    for (int i = 0; i < 9; ++i) {
        if (word_above(3 + i) != 0) {
            answer(static_cast<uint16_t>(i));
            return;
        }
    }
    answer(0);
}

void strategic_map()
{
    answer(static_cast<uint16_t>(1 + (outcome >> 2) % 48));
}

void graphics(int entry)
{
    answer(entry == 0 ? 0x7000 : 0);
}

int services(int)
{
    answer(0);
    return 1;
}

void exit_throwing(void*, int)
{
    throw ProgramEnd{};
}

uint32_t random32(void*)
{
    return 0;
}

int no_key(void*)
{
    return 0;
}

void no_wait(void*, uint16_t) {}

// The fight ends as the input's byte says.
void hand_over_fight(void*, int)
{
    pc_write16(HAND_OVER_SEGMENT, hand_over::FIGHT_WON, outcome & 1);
    pc_write16(HAND_OVER_SEGMENT, hand_over::FIGHT_LOST, (outcome >> 1) & 1);
    pc_write16(HAND_OVER_SEGMENT, hand_over::FIGHT_WITHDREW, (outcome >> 2) & 1);
    pc_write16(HAND_OVER_SEGMENT, hand_over::RIVALS_LOSSES, outcome & 0x1F);
    pc_write16(HAND_OVER_SEGMENT, hand_over::OWN_LOSSES, (outcome >> 3) & 0x1F);
}

int count_entry(TraceId)
{
    if (++entries > ENTRY_BUDGET) {
        throw PassesDone{};
    }
    return 0;
}

void pass_counter()
{
    if (++passes > PASSES) {
        throw PassesDone{};
    }
}

void install_links()
{
    realm_links_reset();
    for (size_t i = 0; i < realm_link_count; ++i) {
        realm_links.*(realm_link_info[i].slot) = no_op;
    }
    realm_links.realm_message_wait_options = enter;
    realm_links.realm_read_key = enter;
    realm_links.realm_menu_choice = first_offered;
    realm_links.realm_open_data_file = yes;
    realm_links.realm_strategic_map = strategic_map;
    realm_links.realm_find_free_neighbour = none;
}

void call_far(void (*routine)(), std::initializer_list<uint16_t> args = {})
{
    realm_call_far(routine, 0xCAFE, args);
}

void new_game(uint8_t seats)
{
    pc_write8(DS, REALM_PROVINCE_OWNERS, 255);
    for (int p = 1; p <= REALM_PROVINCES; ++p) {
        pc_write8(DS, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), PROVINCE_UNOWNED);
    }
    uint16_t six = static_cast<uint16_t>(1 + seats % 24), seven = static_cast<uint16_t>(25 + seats / 24 % 24);
    pc_write16(DS, REALM_OWNER6_SEAT, six);
    pc_write16(DS, REALM_OWNER7_SEAT, seven);
    pc_write8(DS, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + six), 6);
    pc_write8(DS, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + seven), 7);
    pc_write16(DS, REALM_OWNER7_EMBLEM, 1);
    // The hero as the title hands him over, as weak as can be: the set-up's
    // search for rivals stronger than him (bounded, but long when every
    // roll fails) ends at the first roll.
    uint16_t hero = REALM_KEPT_PERSONS;
    const uint16_t fields[][2] = {{REALM_PERSON_AGE, 200},         {REALM_PERSON_PROVINCE, 12},
                                  {REALM_PERSON_HONOR, 1},         {REALM_PERSON_TROOPS, 1},
                                  {REALM_PERSON_SWORDSMANSHIP, 1}, {REALM_PERSON_GENERALSHIP, 1},
                                  {REALM_PERSON_LAND, 1},          {REALM_PERSON_PENDING_CODE, 18}};
    for (const auto& f : fields) {
        pc_write16(DS, static_cast<uint16_t>(hero + f[0]), f[1]);
    }
    call_far(realm_copy_person_area, {REALM_KEPT_PERSONS, REALM_PERSONS});
    call_far(realm_setup_stage, {1});
    call_far(realm_tell_army_ranking);
    call_far(realm_copy_person_area, {REALM_PERSONS, REALM_KEPT_PERSONS});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    outcome = byte();
    uint8_t seed = byte();

    pc_machine_reset();
    mod_programs_reset();
    realm_link = RealmModuleLink{};
    realm_link.key_ready = no_key;
    realm_link.exit = exit_throwing;
    realm_link.hand_over = hand_over_fight;
    realm_link.random32 = random32;
    realm_link.wait_ticks = no_wait;
    realm_link.game_folder = ".";
    mod_realm_init(pc_mem(DS, 0), DS, HAND_OVER_SEGMENT, &realm_link);
    entry_points.gfx_entry = graphics;
    runtime_hooks.resident_services_hook = services;
    runtime_hooks.sound_driver_hook = services;
    runtime_hooks.realm_turn_hook = pass_counter;
    runtime_hooks.realm_override_hook = count_entry;
    entries = 0;
    install_links();
    pc_write16(0, 0x04F0, HAND_OVER_SEGMENT);
    pc_write16(HAND_OVER_SEGMENT, hand_over::PARK_SEGMENT, 0x1C72);
    pc_write16(DS, REALM_HANDOVER_PTR, 0);
    pc_write16(DS, REALM_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    for (uint16_t screen : {REALM_MAIN_SCREEN, REALM_SECOND_SCREEN, REALM_PICTURE_SCREEN}) {
        pc_write16(DS, screen, 9000);
    }
    pc_write16(DS, REALM_RANDOM_STATE, seed);
    pc_write16(DS, REALM_CANDIDATE_COUNTDOWN, 0xFFF0);
    pc_write16(DS, REALM_PERIOD_COUNTDOWN, static_cast<uint16_t>(seed % 16));
    for (const Table& t : tables) {
        for (uint16_t i = 0; i < t.bytes; ++i) {
            pc_write8(DS, static_cast<uint16_t>(t.offset + i), byte());
        }
    }
    cpu.ds = cpu.ss = cpu.es = DS;
    cpu.sp = STACK;
    cpu.bp = 0;
    passes = 0;
    try {
        new_game(seed);
        call_far(realm_turn_loop);
    } catch (const ProgramEnd&) {
    } catch (const PassesDone&) {
    }
    if (pc_read8(DS, REALM_PROVINCE_OWNERS) != 255) {
        std::abort();
    }
    for (int p = 1; p <= REALM_PROVINCES; ++p) {
        if (pc_read8(DS, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p)) > 8) {
            std::abort();
        }
    }
    runtime_hooks.realm_turn_hook = nullptr;
    runtime_hooks.realm_override_hook = nullptr;
    realm_links_reset();
    return 0;
}
