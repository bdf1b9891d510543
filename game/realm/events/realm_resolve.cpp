// The matters recorded to be settled later, when the order step of a
// person runs: a threat recorded against a rival, a stand together with
// the persons marching along against the force a person faces (a field
// battle when the player takes part), the player's raid on a person (a
// melee, or a contest of skill when he marches with someone), and the
// share of a troop loss among several persons.
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"
#include "machine/programs/hand_over.h"

using namespace realm_events;

namespace {

// Settles recorded fights by comparing random rolls or by handing the player a battle or melee,
// then turns the outcome into changes of troops, land, honor and generalship.
// realm_run_pending_plan calls the threat for action 2 and the allied battle for action 15, while
// the raid's offset is the one used for plan 139. The allied battle builds a table of troop shares
// on the emulated stack and passes its offset to realm_spread_troop_losses, so the table must stay
// in place until the losses are spread. Arguments come from that same stack.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x119E, offset);
}

// The shares' and the gains' tables of the allied battle: locals of six
// words at [BP - 12] and [BP - 24].
constexpr uint16_t SHARES_LOCAL = 12, GAINS_LOCAL = 24;

// A member of k's stand: k itself, or a person that joined k and marches.
bool member_of(int j, uint16_t k)
{
    // Tested twice in the allied battle, when the shares are gathered and when the allies are
    // released, so these three fields must still hold after the fight.
    return j == k || (live(j, REALM_PERSON_LOCATION) == k && live(j, REALM_PERSON_TRAVEL_MODE) == 1 &&
                      live(j, REALM_PERSON_PENDING_CODE) == MARCHING);
}

uint16_t word_at(uint16_t offset)
{
    // The tables are reached through SS, since they are locals of the emulated frame and not
    // program data.
    return pc_realm_mem_read16(cpu.ss, offset);
}
void set_word_at(uint16_t offset, uint16_t value)
{
    pc_realm_mem_write16(cpu.ss, offset, value);
}

void spread(uint16_t ret, int16_t loss, int16_t sum, int16_t c, int16_t d, uint16_t shares)
{
    realm_call_far(realm_spread_troop_losses, ret,
                   {static_cast<uint16_t>(loss), static_cast<uint16_t>(sum), static_cast<uint16_t>(c),
                    static_cast<uint16_t>(d), shares});
}

} // namespace

// Takes loss, sum, a fraction c/d and the offset of the shares. Each person loses loss * share /
// sum * c / d: a loss of 40 with a share of 60 out of 120 costs 20 at 4/4 and 25 at 5/4.
void realm_spread_troop_losses()
{
    realm_enter(id(0x143E));
    RealmFrame f(2);
    int32_t a = f.sarg(0), b = f.sarg(1), c = f.sarg(2), d = f.sarg(3);
    uint16_t shares = f.arg(4);
    int count = persons_counted();
    for (int j = 0; j < count; ++j) {
        int32_t share = static_cast<int16_t>(word_at(static_cast<uint16_t>(shares + 2 * j)));
        // A zero share marks a person outside the stand. Skipping it also avoids dividing by a sum
        // of 0 when nobody brought troops.
        if (share == 0) {
            continue;
        }
        // In 32 bits: a loss of 96 of a share of 128 times 5 wrapped into
        // a gain in 16.
        int32_t part = long_divide(long_multiply(long_multiply(-a, share, 0x1478), c, 0x1488),
                                   long_multiply(b, d, 0x1498), 0x14A8);
        rule(realm_change_troops, 0x14B6, static_cast<uint16_t>(j), static_cast<int16_t>(part));
    }
    f.leave();
    realm_return();
}

// Sets the threat's strength against k's troops and generalship in two rolls; k is sent home
// whichever way it goes.
void realm_resolve_threat()
{
    realm_enter(id(0x0E84));
    RealmFrame f(8);
    uint16_t k = f.arg(0);
    auto strength = static_cast<int16_t>(realm_ds16(static_cast<uint16_t>(plan_entry(k) + 4)));
    set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
    int16_t t = troops(k);
    // The honor a victory brings: strength 16 gives 2, raised to 4; strength 80 gives 10; strength
    // 200 gives 25, held at 12.
    auto honor = static_cast<int16_t>(clamp(static_cast<uint16_t>(strength / 8), 4, 12, 0x0EC0));
    int16_t loss = bounded_loss(static_cast<int16_t>(strength - t), t);
    // 48 takes the place of a generalship on the other side: strength 40 rolls below 1920, as does
    // k with 30 troops and a generalship of 64. The product is formed in 16 bits and the roll
    // compared as signed, so strength up to 682 stays positive.
    auto s = static_cast<int16_t>(random_below(static_cast<uint16_t>(mul16(48, strength)), 0x0F12));
    uint16_t force = rule(realm_troops_times_generalship, 0x0F1E, k);
    auto r = static_cast<int16_t>(random_below(force, 0x0F26));
    // A tie goes against k.
    if (r <= s) {
        rule(realm_change_troops, 0x0F3C, k, static_cast<int16_t>(-loss));
        rule(realm_change_generalship, 0x0F4A, k, -4);
        tell(0x0F5C, 251, k, 0, 0);
    } else {
        rule(realm_change_land, 0x0F74, k, static_cast<int16_t>(strength / 2));
        // A victory costs half the loss, rounded toward zero: 7 becomes 3.
        rule(realm_change_troops, 0x0F8A, k, static_cast<int16_t>(-loss / 2));
        rule(realm_change_generalship, 0x0F98, k, 4);
        tell(0x0FB2, 252, k, 0, static_cast<uint16_t>(strength / 2));
        rule(realm_change_honor, 0x0FC0, k, honor);
    }
    rule(realm_send_person_home, 0x0FCC, k);
    f.leave();
    realm_return();
}

// Gathers the stand, fights it out by rolls or in a field battle, spreads the losses by share, and
// last releases and rewards the allies. The losses are spread before anyone is sent home.
void realm_resolve_allied_battle()
{
    realm_enter(id(0x0FE6));
    RealmFrame f(36);
    uint16_t k = f.arg(0);
    uint16_t shares = f.local_offset(SHARES_LOCAL), gains = f.local_offset(GAINS_LOCAL);
    int16_t t = troops(k);
    int16_t sum = 0;
    bool player_along = false;
    int count = persons_counted();
    for (int j = 0; j < REALM_PERSON_SLOTS; ++j) {
        // The locals start with whatever the stack held, so both tables are zeroed before use.
        set_word_at(static_cast<uint16_t>(gains + 2 * j), 0);
    }
    for (int j = 0; j < count; ++j) {
        set_word_at(static_cast<uint16_t>(shares + 2 * j), 0);
        if (!member_of(j, k)) {
            continue;
        }
        auto met = static_cast<int16_t>(live(k, REALM_PERSON_EVENT_FORCE));
        // An ally earns nothing for troops beyond the force faced: 90 troops against a force of 60
        // count as 60 and bring a gain of 20.
        auto held = static_cast<int16_t>(clamp(live(j, REALM_PERSON_TROOPS), 0, met, 0x1040));
        set_word_at(static_cast<uint16_t>(gains + 2 * j), static_cast<uint16_t>(held / 3));
        if (j != k) {
            if (j == 0) {
                player_along = true;
            } else if (k == 0) {
                tell(0x1076, 142, static_cast<uint16_t>(j));
            } else {
                tell(0x108A, 141, static_cast<uint16_t>(j), k);
            }
        }
        // Records the troops as they were before the fight; the spreading and the player's own
        // figure below both work from this copy.
        set_word_at(static_cast<uint16_t>(shares + 2 * j), live(j, REALM_PERSON_TROOPS));
        sum = static_cast<int16_t>(sum + troops(j));
    }
    auto met = static_cast<int16_t>(live(k, REALM_PERSON_EVENT_FORCE));
    // The force of a strong alliance passes 32767: it is held there, or it
    // would turn negative and the alliance would always lose.
    int32_t force = static_cast<int32_t>(live_s(k, REALM_PERSON_GENERALSHIP)) * sum;
    if (force > INT16_MAX) {
        force = INT16_MAX;
    }
    // Measured against k's own troops t, not the alliance's sum, although the result is then
    // shared by all who stand with k.
    int16_t loss = bounded_loss(static_cast<int16_t>(met - t), t);
    // Rolls decide only when the player is neither k nor an ally; otherwise he fights the battle
    // himself.
    if (k != 0 && !player_along) {
        auto s = static_cast<int16_t>(random_below(static_cast<uint16_t>(mul16(48, met)), 0x1128));
        auto r = static_cast<int16_t>(random_below(static_cast<uint16_t>(force), 0x1136));
        if (r <= s) {
            // A defeat costs a quarter more than the plain share (5/4), a victory below costs half
            // the loss at 4/4.
            spread(0x1152, loss, sum, 5, 4, shares);
            rule(realm_change_land, 0x1168, k, static_cast<int16_t>(-met / 2));
            rule(realm_change_generalship, 0x1176, k, -4);
            tell(0x1188, 8, k, 0, 0);
            rule(realm_cap_troops_told, 0x1192, k);
        } else {
            spread(0x11AE, static_cast<int16_t>(loss / 2), sum, 4, 4, shares);
            rule(realm_change_generalship, 0x11BC, k, 4);
            box(0x11D2, 7, k, 0, 0, 1);
        }
        set_live(k, REALM_PERSON_EVENT_FORCE, 0);
    } else {
        if (player_along) {
            tell(0x1202, 162, 0, k);
        } else {
            tell(0x1216, 6, k, 0, 0);
        }
        // Force kind 2: set-up 9 against slot 4.
        if (realm_ds16(REALM_FORCE_KIND) == 2) {
            // The battle gets the alliance's whole sum on one side and the force faced on the
            // other.
            realm_call_far(realm_start_battle, 0x123A,
                           {9, 4, static_cast<uint16_t>(sum), static_cast<uint16_t>(met)});
        } else {
            realm_call_far(realm_start_battle, 0x1252,
                           {7, 0, static_cast<uint16_t>(sum), static_cast<uint16_t>(met)});
        }
        // Read again after the battle and before it is cleared, because the defeat below still
        // needs it for the land lost.
        met = static_cast<int16_t>(live(k, REALM_PERSON_EVENT_FORCE));
        set_live(k, REALM_PERSON_EVENT_FORCE, 0);
        auto lost = static_cast<int16_t>(realm_hand_over16(hand_over::OWN_LOSSES));
        spread(0x1290, lost, sum, 4, 4, shares);
        if (realm_hand_over16(hand_over::FIGHT_WON) == 1) {
            if (player_along) {
                tell(0x12B2, 195, 0, k);
            } else {
                // Without player_along, k is the player here, and entry 0 holds his troops from
                // before the battle. With 30 lost, 50 of his own and a sum of 100, his part is 15,
                // the same as the spreading took.
                auto own = static_cast<int16_t>(word_at(shares));
                int16_t part = idiv(mul16(lost, own), sum, 0x12CA);
                uint16_t shown = rule(realm_scale_by_stage, 0x12D4, static_cast<uint16_t>(part));
                box(0x12EA, 139, k, 0, shown, 1);
            }
        } else if (realm_hand_over16(hand_over::FIGHT_WITHDREW) == 1) {
            rule(realm_change_honor, 0x1306, 0, -32);
            tell(0x1312, 58);
            rule(realm_change_troops_told, 0x131C, 0);
        } else {
            // Half the force faced is lost in land: a force of 60 costs 30. Withdrawing costs
            // honor instead and leaves the land alone.
            rule(realm_change_land, 0x1334, k, static_cast<int16_t>(-met / 2));
            if (player_along) {
                tell(0x1344, 196, k);
            } else {
                tell(0x135E, 140, k, 0, static_cast<uint16_t>(met / 2));
            }
            rule(realm_cap_troops_told, 0x1368, k);
        }
    }
    for (int j = count - 1; j >= 0; --j) {
        // Membership must be tested before the person is sent home and the pending code is
        // cleared, since it depends on the code and the location.
        if (j == k || !member_of(j, k)) {
            continue;
        }
        auto who = static_cast<uint16_t>(j);
        // The player is released from the march but not sent home by this routine.
        if (j != 0) {
            rule(realm_send_person_home, 0x139A, who);
        }
        set_live(j, REALM_PERSON_PENDING_CODE, NO_ACTION);
        realm_call_far(realm_change_relation1, 0x13C6,
                       {who, k, word_at(static_cast<uint16_t>(gains + 2 * j))});
        rule(realm_change_honor, 0x13D4, who, 4);
        // For j == 0 the player fought in this battle, so the withdrawal word is about it; the
        // change of -10 is skipped if he withdrew.
        if (j == 0 && realm_hand_over16(hand_over::FIGHT_WITHDREW) == 0) {
            realm_call_far(realm_change_relation3, 0x13F4, {0, k, static_cast<uint16_t>(-10)});
        }
    }
    f.leave();
    realm_return();
}

// Works out one troop figure first, then takes a melee if the player is at his own place or two
// rolls if he is away.
void realm_resolve_raid()
{
    realm_enter(id(0x0A26));
    RealmFrame f(6);
    uint16_t t = f.arg(0);
    set_live(t, REALM_PERSON_PENDING_CODE, NO_ACTION);
    auto extra = static_cast<int16_t>(random_below(5, 0x0A40));
    int16_t g = live_s(0, REALM_PERSON_GENERALSHIP), p = troops(0);
    // Better generalship makes the figure smaller. With g = 64 and 100 troops this is 96 * 100 =
    // 9600, which gives 4800 / 128 = 37 below; an extra of 2 and a tally of 6 bring it to 42.
    int16_t raised = mul16(static_cast<int16_t>(128 - g / 2), p);
    auto tally = static_cast<int16_t>(realm_ds16(REALM_LAND_GAIN_TALLY));
    auto gain = static_cast<int16_t>(static_cast<int16_t>(raised / 2) / 128 + extra + tally / 2);
    auto shown = static_cast<uint16_t>(gain);
    if (live(0, REALM_PERSON_LOCATION) == 0) {
        tell(0x0AA6, 238);
        realm_call_far(realm_start_melee, 0x0ABC, {24, t, 0, 0, 0, 0});
        if (realm_hand_over16(hand_over::FIGHT_WON) != 0) {
            tell(0x0AD6, 317);
        } else if (realm_hand_over16(hand_over::FIGHT_LOST) == 1) {
            rule(realm_change_troops, 0x0AF0, 0, gain);
            // The figure is told only on a result of 1, when the player is still there to hear it.
            if (rule(realm_level_message, 0x0AFA, 3) == 1) {
                tell(0x0B12, 316, 0, 0, shown);
            }
        } else if (realm_hand_over16(hand_over::FIGHT_WITHDREW) == 1) {
            rule(realm_change_honor, 0x0B34, 0, -32);
            tell(0x0B40, 58);
            rule(realm_change_troops, 0x0B50, 0, static_cast<int16_t>(-gain));
            tell(0x0B68, 316, 0, 0, shown);
            rule(realm_change_troops_told, 0x0B72, 0);
        }
    } else {
        auto s = static_cast<int16_t>(random_below(live(0, REALM_PERSON_GENERALSHIP), 0x0B8C));
        auto r = static_cast<int16_t>(random_below(live(t, REALM_PERSON_SWORDSMANSHIP), 0x0BA0));
        // The player's generalship is rolled against t's swordsmanship, and a tie goes to the
        // player.
        if (r > s) {
            tell(0x0BBE, 191, t, 0, shown);
        } else {
            box(0x0BDC, 193, t, 0, 0, 1);
            auto h = static_cast<int16_t>(rule(realm_honor_without_family, 0x0BE8, t));
            // Three quarters of h are lost: an h of 40 costs 120 / 4 = 30 honor.
            rule(realm_change_honor, 0x0C00, t, static_cast<int16_t>(mul16(-3, h) / 4));
        }
    }
    f.leave();
    realm_return();
}
