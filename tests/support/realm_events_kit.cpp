// The events' direct mode.
#include "tests/support/realm_events_kit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/realm_events.h"
#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"

RealmEventsRig* RealmEventsRig::current = nullptr;

namespace {

constexpr TraceId RANDOM_BELOW = trace_id(0x29F7, 0x000E);
constexpr uint32_t SEED_SEARCH_LIMIT = 1u << 24;

void trace(TraceId id)
{
    RealmEventsRig* rig = RealmEventsRig::current;
    RealmRig::current->traces.push_back(id);
    if (id == RANDOM_BELOW) {
        // The routine's word lies above its far return address.
        rig->draws.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
    }
}

uint16_t generator_draw(uint32_t& state, uint16_t n)
{
    // Advances the caller's state, so successive calls give successive draws. From seed 1 the
    // 15-bit value is 41, and n = 1000 gives 41000 >> 15 = 1. The range is taken as signed, so n
    // above 32767 gives a negative product.
    state = state * 214013u + 2531011u;
    int32_t value = static_cast<int32_t>((state >> 16) & 0x7FFF);
    return static_cast<uint16_t>((value * static_cast<int16_t>(n)) >> 15);
}

} // namespace

RealmEventsRig::RealmEventsRig()
{
    current = this;
    realm_events_register_links();
    runtime_hooks.realm_trace_hook = trace;
    // Every waiting box is answered at once, each menu by its scripted digit.
    stand_ins.on_wait = [this](uint16_t) {
        // Searches backwards for the latest box or menu, passing over other calls logged after it.
        // The rfind test matches a prefix, so every realm_message variant counts as a box.
        auto box =
            std::find_if(stand_ins.calls.rbegin(), stand_ins.calls.rend(), [](const RealmStandInCall& c) {
                return c.name.rfind("realm_message", 0) == 0 || c.name == "realm_menu_choice";
            });
        // A menu uses up one scripted answer; once the script is empty, menus get Enter as boxes
        // do.
        if (box != stand_ins.calls.rend() && box->name == "realm_menu_choice" && !menu_answers.empty()) {
            keys.push_back(menu_answers.front());
            menu_answers.erase(menu_answers.begin());
        } else {
            keys.push_back(0x1C0D);
        }
    };
}

RealmEventsRig::~RealmEventsRig()
{
    current = nullptr;
}

void PrintTo(const EventMessage& m, std::ostream* os)
{
    *os << m.slot << "(" << m.style;
    for (uint16_t w : m.words) {
        *os << ", " << w;
    }
    *os << ")";
}

std::vector<EventMessage> RealmEventsRig::shown() const
{
    std::vector<EventMessage> out;
    for (const RealmStandInCall& c : stand_ins.calls) {
        if (c.name.rfind("realm_message", 0) == 0 || c.name == "realm_menu_choice") {
            // Word 0 is the style, so the copy starts at word 1 and the call must have logged at
            // least four words, or five for the options box.
            size_t words = c.name == "realm_message_wait_options" ? 4 : 3;
            out.push_back({c.name, c.words[0],
                           std::vector<uint16_t>(c.words.begin() + 1,
                                                 c.words.begin() + 1 + static_cast<std::ptrdiff_t>(words))});
        }
    }
    return out;
}

void RealmEventsRig::seed(uint32_t s)
{
    put16(REALM_RANDOM_STATE, static_cast<uint16_t>(s));
    put16(REALM_RANDOM_STATE + 2, static_cast<uint16_t>(s >> 16));
}

std::vector<uint16_t> RealmEventsRig::draws_from(uint32_t s, const std::vector<uint16_t>& ns)
{
    std::vector<uint16_t> out;
    for (uint16_t n : ns) {
        out.push_back(generator_draw(s, n));
    }
    return out;
}

uint32_t RealmEventsRig::seed_where(const std::vector<uint16_t>& ns,
                                    const std::function<bool(const std::vector<uint16_t>& d)>& wanted)
{
    // Each candidate replays the whole sequence, so the predicate always sees one draw for each
    // range. Seed 0 is not tried.
    for (uint32_t s = 1; s < SEED_SEARCH_LIMIT; ++s) {
        if (wanted(draws_from(s, ns))) {
            return s;
        }
    }
    // The failure does not stop the case, which runs on with seed 0.
    ADD_FAILURE() << "no seed gives the draws the case wants";
    return 0;
}

void RealmEventsRig::six_on_the_road(int16_t honor, int16_t land)
{
    set_person_count(6);
    for (int k = 0; k < 6; ++k) {
        PersonRecord p;
        p.location = static_cast<int16_t>(k);
        p.arrived = 1;
        p.travel_mode = 1;
        p.honor = honor;
        p.troops = 40;
        p.swordsmanship = 30;
        p.generalship = 20;
        p.land = land;
        put_person(k, p);
    }
}

void RealmEventsRig::set_threat(uint16_t strength, uint16_t kind)
{
    put16(REALM_THREAT_STRENGTH, strength);
    put16(REALM_THREAT_STRENGTH + 2, kind);
}

void RealmEventsRig::fight_ends(uint16_t won, uint16_t lost, uint16_t withdrew, uint16_t losses)
{
    // The words are captured by value because the callback runs after this method has returned. A
    // second call replaces the first outcome.
    on_hand_over = [this, won, lost, withdrew, losses](int) {
        set_hand_over_word(hand_over::FIGHT_WON, won);
        set_hand_over_word(hand_over::FIGHT_LOST, lost);
        set_hand_over_word(hand_over::FIGHT_WITHDREW, withdrew);
        set_hand_over_word(hand_over::OWN_LOSSES, losses);
    };
}

uint16_t RealmEventsRig::hand_over_word(uint16_t field) const
{
    return pc_read16(HAND_OVER_SEGMENT, field);
}

void RealmEventsRig::set_hand_over_word(uint16_t field, uint16_t value)
{
    pc_write16(HAND_OVER_SEGMENT, field, value);
}

uint32_t RealmEventsRig::member(uint32_t name, uint32_t tie, uint32_t kind_bits, uint32_t age_count)
{
    // The name takes bits 0 to 6, the tie bits 7 to 9, the kind bits 10 to 12 and the age count
    // the bits from 13. For example, member(5, 2, 0x400, 3) is 6505h. Nothing is masked, so too
    // large a name or tie spills into its neighbour.
    return name | tie << 7 | kind_bits | age_count << 13;
}
