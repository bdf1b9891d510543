// The link services for keys, clock and date, and the modules' keyboard
// models, against the kit's fake host.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "machine/pc/bios.h"
#include "machine/pc/cpu.h"
#include "machine/pc/dos.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/time_base.h"
#include "machine/programs/module_links.h"
#include "machine/programs/module_records.h"
#include "machine/programs/modules.h"
#include "machine/programs/run.h"
#include "tests/support/fake_host.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"

namespace {

// The kit's host, its clock moved by hand; key_available may follow a
// script of answers before it looks at the queue, and every key read is
// counted. The callbacks of its own find it through user_data.
struct ScriptedHost {
    // Declared first because the references below bind to its members, and members are initialised
    // in order of declaration. A copy of this struct would still refer to the first one's kit.
    FakeHost kit;
    HostInterface& host = *kit.host();
    uint64_t& clock_us = kit.now;
    std::deque<uint16_t>& keys = kit.keys;
    // Each question takes one answer from the front, whatever the queue holds; once the script is
    // empty the queue answers again.
    std::deque<int> available_script;
    int reads = 0;
    uint64_t& frames = kit.frames;
    std::vector<uint64_t> idles;

    static ScriptedHost& of(void* user) { return *static_cast<ScriptedHost*>(user); }

    ScriptedHost()
    {
        // The clock starts away from zero, so a service that took the raw clock for the time since
        // the run's start would answer wrongly.
        clock_us = 5'000'000;
        host.user_data = this;
        host.key_available = [](void* user) {
            ScriptedHost& fake = of(user);
            if (!fake.available_script.empty()) {
                int answer = fake.available_script.front();
                fake.available_script.pop_front();
                return answer;
            }
            return fake.keys.empty() ? 0 : 1;
        };
        // A read is counted even when it finds no key, so a test that expects one read also shows
        // that no service read in vain. The cast on the zero gives both returns the one type the
        // lambda needs.
        host.key_read = [](void* user) {
            ScriptedHost& fake = of(user);
            ++fake.reads;
            if (fake.keys.empty()) {
                return static_cast<uint16_t>(0);
            }
            uint16_t key = fake.keys.front();
            fake.keys.pop_front();
            return key;
        };
        set_start(2024, 6, 15, 10, 20, 30, 40);
    }
    // Sets the calendar time at which the run began, not the present time: what advance_us has
    // added still counts on top of it.
    void set_start(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                   int32_t hundredths)
    {
        host.year = year;
        host.month = month;
        host.day = day;
        host.hour = hour;
        host.minute = minute;
        host.second = second;
        host.hundredths = hundredths;
    }
};

// Gives each test a host of its own behind the global host_interface. The pointer is cleared in
// TearDown, which runs before the fixture and its host are destroyed.
class Bios : public MachineTest {
  protected:
    void SetUp() override
    {
        host_interface = &fake.host;
        // The run starts at the clock's present value, so the elapsed time is zero until a test
        // moves the clock.
        run_start_us = fake.clock_us;
        // No frame falls due during a test: the clock is set by hand.
        frame_deadline_us = uint64_t{1} << 62;
        bios_reset();
    }
    void TearDown() override { host_interface = nullptr; }
    void advance_us(uint64_t us) { fake.clock_us += us; }

    ScriptedHost fake;
};

TEST_F(Bios, PeekThenReadAnswersOneKeyTwice)
{
    fake.keys = {0x1E61, 0x3062};
    // The first peek takes the key from the host and holds it; the second peek and the read are
    // then answered from the held key. So three calls make one host read, and key_held is zero
    // afterwards.
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x1601), 0x1E61u);
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x1601), 0x1E61u);
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x1600), 0x1E61u);
    EXPECT_EQ(fake.reads, 1);
    EXPECT_EQ(key_held, 0);
    EXPECT_EQ(bios_battle_service(nullptr, 0x1600), 0x3062u);
    // No key is answered with a value above 16 bits, which no key word can equal.
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x1601), 0x10000u);
}

// One way of asking for a key, with the answer it gives when none waits. The lambdas capture
// nothing, so they convert to plain function pointers.
struct AskCase {
    const char* name;
    uint32_t (*ask)();
    uint32_t no_key;
};

// The empty answers differ in sense as well as value: request 90 says FFFFh for no key and 0 for a
// waiting one, while 0Bh says 0 for no key.
const AskCase ASK_CASES[] = {
    {"gate 90", [] { return bios_duel_melee_service(nullptr, 90); }, 0xFFFF},
    {"battle gate 90", [] { return bios_battle_service(nullptr, 90); }, 0xFFFF},
    {"title 90", [] { return bios_key_service(nullptr, 90); }, 0xFFFF},
    {"DOS 0Bh", [] { return dos_date_time_service(nullptr, 0x0B); }, 0},
    {"fight DOS 0Bh", [] { return bios_duel_melee_service(nullptr, 0x0B); }, 0},
    {"int 16h 01h", [] { return bios_duel_melee_service(nullptr, 0x1601); }, 0x10000},
    {"key_ready", [] { return static_cast<uint32_t>(bios_realm_key_ready(nullptr)); }, 0},
};

// Every key question: the first empty answer of a frame at once, a second
// one after an idle until the clock's next hundredth (10 ms from the run's
// start) or the frame's deadline (14268 us), whichever comes first, the
// frame then run; a waiting key at once, also twice.
TEST_F(Bios, ASecondEmptyKeyQuestionOfAFrameIdlesUntilTheNextHundredthOrTheDeadline)
{
    // Idling jumps the clock to the deadline at once and never moves it back, so the test runs
    // without real waiting and later deadlines follow from earlier ones.
    fake.host.idle_until = [](void* user, uint64_t deadline) {
        ScriptedHost& host = ScriptedHost::of(user);
        host.idles.push_back(deadline);
        host.clock_us = std::max(host.clock_us, deadline);
    };
    for (const AskCase& c : ASK_CASES) {
        SCOPED_TRACE(c.name);
        // Both resets open a fresh frame at the present clock, with no question asked in it yet.
        pc_time_base_reset(fake.clock_us);
        bios_reset();
        uint64_t start = fake.clock_us;
        fake.idles.clear();
        fake.frames = 0;
        EXPECT_EQ(c.ask(), c.no_key);
        EXPECT_TRUE(fake.idles.empty());
        EXPECT_EQ(c.ask(), c.no_key);
        ASSERT_EQ(fake.idles.size(), 1u);
        // Rounds begin on a whole hundredth, since the clock starts at the run's start and each
        // round ends 100000 us after its own start. The next hundredth is therefore exactly 10000
        // us away, before the frame's deadline.
        EXPECT_EQ(fake.idles[0], start + 10000);
        EXPECT_EQ(fake.frames, 0);
        EXPECT_EQ(c.ask(), c.no_key);
        ASSERT_EQ(fake.idles.size(), 2u);
        // From 10000 us the next hundredth would be 20000, but the frame's deadline at 14268 comes
        // first, so the idle ends there and one frame runs.
        EXPECT_EQ(fake.idles[1], start + FRAME_US);
        EXPECT_EQ(fake.frames, 1);
        // The fresh answer counts for the new frame.
        EXPECT_EQ(c.ask(), c.no_key);
        ASSERT_EQ(fake.idles.size(), 3u);
        // The new frame began at 14268 us, so its deadline lies past 20000 and the hundredth comes
        // first again.
        EXPECT_EQ(fake.idles[2], start + 20000);
        fake.keys = {0x3920};
        EXPECT_NE(c.ask(), c.no_key);
        EXPECT_NE(c.ask(), c.no_key);
        EXPECT_EQ(fake.idles.size(), 3u);
        fake.keys.clear();
        // Emptying the queue is not enough: int 16h 01h has moved the key out of it into the held
        // key, which the next case would still see.
        bios_reset();
        fake.clock_us = start + 100000;
    }
}

// A program that waited for its frame (a frame wait, a retrace read, a
// timer-port crossing) asks as often as it likes in that frame; the clock
// reads never idle.
TEST_F(Bios, AfterAFrameWaitAndForClockReadsNoQuestionIdles)
{
    // This one only records and leaves the clock alone, so that an idle shows in the list without
    // carrying the test into another frame.
    fake.host.idle_until = [](void* user, uint64_t deadline) {
        ScriptedHost::of(user).idles.push_back(deadline);
    };
    for (const AskCase& c : ASK_CASES) {
        SCOPED_TRACE(c.name);
        pc_time_base_reset(fake.clock_us);
        bios_reset();
        fake.idles.clear();
        // The list is cleared before this wait, so an idle_until call made by the wait itself
        // would fail the check as well.
        pc_wait_next_frame();
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(c.ask(), c.no_key);
        }
        EXPECT_TRUE(fake.idles.empty());
    }
    // The clock reads in a frame not waited for, where a second key
    // question would idle.
    pc_time_base_reset(fake.clock_us);
    bios_reset();
    fake.idles.clear();
    for (int i = 0; i < 5; ++i) {
        dos_date_time_service(nullptr, 0x2C);
        bios_duel_melee_service(nullptr, 0x1A00);
        bios_realm_clock(nullptr);
    }
    EXPECT_TRUE(fake.idles.empty());
    fake.idles.clear();
    // The counter-check: in this same frame the first key question answers at once and the second
    // idles. Exactly one idle also shows that the clock reads before did not count as questions.
    bios_duel_melee_service(nullptr, 90);
    bios_duel_melee_service(nullptr, 90);
    EXPECT_EQ(fake.idles.size(), 1u) << "the frame was waited for";
}

TEST_F(Bios, ReadingServicesTakeTheHeldKeyFirst)
{
    fake.keys = {0x011B, 0x1C0D};
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x1601), 0x011Bu);
    // Function 08h answers the low byte alone, 1Bh of 011Bh, and takes the held key. Request 91
    // then gets the next key from the host as a whole word.
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x08), 0x1Bu);
    EXPECT_EQ(bios_key_service(nullptr, 91), 0x1C0Du);

    fake.keys = {0x2C7A};
    bios_duel_melee_service(nullptr, 0x1601);
    // The key was held by the fight's peek, yet the realm's calls see it: the held key is shared
    // between the services.
    EXPECT_EQ(bios_realm_key_ready(nullptr), 1);
    EXPECT_EQ(bios_realm_read_key(nullptr), 0x2C7A);
    EXPECT_EQ(bios_realm_key_ready(nullptr), 0);
}

TEST_F(Bios, AKeyThatVanishesBeforeItsReadIsWaitedFor)
{
    // Available, gone at the second question, then there after a frame.
    fake.keys = {0x1071};
    fake.available_script = {1, 0, 0, 1, 1};
    EXPECT_EQ(bios_key_service(nullptr, 91), 0x1071u);
    // The empty answers led to no read; the key was fetched once, when it was really there.
    EXPECT_EQ(fake.reads, 1);

    fake.keys = {0x1265};
    // After these two answers the queue decides, and it still has the key, so the read ends.
    fake.available_script = {1, 0};
    EXPECT_EQ(bios_realm_read_key(nullptr), 0x1265);
}

TEST_F(Bios, StatusServicesSayWhetherAKeyWaits)
{
    EXPECT_EQ(bios_key_service(nullptr, 90), 0xFFFFu);
    EXPECT_EQ(dos_date_time_service(nullptr, 0x0B), 0u);
    EXPECT_EQ(bios_duel_melee_service(nullptr, 90), 0xFFFFu);
    fake.keys = {0x3920};
    EXPECT_EQ(bios_key_service(nullptr, 90), 0u);
    EXPECT_EQ(dos_date_time_service(nullptr, 0x0B), 0xFFu);
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x0B), 0xFFu);
    // The status questions leave the key in the host's queue, unlike the int 16h peek, which reads
    // it and holds it.
    EXPECT_EQ(fake.reads, 0);

    // Without key_available no key ever waits.
    fake.host.key_available = nullptr;
    EXPECT_EQ(bios_key_service(nullptr, 90), 0xFFFFu);
    EXPECT_EQ(bios_realm_key_ready(nullptr), 0);
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x1601), 0x10000u);
}

TEST_F(Bios, FixedAndUnknownRequests)
{
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x1100), 0x4421u);
    EXPECT_EQ(bios_battle_service(nullptr, 0x1100), 0x4421u);
    // 59h is 89, next to the key question 90, so a bound that is off by one would show here.
    for (int request : {0x0C, 0x30, 0x59, 0x1700, 0x1A01, 92}) {
        EXPECT_EQ(bios_duel_melee_service(nullptr, request), 0u) << request;
    }
    EXPECT_EQ(bios_key_service(nullptr, 0x2A), 0u);
    EXPECT_EQ(dos_date_time_service(nullptr, 0x30), 0u);
}

TEST_F(Bios, TimeAndDateRollOverMidnight)
{
    fake.set_start(2024, 6, 15, 23, 59, 59, 99);
    // 20000 us are two hundredths: 23:59:59.99 becomes 00:00:00.01 on 16 June, and the date must
    // be carried along with the time.
    advance_us(20000);
    EXPECT_EQ(dos_date_time_service(nullptr, 0x2C), 0x00000001u);
    EXPECT_EQ(dos_date_time_service(nullptr, 0x2A), (2024u << 16) | (6u << 8) | 16u);
    EXPECT_EQ(bios_duel_melee_service(nullptr, 0x2C), 0x00000001u);

    // Hours and minutes in the high word, seconds and hundredths in the low.
    fake.set_start(2024, 6, 15, 10, 20, 30, 40);
    // The 20 ms from above still count, so the start's 40 hundredths read as 42.
    EXPECT_EQ(dos_date_time_service(nullptr, 0x2C), (10u << 24) | (20u << 16) | (30u << 8) | 42u);
}

TEST_F(Bios, DateRollsIntoMonthsAndYears)
{
    struct Case {
        int32_t year, month, day;
        uint64_t days;
        uint32_t answer_year, answer_month, answer_day;
    } cases[] = {
        {2024, 2, 28, 1, 2024, 2, 29}, // leap year
        {2023, 2, 28, 1, 2023, 3, 1},  // common year
        {2100, 2, 28, 1, 2100, 3, 1},  // century without a leap day
        {2000, 2, 28, 1, 2000, 2, 29}, // fourth century with one
        {2024, 12, 31, 1, 2025, 1, 1}, // new year
        {2024, 1, 31, 30, 2024, 3, 1}, // a month and more
        {2023, 6, 1, 366, 2024, 6, 1}, // over a leap year
    };
    for (const Case& c : cases) {
        fake.set_start(c.year, c.month, c.day, 12, 0, 0, 0);
        // Set from the run's start rather than added to the clock, so no case inherits the days of
        // the one before. The ull keeps the product in 64 bits, as one day in microseconds is
        // already past 32.
        fake.clock_us = run_start_us + c.days * 86'400'000'000ull;
        EXPECT_EQ(dos_date_time_service(nullptr, 0x2A),
                  (c.answer_year << 16) | (c.answer_month << 8) | c.answer_day)
            << c.year << "-" << c.month << "-" << c.day << " + " << c.days;
        // The same date through the record form, which must agree with the packed answer; the tick
        // count is optional and may be null.
        DateTimeRecord record{};
        bios_time_of_day(&record, nullptr);
        EXPECT_EQ(record.month, static_cast<int32_t>(c.answer_month));
        EXPECT_EQ(record.day, static_cast<int32_t>(c.answer_day));
        EXPECT_EQ(record.hour, 12);
    }
}

// The count is hundredths since midnight times 0.182065, cut down to a whole number: noon gives
// 786520.8, so 786520. Done in whole numbers, 4320000 * 182065 is far beyond 32 bits, which is
// what the later cases would reveal.
TEST_F(Bios, TickCountDoesNotOverflow)
{
    struct Case {
        int32_t hour, minute, second, hundredths;
        uint32_t ticks;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 1, 0, 18},          // 100 * 0.182065
        {12, 0, 0, 0, 786520},     // 4320000 * 0.182065
        {23, 59, 59, 99, 1573041}, // the last hundredth of the day
    };
    for (const Case& c : cases) {
        fake.set_start(2024, 6, 15, c.hour, c.minute, c.second, c.hundredths);
        DateTimeRecord record{};
        uint32_t ticks = 0;
        bios_time_of_day(&record, &ticks);
        EXPECT_EQ(ticks, c.ticks) << c.hour;
        EXPECT_EQ(bios_duel_melee_service(nullptr, 0x1A00), c.ticks) << c.hour;
    }
}

TEST_F(Bios, RealmClockCountsSecondsSince1970)
{
    fake.set_start(1970, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(bios_realm_clock(nullptr), 0u);
    fake.set_start(2000, 3, 1, 12, 0, 0, 50);
    // The half second of the start and the 1.5 s elapsed make two whole seconds; dropping either
    // fraction first would give one.
    advance_us(1'500'000);
    // 951868800 is 2000-03-01 00:00:00; 12 hours and 2 seconds later.
    EXPECT_EQ(bios_realm_clock(nullptr), 951868800u + 43200u + 2u);
    // A day later through the elapsed time.
    advance_us(86'400'000'000ull);
    EXPECT_EQ(bios_realm_clock(nullptr), 951868800u + 86400u + 43200u + 2u);
}

// Sets up the duel's keyboard state in machine memory: interrupt vector, centred axes and
// direction table. The tests then feed scan codes and look at the bytes the model writes.
class KeyboardModel : public Bios {
  protected:
    void SetUp() override
    {
        Bios::SetUp();
        keyboard_record = &duel_keyboard_record;
        keyboard_data_segment = 0x2DF6;
        hook(true);
        write(duel_keyboard_record.axis0_offset, 0x80);
        // The duel's axes rest at 80h, and the tests measure each deflection from there.
        write(duel_keyboard_record.axis1_offset, 0x80);
        table(0x4D, 2); // right
        table(0x4B, 1); // left
        table(0x48, 4); // up
    }
    void TearDown() override
    {
        // Cleared along with the host pointer, so that no later test finds a module keyboard still
        // set.
        keyboard_record = nullptr;
        Bios::TearDown();
    }
    void hook(bool on)
    {
        // The vector of interrupt 9, the keyboard's, lies at 9 * 4 = 24h: offset first, then
        // segment. Unhooked, it points into the BIOS segment F000h.
        pc_write16(0, 0x24, on ? duel_keyboard_record.handler_offset : 0xE987);
        pc_write16(0, 0x26, on ? duel_keyboard_record.handler_segment : 0xF000);
    }
    void table(uint8_t scan, uint8_t bits)
    {
        // The table's first entry belongs to scan code 29h, so up, 48h, is found at 1Fh.
        write(static_cast<uint16_t>(duel_keyboard_record.direction_table_offset + scan - 0x29), bits);
    }
    // These helpers are bound to the duel's data segment; a test of another record has to address
    // its own segment.
    uint8_t read(uint16_t offset) { return pc_read8(0x2DF6, offset); }
    void write(uint16_t offset, uint8_t value) { pc_write8(0x2DF6, offset, value); }
    uint8_t axis0() { return read(duel_keyboard_record.axis0_offset); }
    uint8_t axis1() { return read(duel_keyboard_record.axis1_offset); }
    std::vector<uint8_t> state()
    {
        std::vector<uint8_t> bytes;
        // Ten bytes from 22F2h to 22FBh, so a byte's index in the copy is its offset less 22F2h.
        for (uint16_t o = 0x22F2; o < 0x22FC; ++o) {
            bytes.push_back(read(o));
        }
        return bytes;
    }
};

TEST_F(KeyboardModel, HookedOnlyWhileTheVectorPointsAtTheHandler)
{
    EXPECT_TRUE(bios_module_keyboard_hooked());
    hook(false);
    EXPECT_FALSE(bios_module_keyboard_hooked());
    // While the vector points elsewhere a scan code must leave the module's bytes alone.
    bios_module_keyboard_scan(0x4D, true, true);
    EXPECT_EQ(axis0(), 0x80);
    hook(true);
    // The vector is right again here; a missing record alone is enough to count as not hooked.
    keyboard_record = nullptr;
    EXPECT_FALSE(bios_module_keyboard_hooked());
}

TEST_F(KeyboardModel, DirectionPressReleaseAndQuickRepeat)
{
    bios_module_keyboard_scan(0x4D, true, true);
    // A first press deflects by 90: 80h + 90 = DAh.
    EXPECT_EQ(axis0(), 0xDA);
    EXPECT_EQ(axis1(), 0x80);
    bios_module_keyboard_scan(0x4D, true, false);
    EXPECT_EQ(axis0(), 0x80);
    // A tenth of a second is about 1.8 ticks at 18.2 a second, so this press counts as a quick
    // repeat and goes to the full FFh. The full second further down is about 18 ticks and gives 90
    // again.
    advance_us(100'000); // under 5 ticks
    bios_module_keyboard_scan(0x4D, true, true);
    EXPECT_EQ(axis0(), 0xFF);
    bios_module_keyboard_scan(0x4D, true, false);
    advance_us(1'000'000); // well over 5 ticks
    bios_module_keyboard_scan(0x4D, true, true);
    EXPECT_EQ(axis0(), 0xDA);
    bios_module_keyboard_scan(0x4D, true, false);
    bios_module_keyboard_scan(0x48, false, true);
    EXPECT_EQ(axis1(), 0x80 - 90);
}

TEST_F(KeyboardModel, OneDirectionKeyAtATime)
{
    bios_module_keyboard_scan(0x4B, false, true);
    EXPECT_EQ(axis0(), 0x80 - 90);
    bios_module_keyboard_scan(0x48, false, true);
    // Left is still held, so up is ignored, and its release must not centre the axis that left
    // deflects. Only the release of left itself centres it and clears the held direction.
    EXPECT_EQ(axis1(), 0x80);
    bios_module_keyboard_scan(0x48, false, false);
    EXPECT_EQ(axis0(), 0x80 - 90);
    bios_module_keyboard_scan(0x4B, false, false);
    EXPECT_EQ(axis0(), 0x80);
    EXPECT_EQ(read(duel_keyboard_record.held_direction_offset), 0);
}

TEST_F(KeyboardModel, EnterAndBackspaceFlags)
{
    bios_module_keyboard_scan(0x1C, false, true);
    EXPECT_EQ(read(duel_keyboard_record.enter_flag_offset), 0xFF);
    bios_module_keyboard_scan(0x0E, false, true);
    EXPECT_EQ(read(duel_keyboard_record.backspace_flag_offset), 0xFF);
    bios_module_keyboard_scan(0x1C, false, false);
    EXPECT_EQ(read(duel_keyboard_record.enter_flag_offset), 0x00);
    // A release is recorded as the scan code with its top bit set: 1Ch becomes 9Ch.
    EXPECT_EQ(read(duel_keyboard_record.last_scan_offset), 0x9C);
}

TEST_F(KeyboardModel, PauseSequenceLeavesTheStateApartFromTheLastScan)
{
    // With right held the state is away from rest, so a stray release or centring during the
    // sequence would be noticed.
    bios_module_keyboard_scan(0x4D, true, true);
    std::vector<uint8_t> before = state();
    bios_module_keyboard_scan(0xE1, false, true);
    bios_module_keyboard_scan(0x1D, false, true);
    bios_module_keyboard_scan(0x45, false, true);
    std::vector<uint8_t> after = state();
    size_t last_scan = duel_keyboard_record.last_scan_offset - 0x22F2;
    // E1h starts the sequence and is recorded; the 1Dh and 45h after it are swallowed, so they do
    // not replace it. That byte is then put back to its old value, so that all the others can be
    // compared at once.
    EXPECT_EQ(after[last_scan], 0xE1);
    after[last_scan] = before[last_scan];
    EXPECT_EQ(after, before);
    EXPECT_EQ(read(duel_keyboard_record.prefix_countdown_offset), 0);
}

TEST_F(KeyboardModel, MeleeRecordUsesItsOwnBytesAndCentre)
{
    keyboard_record = &melee_keyboard_record;
    keyboard_data_segment = 0x3886;
    // SetUp hooked the duel's handler; the melee record is only live once the vector points at its
    // own.
    pc_write16(0, 0x24, melee_keyboard_record.handler_offset);
    pc_write16(0, 0x26, melee_keyboard_record.handler_segment);
    pc_write8(0x3886, static_cast<uint16_t>(melee_keyboard_record.direction_table_offset + 0x50 - 0x29), 8);
    bios_module_keyboard_scan(0x50, true, true);
    // The melee's axes rest at 0, not 80h, so down gives plain 90 and the release returns to 0.
    EXPECT_EQ(pc_read8(0x3886, melee_keyboard_record.axis1_offset), 90);
    bios_module_keyboard_scan(0x50, true, false);
    EXPECT_EQ(pc_read8(0x3886, melee_keyboard_record.axis1_offset), 0);
}

// A fight reads keys, clock, date and files through its link and int 16h,
// 1Ah and 21h.
TEST_F(Bios, FightReachesKeysClockDateAndFilesThroughItsInterrupts)
{
    GameFolder folder;
    folder.write("ARMY.DAT", {0x41, 0x42});
    FightModuleLink link{};
    // The fight's interrupts reach the keys, clock and date through this service pointer.
    link.service = bios_duel_melee_service;
    link.game_folder = folder.path().c_str();
    mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &link);
    fake.set_start(2024, 2, 28, 23, 59, 59, 0);
    // Two seconds on from 23:59:59 is 00:00:01 on 29 February, as 2024 is a leap year; the clock
    // and date checks below rest on this.
    advance_us(2'000'000);

    cpu.ax = 0x0100;
    pc_soft_interrupt(0x16);
    // The program sees no key as the zero flag set, and a waiting key as the flag clear with the
    // key in AX.
    EXPECT_EQ(cpu.zf, 1);
    fake.keys = {0x4800};
    cpu.ax = 0x0100;
    pc_soft_interrupt(0x16);
    EXPECT_EQ(cpu.zf, 0);
    EXPECT_EQ(cpu.ax, 0x4800);
    cpu.ax = 0x0000;
    pc_soft_interrupt(0x16);
    EXPECT_EQ(cpu.ax, 0x4800);
    // The peek fetched and held the key, and function 00h took the held one.
    EXPECT_EQ(fake.reads, 1);

    cpu.ax = 0x0000;
    pc_soft_interrupt(0x1A);
    EXPECT_EQ((static_cast<uint32_t>(cpu.cx) << 16) | cpu.dx, 18u); // 00:00:01.00 of the next day

    cpu.ax = 0x2A00;
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.cx, 2024);
    // Month in DH, day in DL: 2 and 1Dh, which is 29.
    EXPECT_EQ(cpu.dx, 0x021D); // 29 February

    cpu.ax = 0x1100;
    pc_soft_interrupt(0x11);
    EXPECT_EQ(cpu.ax, 0x4421);

    // Nine bytes are the eight characters and the closing zero that DOS needs. The name is in
    // lower case while the file is ARMY.DAT, so the open must match without regard to case.
    pc_copy_in(0x5000, 0x10, reinterpret_cast<const uint8_t*>("army.dat"), 9);
    cpu.ds = 0x5000;
    cpu.dx = 0x10;
    cpu.ax = 0x3D00;
    pc_soft_interrupt(0x21);
    ASSERT_EQ(cpu.cf, 0);
    // The open returns its handle in AX, which must be saved before AX is loaded with the next
    // function. DS stays at 5000h, so the read lands at 5000h:0040h.
    cpu.bx = cpu.ax;
    cpu.cx = 2;
    cpu.dx = 0x40;
    cpu.ax = 0x3F00;
    pc_soft_interrupt(0x21);
    EXPECT_EQ(cpu.ax, 2);
    // The bytes 41h 42h read as one little-endian word.
    EXPECT_EQ(pc_read16(0x5000, 0x40), 0x4241);
    // The file was left open, and its handle must not outlast this test's folder.
    dos_close_all_handles();
}

} // namespace
