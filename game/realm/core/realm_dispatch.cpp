// The dispatcher of one decision of one person: the codes it carries out
// itself, the clan turn, the handlers of the events, and the common end
// that weighs the persons anew and leaves the simulation mode.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_decisions.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"

using namespace realm_words;

namespace {

// Routes one decision code of person k, with a second person or index j, to the routine that
// carries it out. event_dispatch takes its arguments from the emulated stack, prepares the flags,
// and branches on the code: low codes go through dispatch_table, higher ones to linked handlers or
// direct calls. Whatever the branch did, control comes back to one common end, which runs the
// evaluation and resets the mode, so no branch should leave the routine by itself.
void handler(RealmLinkSlot slot, uint16_t k, uint16_t j)
{
    realm_link_call(slot, 0x0140, {k, j});
}

// Codes without a case, such as 3 to 7, do nothing here, and the caller still runs its common end.
void dispatch_table(uint16_t k, uint16_t code)
{
    switch (code) {
    case 0:
        realm_link_call(&RealmLinks::realm_event_fight, 0x0060, {k});
        break;
    case 1:
        realm_decision_raise_troops(k);
        break;
    case 2:
        realm_link_call(&RealmLinks::realm_event_face_threat, 0x0070, {k});
        break;
    case 8:
        realm_decision_sword_training(k);
        break;
    case 12:
        realm_decision_12(k);
        break;
    case 13:
        realm_decision_land_for_honor(k);
        break;
    case 14:
        realm_decision_honor_for_land(k);
        break;
    // These two have an effect in simulation only, where they count as worthless; for real the
    // call changes nothing.
    case 18:
    case 19:
        realm_worthless_exit(k);
        break;
    case 20:
        realm_decision_battle_training(k);
        break;
    case 21:
        realm_decision_21(k);
        break;
    default:
        break;
    }
}

} // namespace

void event_dispatch()
{
    realm_enter(realm_trace_id(0x1B28, 0x0000));
    RealmFrame f(16);
    // The stack order is person, code, then j; only the code is read as signed.
    uint16_t k = f.arg(0), j = f.arg(2);
    int16_t code = f.sarg(1);
    realm_set_ds16(REALM_DISPATCH_DONE, 0);
    // Set before the branches because early training by another person clears it again.
    if (dispatching() && k != 0) {
        realm_set_ds16(REALM_NEWS_FLAG, 1);
    }
    // Code 22 matches none of the three ranges and goes straight to the common end.
    if (code == 23) {
        realm_call_far(clan_turn, 0x0040, {k});
    } else if (code > 23) {
        if (code == 134) {
            handler(&RealmLinks::realm_event_make_war, k, j);
        } else if (code > 134) {
            switch (code) {
            case 135:
                handler(&RealmLinks::realm_event_challenge, k, j);
                break;
            case 137:
                handler(&RealmLinks::realm_event_seize_member, k, j);
                break;
            case 138:
                handler(&RealmLinks::realm_event_return_member, k, j);
                break;
            case 139:
                handler(&RealmLinks::realm_event_raid, k, j);
                break;
            case 145:
                realm_melee_against_person(k, j);
                break;
            case 150:
                realm_decision_150(k, j);
                break;
            default:
                break;
            }
        } else {
            switch (code) {
            case 24:
                realm_battle_against_all(k, j);
                break;
            case 26:
                realm_worthless_exit(k);
                break;
            case 131:
                handler(&RealmLinks::realm_event_join_march, k, j);
                break;
            case 132:
                handler(&RealmLinks::realm_event_join_family, k, j);
                break;
            case 133:
                handler(&RealmLinks::realm_event_disgrace, k, j);
                break;
            default:
                break;
            }
        }
    } else if (static_cast<uint16_t>(code) <= 21) {
        // Compared unsigned: a negative code is no entry of the table.
        dispatch_table(k, static_cast<uint16_t>(code));
    }
    // The next far call pushes CS as its return segment, so CS is set to this routine's segment
    // again after the branches.
    cpu.cs = realm_code_segment(0x1B28);
    realm_call_far(rivals_evaluation, 0x0EE0);
    // Reset only after the evaluation, which therefore still runs in the mode of this dispatch.
    realm_set_ds16(REALM_DISPATCH_MODE, 0);
    // The frame has to go first: realm_return pops two words and expects the return address on top
    // of the stack.
    f.leave();
    realm_return();
}
