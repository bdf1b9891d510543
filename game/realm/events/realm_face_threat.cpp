// Going against the threat pending for the whole realm (event code 2). A
// trial estimates the meeting by formula on the live persons and leaves
// the threat pending; for real the player fights it in a field battle, or
// a rival takes it on as his own pending order, and the threat is gone.
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"
#include "machine/programs/hand_over.h"

using namespace realm_events;

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x177D, offset);
}

constexpr uint16_t MESSAGE_LOST = 76, MESSAGE_WITHDREW = 58;
constexpr uint8_t FOLLOW_UP_THREAT = 2;

// The messages by the threat's kind.
struct KindMessages {
    uint16_t announcement, victory, rival;
};
constexpr KindMessages KINDS[] = {{35, 75, 182}, {38, 77, 183}, {37, 100, 184}, {39, 101, 185}};

// The kind is saved with a game: one outside the four kinds tells kind 0's
// messages.
const KindMessages& messages_of(uint16_t kind)
{
    return KINDS[kind < 4 ? kind : 0];
}

// (x × P) / D in 32 bits; the change is the quotient's low word.
int16_t estimated(int16_t x, int16_t p, int32_t d, uint16_t ret)
{
    return static_cast<int16_t>(long_divide(long_multiply(x, p, ret), d, static_cast<uint16_t>(ret + 16)));
}

} // namespace

void realm_event_face_threat()
{
    realm_enter(id(0x0486));
    RealmFrame f(10);
    uint16_t k = f.arg(0);
    auto strength = static_cast<int16_t>(realm_ds16(REALM_THREAT_STRENGTH));
    if (strength == 0) {
        if (!dispatching()) {
            rule(realm_set_attributes_min, 0x04A2, k);
        } else {
            rule(realm_send_person_home, 0x04B0, k);
            set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
        }
        f.leave();
        realm_return();
        return;
    }
    realm_set_ds16(REALM_EVENT_FORCE_STRENGTH, static_cast<uint16_t>(strength));
    int16_t t = troops(k);
    auto honor = static_cast<int16_t>(clamp(static_cast<uint16_t>(strength / 8), 4, 12, 0x04F2));
    if (!dispatching()) {
        if (static_cast<int16_t>(stage()) > 2) {
            rule(realm_set_attributes_min, 0x0512, k);
        } else {
            auto p = static_cast<int16_t>(rule(realm_troops_times_generalship, 0x0522, k));
            int32_t d = static_cast<int16_t>(static_cast<uint16_t>(p + mul16(48, strength)));
            rule(realm_change_land, 0x0566, k, estimated(static_cast<int16_t>(strength / 2), p, d, 0x0548));
            rule(realm_change_honor, 0x0598, k, estimated(honor, p, d, 0x057A));
            int16_t loss = bounded_loss(static_cast<int16_t>(strength - t), t);
            rule(realm_change_troops, 0x060A, k, static_cast<int16_t>(-estimated(loss, p, d, 0x05EC)));
        }
        f.leave();
        realm_return();
        return;
    }
    auto kind = realm_ds16(REALM_THREAT_KIND);
    const KindMessages& told = messages_of(kind);
    if (k == 0) {
        tell(0x0642, told.announcement, 0, 0, static_cast<uint16_t>(strength));
        realm_call_far(realm_start_battle, 0x065E,
                       {kind, 0, live(0, REALM_PERSON_TROOPS), static_cast<uint16_t>(strength)});
        rule(realm_change_troops, 0x0678, k,
             static_cast<int16_t>(-static_cast<int16_t>(realm_hand_over16(hand_over::OWN_LOSSES))));
        if (realm_hand_over16(hand_over::FIGHT_WON) == 1) {
            rule(realm_change_land, 0x069C, k, static_cast<int16_t>(strength / 2));
            rule(realm_change_honor, 0x06AA, k, honor);
            tell(0x06C8, told.victory, 0, 0, static_cast<uint16_t>(strength / 2));
        } else if (realm_hand_over16(hand_over::FIGHT_LOST) == 1) {
            tell(0x06E6, MESSAGE_LOST);
        } else {
            rule(realm_change_honor, 0x06F8, 0, -32);
            tell(0x0704, MESSAGE_WITHDREW);
            rule(realm_change_troops_told, 0x070E, 0);
        }
        set_live(k, REALM_PERSON_PENDING_CODE, NO_ACTION);
    } else {
        tell(0x0738, told.rival, k);
        uint16_t plan = plan_entry(k);
        realm_set_ds8(static_cast<uint16_t>(plan + 1), FOLLOW_UP_THREAT);
        realm_set_ds16(static_cast<uint16_t>(plan + 4), static_cast<uint16_t>(strength));
    }
    realm_set_ds16(REALM_THREAT_STRENGTH, 0);
    f.leave();
    realm_return();
}
