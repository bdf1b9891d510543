// Direct mode for the strategic core's creation, stages, turns and
// dispatcher: the persons' rig with stand-ins in every slot of the links,
// the synthetic tables, the generator's seed and a count of its draws.
#pragma once

#include <cstdint>

#include "tests/support/realm_person_kit.h"
#include "tests/support/realm_stand_ins.h"
#include "tests/support/realm_tables.h"

// The run-time's generator and the strategic game's random(n), for the
// draws a case expects.
struct RealmDraws {
    uint32_t seed;
    uint16_t below(uint16_t n)
    {
        seed = seed * 214013u + 2531011u;
        uint32_t value = (seed >> 16) & 0x7FFF;
        return static_cast<uint16_t>((static_cast<uint32_t>(n) * value) >> 15);
    }
};

class RealmCoreRig : public RealmPersonRig {
  protected:
    RealmStandIns stand_ins;

    RealmTableWriter writer()
    {
        return {[this](uint16_t at, uint16_t v) { put16(at, v); },
                [this](uint16_t at, uint8_t v) { put8(at, v); }};
    }
    void tables() { write_realm_tables(writer()); }
    void seed(uint32_t s)
    {
        put16(REALM_RANDOM_STATE_WORD, static_cast<uint16_t>(s));
        put16(REALM_RANDOM_STATE_WORD + 2, static_cast<uint16_t>(s >> 16));
    }
    void hand_over(uint16_t field, uint16_t value) { pc_write16(0x1942, field, value); }
    uint16_t hand_over(uint16_t field) { return pc_read16(0x1942, field); }
    PersonRecord kept_person(int k) { return read_person(PersonAreaKind::kept, k); }
    // The key of digit d (the menus' answers).
    static uint16_t digit_key(int d)
    {
        return static_cast<uint16_t>((d == 0 ? 0x0B : d + 1) << 8 | ('0' + d));
    }
    // Every menu answers entry d and every box Enter; the other key reads
    // get Enter.
    void answer_menus(int d)
    {
        constexpr uint16_t ENTER_KEY = 0x1C0D;
        keys.assign(50, ENTER_KEY);
        stand_ins.on_wait = [this, d](uint16_t) {
            auto last = stand_ins.calls.rbegin();
            while (last != stand_ins.calls.rend() && last->name == "draw_message_scroll") {
                ++last;
            }
            bool menu = last != stand_ins.calls.rend() && last->name == "realm_menu_choice";
            keys.push_front(menu ? digit_key(d) : ENTER_KEY);
        };
    }
    // A realm to campaign in: the tables, Enter for every key, the back
    // page at 7000h, every province lord 8's and every person's plans
    // 1212h.
    void campaign_realm()
    {
        tables();
        keys.assign(100, 0x1C0D);
        graphics_answer = [](int entry) -> uint16_t { return entry == 0 ? 0x7000 : 0; };
        for (int p = 1; p <= 48; ++p) {
            put8(static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), 8);
        }
        for (int k = 0; k < 6; ++k) {
            put16(static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * k), 0x1212);
        }
    }
    // A lord of value v in all five attributes, aged 300, at location k
    // and in province 10k + 5.
    static PersonRecord lord(int16_t v, int k)
    {
        PersonRecord p;
        p.honor = p.troops = p.swordsmanship = p.generalship = p.land = v;
        p.age = 300;
        p.location = static_cast<int16_t>(k);
        p.province = static_cast<int16_t>(10 * k + 5);
        return p;
    }
    // Person k in both areas, active or not.
    void put_both(int k, const PersonRecord& p, bool active = true)
    {
        put_person(k, p, active);
        write_person(PersonAreaKind::kept, k, p);
    }

  private:
    static constexpr uint16_t REALM_RANDOM_STATE_WORD = 13564;
};
