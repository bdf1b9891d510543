// time() of the duel and the title with the time zone from the environment,
// the melee's time record, the conversion and set-up as routines, and the
// daylight rule over the years it holds for.
#include <algorithm>
#include <vector>

#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Zero-based day of the year on which each month ends in a common year, with -1 in front of
// January. Entry m - 1 plus the day of the month gives the day of the year: March 1 is 58 + 1 =
// 59. The leap day is not in the table, so a routine that uses it has to add that day by itself.
constexpr int16_t MONTH_END[13] = {-1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333, 364};
// The two name buffers lie four bytes apart, which leaves room for three characters and a 0 byte
// in each.
constexpr uint16_t STD_NAME = 0x7000, DST_NAME = 0x7004, TARGET = 0x7100;

// Days from 1970-01-01 of a civil date.
int64_t days_from_civil(int y, int m, int d)
{
    // January and February count as the end of the year before, so a leap day comes last and
    // shifts no later month. 1970-01-01 becomes day 306 of year 1969: era 4, year 369 of the era,
    // and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 31 for
    // April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Day 0 was a Thursday, hence the 4. 1990-04-01 is day 7395, and 7399 % 7 = 0 makes it a Sunday.
// Dates well before 1970 would give a negative remainder.
int weekday(int y, int m, int d) // 0 Sunday
{
    return static_cast<int>((days_from_civil(y, m, d) + 4) % 7);
}

// Counts from 0, so January 1 is day 0, in step with the month table and the day of the year that
// the routines under test take.
int day_of_year(int y, int m, int d)
{
    return static_cast<int>(days_from_civil(y, m, d) - days_from_civil(y, 1, 1));
}

// The United States rule as the run-time knew it.
bool reference_daylight(int y, int m, int d, int hour)
{
    if (m < 4 || m > 10) {
        return false;
    }
    if (m > 4 && m < 10) {
        return true;
    }
    // Only April and October depend on the day; the months between and outside them are settled
    // above.
    int yday = day_of_year(y, m, d);
    if (m == 4) {
        int change = y > 1986 ? 7 : 30; // the Sunday on or before
        // Stepping back from the 7th finds the first Sunday, from the 30th the last one. April 7,
        // 1990 is a Saturday, 7 - 6 = 1; April 30, 1986 is a Wednesday, 30 - 3 = 27.
        int sunday = change - weekday(y, 4, change);
        int s = day_of_year(y, 4, sunday);
        // On the Sunday itself daylight time begins with hour 2; hours 0 and 1 are still standard
        // time.
        return yday > s || (yday == s && hour >= 2);
    }
    int sunday = 31 - weekday(y, 10, 31);
    int s = day_of_year(y, 10, sunday);
    // The end comes at hour 1, not 2: the clock shows that hour twice on the last Sunday of
    // October, and it counts as standard time here.
    return yday < s || (yday == s && hour < 1);
}

// Writes the month table as words into the module's own data segment. The leading -1 is stored as
// 0xFFFF and relies on 16-bit wraparound when a day is added.
void put_tables(RtlMachine&, const RtlModule& m)
{
    for (int i = 0; i < 13; ++i) {
        pc_write16(m.data_segment, static_cast<uint16_t>(m.month_end_days + 2 * i),
                   static_cast<uint16_t>(MONTH_END[i]));
    }
}

// Runs the duel's time() against a set DOS clock. SetUp leaves a zone of 0 that counts as already
// set up, so the result is plain local seconds unless a test calls environment() or changes the
// zone words.
class DuelTime : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(duel_rtl, 0xF000);
        put_tables(*this, duel_rtl);
        // The class entry of character c sits at c + 1. Only the ten digits are marked, which is
        // what the offset in a TZ text needs.
        for (int c = '0'; c <= '9'; ++c) {
            put8(static_cast<uint16_t>(duel_rtl.char_classes + c + 1), 0x04);
        }
        put_text(duel_rtl.tz_variable_name, "TZ");
        put16(duel_rtl.tzname_std, STD_NAME);
        put16(duel_rtl.tzname_dst, DST_NAME);
        put_text(STD_NAME, "PST");
        put_text(DST_NAME, "PDT");
        // Marks the zone as set up, so the values written around it stay in force and no
        // environment is read.
        put16(duel_rtl.tz_done, 1);
        put16(duel_rtl.daylight, 0);
        put16(duel_rtl.timezone, 0);
        put16(duel_rtl.timezone + 2, 0);
    }
    uint32_t now(int y, int mo, int d, int h, int mi, int s)
    {
        // Restarts the count of date reads, so that each call sees the first date again before a
        // second one can appear.
        dos.date_reads = 0;
        dos.date_year = static_cast<uint16_t>(y);
        dos.date_month = static_cast<uint16_t>(mo);
        dos.date_day = static_cast<uint16_t>(d);
        dos.hour = static_cast<uint8_t>(h);
        dos.minute = static_cast<uint8_t>(mi);
        dos.second = static_cast<uint8_t>(s);
        // The argument 0 stands for no target: the result comes back in DX:AX alone.
        call(rtl_duel_current_time, {0});
        return dx_ax();
    }
    // Builds an environment of one entry, ended by a 0 pointer, and clears tz_done so that the
    // next time() reads it. Call it after SetUp, which sets the flag again.
    void environment(const char* value)
    {
        put16(duel_rtl.envp, 0x7200);
        put16(0x7200, 0x7210);
        put16(0x7202, 0);
        put_text(0x7210, value);
        put16(duel_rtl.tz_done, 0);
    }
};

TEST_F(DuelTime, SecondsSince1970)
{
    // Ten years with two leap days, 1972 and 1976, are 3652 days, and 3652 * 86400 = 315532800.
    EXPECT_EQ(now(1980, 1, 1, 0, 0, 0), 315532800u);
    EXPECT_EQ(now(1984, 3, 1, 0, 0, 0) - now(1984, 2, 28, 0, 0, 0), 2u * 86400) << "the leap day of 1984";
    EXPECT_EQ(now(1983, 3, 1, 0, 0, 0) - now(1983, 2, 28, 0, 0, 0), 86400u);
    // Every year to the end of 2068, against the civil calendar.
    for (int y = 1980; y <= 2068; ++y) {
        // The dates lie on both sides of the leap day and at both ends of the year, where an error
        // in the leap correction would show: March 1 is day 60 in a leap year although the table
        // gives 59.
        for (auto [mo, d] : {std::pair{1, 1}, {2, 29}, {3, 1}, {7, 15}, {12, 31}}) {
            // A remainder by 4 is enough to find the leap years here, since 2000 is one and 2100
            // is out of range.
            if (mo == 2 && y % 4 != 0) {
                continue;
            }
            // The expected value is unsigned because it passes 2^31 in January 2038; the
            // comparison covers the full 32 bits.
            uint32_t expected =
                static_cast<uint32_t>(days_from_civil(y, mo, d) * 86400 + 13 * 3600 + 14 * 60 + 15);
            ASSERT_EQ(now(y, mo, d, 13, 14, 15), expected) << y << "-" << mo << "-" << d;
        }
    }
    // With a target the same value is also stored there, low word first.
    call(rtl_duel_current_time, {TARGET});
    EXPECT_EQ(get16(TARGET), cpu.ax);
    EXPECT_EQ(get16(TARGET + 2), cpu.dx);
}

// The date is read twice, and the clock may pass midnight in between. A time with hour 0 then
// belongs to the second date, a time with hour 23 to the first. Pairing them the other way would
// put the result a whole day off.
TEST_F(DuelTime, MidnightBetweenTheDateReads)
{
    dos.second_year = 1990;
    dos.second_month = 6;
    dos.second_day = 2;
    uint32_t late = now(1990, 6, 1, 23, 59, 59);
    EXPECT_EQ(late, static_cast<uint32_t>(days_from_civil(1990, 6, 1) * 86400 + 86399))
        << "keeps the first date";
    uint32_t early = now(1990, 6, 1, 0, 0, 0);
    EXPECT_EQ(early, static_cast<uint32_t>(days_from_civil(1990, 6, 2) * 86400)) << "takes the second";
}

TEST_F(DuelTime, TimeZoneFromTheEnvironmentOnce)
{
    environment("TZ=EST5EDT");
    uint32_t t = now(1990, 1, 15, 12, 0, 0);
    EXPECT_EQ(text_at(STD_NAME), "EST");
    EXPECT_EQ(text_at(DST_NAME), "EDT");
    EXPECT_EQ(get16(duel_rtl.timezone), 18000);
    EXPECT_EQ(get16(duel_rtl.daylight), 1);
    // Local time plus the zone gives the result: noon with five hours to add is 17:00. In July the
    // daylight hour comes off again, which leaves 16:00.
    EXPECT_EQ(t, static_cast<uint32_t>(days_from_civil(1990, 1, 15) * 86400 + 12 * 3600 + 18000));
    EXPECT_EQ(now(1990, 7, 15, 12, 0, 0),
              static_cast<uint32_t>(days_from_civil(1990, 7, 15) * 86400 + 12 * 3600 + 18000 - 3600));
    // Only the text changes and tz_done stays set, so the names from the first reading must
    // survive.
    put_text(0x7210, "TZ=CET-1");
    now(1990, 1, 1, 0, 0, 0);
    EXPECT_EQ(text_at(STD_NAME), "EST") << "read once";

    // Starts afresh with PST and PDT in the buffers. environment() has to follow, as SetUp leaves
    // tz_done at 1.
    SetUp();
    environment("TZ=EST5");
    now(1990, 7, 15, 12, 0, 0);
    // Without a second name in TZ the old PDT must go: its buffer becomes an empty text and the
    // daylight flag stays 0.
    EXPECT_EQ(get8(DST_NAME), 0);
    EXPECT_EQ(get16(duel_rtl.daylight), 0);

    SetUp();
    environment("TZ=EST-10EDT");
    now(1990, 1, 1, 0, 0, 0);
    // -36000 takes both words, 0xFFFF and 0x7360; the low word alone would read as 29536.
    EXPECT_EQ(static_cast<int32_t>(get16(duel_rtl.timezone) | (get16(duel_rtl.timezone + 2) << 16)), -36000);
    EXPECT_EQ(text_at(DST_NAME), "EDT");

    SetUp();
    environment("OTHER=1");
    // Set by hand to show that a missing TZ does not clear the flag. tz_done still becomes 1, so
    // the search is not repeated.
    put16(duel_rtl.daylight, 1);
    now(1990, 1, 1, 0, 0, 0);
    EXPECT_EQ(text_at(STD_NAME), "PST") << "no TZ: the image's values stay";
    EXPECT_EQ(get16(duel_rtl.daylight), 1);
    EXPECT_EQ(get16(duel_rtl.tz_done), 1);
}

struct DaylightCase {
    int y, m, d, hour;
    bool daylight;
};

// Hours on both sides of each change. 1986 is the last year with the late April start, so its
// first Sunday, April 6, is still standard time; in 1987 the first Sunday, April 5, already
// counts.
const DaylightCase DAYLIGHT_CASES[] = {
    {1990, 4, 1, 1, false}, {1990, 4, 1, 2, true},     {1990, 10, 28, 0, true}, {1990, 10, 28, 1, false},
    {1986, 4, 27, 2, true}, {1986, 4, 26, 23, false},  {1986, 4, 6, 12, false}, {1987, 4, 5, 2, true},
    {1995, 7, 15, 0, true}, {1995, 12, 15, 12, false}, {1984, 4, 29, 2, true},  {2000, 4, 2, 2, true},
};

TEST_F(DuelTime, DaylightRuleOverTheYears)
{
    // Without this flag no daylight hour would be taken off. The zone stays 0, so the rule alone
    // moves the result.
    put16(duel_rtl.daylight, 1);
    // The reference is first held against the written cases, as the long loop below trusts it for
    // its expected values.
    for (const DaylightCase& c : DAYLIGHT_CASES) {
        ASSERT_EQ(reference_daylight(c.y, c.m, c.d, c.hour), c.daylight) << c.y << "-" << c.m << "-" << c.d;
    }
    for (int y = 1980; y <= 2058; ++y) {
        for (int m : {4, 10}) {
            for (int d = 1; d <= 30; ++d) {
                // Hours 1 and 2 are where the two changes fall; 0 and 23 stand for the rest of the
                // day.
                for (int hour : {0, 1, 2, 23}) {
                    uint32_t base = static_cast<uint32_t>(days_from_civil(y, m, d) * 86400 + hour * 3600);
                    bool expected = reference_daylight(y, m, d, hour);
                    ASSERT_EQ(now(y, m, d, hour, 0, 0), base - (expected ? 3600 : 0))
                        << y << "-" << m << "-" << d << " " << hour;
                }
            }
        }
    }
}

// Calls the daylight routine directly with a time record, for the two modules where it can be
// reached by itself; the duel's rule is tested through time() above.
class DaylightTest : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(DaylightTest, AgainstTheCalendar)
{
    const RtlModule& m = *GetParam().module;
    use(m, 0xF000);
    put_tables(*this, m);
    uint16_t record = 0x7000;
    auto test = [&](int y, int mo, int d, int hour) {
        // The offsets are those of C's tm with 16-bit members: hour, month from 0, years since
        // 1900, day of the year from 0. The day of the month at 6 and the weekday at 12 are not
        // filled in, so the answer must not depend on them.
        put16(record + 4, static_cast<uint16_t>(hour));
        put16(record + 8, static_cast<uint16_t>(mo - 1));
        put16(record + 10, static_cast<uint16_t>(y - 1900));
        put16(record + 14, static_cast<uint16_t>(day_of_year(y, mo, d)));
        call(GetParam().fn, {record});
        return cpu.ax;
    };
    for (const DaylightCase& c : DAYLIGHT_CASES) {
        EXPECT_EQ(test(c.y, c.m, c.d, c.hour), c.daylight ? 1 : 0) << c.y << "-" << c.m << "-" << c.d;
    }
    // Pins the day numbers the reference works with: 31 + 28 + 31 = 90 days lie before April 1.
    EXPECT_EQ(day_of_year(1990, 4, 1), 90);
    EXPECT_EQ(day_of_year(1990, 10, 28), 300);
    for (int y = 1980; y <= 2058; ++y) {
        for (int mo = 1; mo <= 12; ++mo) {
            // The days enclose the first week and the last one, where the Sunday of a change can
            // fall. Hour 2 on that Sunday is daylight time in April and standard time in October.
            for (int d : {1, 7, 8, 15, 24, 25, 31}) {
                if (d == 31 && (mo == 4 || mo == 6 || mo == 9 || mo == 11 || mo == 2)) {
                    continue;
                }
                ASSERT_EQ(test(y, mo, d, 2), reference_daylight(y, mo, d, 2) ? 1 : 0)
                    << y << "-" << mo << "-" << d;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, DaylightTest,
                         ::testing::Values(Member{"melee", &melee_rtl, rtl_melee_is_daylight_saving},
                                           Member{"title", &title_rtl, rtl_title_is_daylight_saving}),
                         member_name);

// ---- The time-zone set-up of every module that carries it ----

constexpr uint16_t ENVIRONMENT = 0x7200, ENTRIES = 0x7210;
// Both words are non-zero, 0x0001 and 0x2345, so a set-up that wrongly clears or changes either
// one is noticed.
constexpr uint32_t IMAGE_ZONE = 0x00012345;

// Gives a module the state its data image would have: names PST and PDT, daylight on and
// IMAGE_ZONE, with no environment array. Whatever a test finds changed afterwards was written by
// the routine under test.
void put_zone_state(RtlMachine&, const RtlModule& m)
{
    for (int c = '0'; c <= '9'; ++c) {
        pc_write8(m.data_segment, static_cast<uint16_t>(m.char_classes + c + 1), 0x04);
    }
    auto put_text = [&](uint16_t offset, const char* text) {
        for (size_t i = 0;; ++i) {
            pc_write8(m.data_segment, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
            if (text[i] == 0) {
                break;
            }
        }
    };
    put_text(m.tz_variable_name, "TZ");
    pc_write16(m.data_segment, m.tzname_std, STD_NAME);
    pc_write16(m.data_segment, m.tzname_dst, DST_NAME);
    put_text(STD_NAME, "PST");
    put_text(DST_NAME, "PDT");
    pc_write16(m.data_segment, m.daylight, 1);
    pc_write16(m.data_segment, m.timezone, static_cast<uint16_t>(IMAGE_ZONE));
    pc_write16(m.data_segment, static_cast<uint16_t>(m.timezone + 2),
               static_cast<uint16_t>(IMAGE_ZONE >> 16));
    pc_write16(m.data_segment, m.envp, 0);
}

// Entries of the environment: the array at ENVIRONMENT, the texts behind.
void put_environment(const RtlModule& m, std::initializer_list<std::string> entries)
{
    // The texts start 16 bytes behind the array, so there is room for seven entries and the
    // closing 0 pointer.
    uint16_t slot = ENVIRONMENT, text = ENTRIES;
    for (const std::string& entry : entries) {
        pc_write16(m.data_segment, slot, text);
        slot = static_cast<uint16_t>(slot + 2);
        for (size_t i = 0; i <= entry.size(); ++i) {
            pc_write8(m.data_segment, text++, i < entry.size() ? static_cast<uint8_t>(entry[i]) : 0);
        }
        // What lies behind a value must not be read as part of it.
        for (char c : std::string("5EDT")) {
            pc_write8(m.data_segment, text++, static_cast<uint8_t>(c));
        }
        pc_write8(m.data_segment, text++, 0);
    }
    pc_write16(m.data_segment, slot, 0);
    pc_write16(m.data_segment, m.envp, ENVIRONMENT);
}

// A TZ value and the state expected after the set-up: the zone in seconds to add to local time,
// positive west of Greenwich, and the daylight flag, which is 1 when a daylight name was found.
struct ZoneCase {
    const char* tz; // nullptr: no TZ in the environment
    const char* standard;
    int32_t zone;
    const char* daylight_name;
    uint16_t daylight;
};

// Names are cut to three characters, so CEST leaves CES. A minus sign belongs to the offset, but a
// plus sign does not end up skipped: "+5" still counts as five hours, yet the daylight name starts
// at the sign and becomes "+5E". 123 hours are 442800 seconds, which needs the high word of the
// zone.
const ZoneCase ZONE_CASES[] = {
    {"EST5EDT", "EST", 18000, "EDT", 1},
    {"PST8", "PST", 28800, "", 0},
    {"CET-1CEST", "CET", -3600, "CES", 1},
    {"GMT0", "GMT", 0, "", 0},
    {"EST+5EDT", "EST", 18000, "+5E", 1},
    {"XYZ123UVW", "XYZ", 123 * 3600, "UVW", 1},
    {"EST-10EDT", "EST", -36000, "EDT", 1},
    {"JST", "JST", 0, "", 0},
    // Shorter than the three name characters: no offset, no daylight name.
    {"ES", "ES", 0, "", 0},
    {"E", "E", 0, "", 0},
    // No value, or an empty one: the image's values stay.
    {"", "PST", static_cast<int32_t>(IMAGE_ZONE), "PDT", 1},
    {nullptr, "PST", static_cast<int32_t>(IMAGE_ZONE), "PDT", 1},
};

class TimeZoneSetup : public RtlMachine, public ::testing::WithParamInterface<Member> {};

TEST_P(TimeZoneSetup, FromTheEnvironment)
{
    const RtlModule& m = *GetParam().module;
    for (const ZoneCase& c : ZONE_CASES) {
        use(m, 0xF000);
        put_tables(*this, m);
        put_zone_state(*this, m);
        // Overwrites the 0 behind PST, so it must follow put_zone_state. The byte shows whether
        // the copy writes a fourth character.
        pc_fill(ds, STD_NAME + 3, 'z', 1);
        if (c.tz != nullptr) {
            // T and TZX check that the name must match in full, and the second TZ that the first
            // match wins.
            put_environment(m, {"T=1", "TZX=9", std::string("TZ=") + c.tz, "TZ=GMT0"});
        } else {
            put_environment(m, {"TZX=9", "PATH=C:\\"});
        }
        // An offset of 0 means that the module has no such flag; writing there would change byte 0
        // of its data segment.
        if (m.tz_done != 0) {
            put16(m.tz_done, 0);
        }
        call(GetParam().fn, {0});
        SCOPED_TRACE(c.tz != nullptr ? c.tz : "(no TZ)");
        std::string standard(c.standard);
        // A short name is filled up with 0 bytes to three, so "E" is expected as E and two zeros.
        standard.resize(3, '\0');
        // Compares raw bytes, since the name has no terminator and reading it as text would run on
        // into the z.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc_mem(ds, STD_NAME)), 3), standard);
        EXPECT_EQ(get8(STD_NAME + 3), 'z') << "three bytes copied, no terminator";
        EXPECT_EQ(static_cast<int32_t>(get16(m.timezone) | (get16(m.timezone + 2) << 16)), c.zone);
        EXPECT_EQ(text_at(DST_NAME), c.daylight_name);
        EXPECT_EQ(get16(m.daylight), c.daylight);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, TimeZoneSetup,
                         ::testing::Values(Member{"duel", &duel_rtl, rtl_duel_current_time},
                                           Member{"melee", &melee_rtl, rtl_melee_set_time_zone},
                                           Member{"title", &title_rtl, rtl_title_set_time_zone}),
                         member_name);

// ---- The conversion as a routine: year - 1980, month, day, hour, minute, second ----

class DateToSeconds : public RtlMachine, public ::testing::WithParamInterface<Member> {
  protected:
    void SetUp() override
    {
        const RtlModule& m = *GetParam().module;
        use(m, 0xF000);
        put_tables(*this, m);
        put_zone_state(*this, m);
        // Clears the image's zone after put_zone_state has set it. Where there is no tz_done flag,
        // the missing environment keeps these zeros through the set-up at each call.
        put16(m.timezone, 0);
        put16(m.timezone + 2, 0);
        put16(m.daylight, 0);
        if (m.tz_done != 0) {
            put16(m.tz_done, 1);
        }
    }
    uint32_t convert(int y, int mo, int d, int h, int mi, int s)
    {
        // The year goes in as an offset from 1980, 1990 as 10; month and day count from 1.
        call(GetParam().fn,
             {static_cast<uint16_t>(y - 1980), static_cast<uint16_t>(mo), static_cast<uint16_t>(d),
              static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(s)});
        return dx_ax();
    }
};

TEST_P(DateToSeconds, SecondsSince1970)
{
    // 7305 days up to 1990 and twelve hours: 631152000 + 43200.
    EXPECT_EQ(convert(1990, 1, 1, 12, 0, 0), 631195200u);
    EXPECT_EQ(convert(1980, 1, 1, 0, 0, 0), 315532800u);
    EXPECT_EQ(convert(1984, 3, 1, 0, 0, 0), 446947200u);
    EXPECT_EQ(convert(1984, 3, 1, 0, 0, 0) - convert(1984, 2, 28, 0, 0, 0), 2u * 86400) << "leap day";
    EXPECT_EQ(convert(1983, 3, 1, 0, 0, 0) - convert(1983, 2, 28, 0, 0, 0), 86400u);
    // Steps of seven years pass through each place in the four-year leap cycle. The last second of
    // the year shows whether the leap day was counted.
    for (int y = 1980; y <= 2068; y += 7) {
        uint32_t expected =
            static_cast<uint32_t>(days_from_civil(y, 12, 31) * 86400 + 23 * 3600 + 59 * 60 + 59);
        ASSERT_EQ(convert(y, 12, 31, 23, 59, 59), expected) << y;
    }
}

TEST_P(DateToSeconds, ZoneAndDaylight)
{
    const RtlModule& m = *GetParam().module;
    // The zone is set by hand and stays, because no environment is present. SetUp already cleared
    // its high word.
    put16(m.timezone, 18000);
    put16(m.daylight, 1);
    auto local = [](int y, int mo, int d, int h) {
        return static_cast<uint32_t>(days_from_civil(y, mo, d) * 86400 + h * 3600 + 18000);
    };
    struct Case {
        int y, mo, d, h;
        bool daylight;
    };
    // The rule goes by the local date and hour passed in, before the zone is added: 2:00 on April
    // 1 counts as daylight time although the result stands for a later hour.
    for (const Case& c : {Case{1990, 4, 1, 1, false}, Case{1990, 4, 1, 2, true}, Case{1990, 10, 28, 0, true},
                          Case{1990, 10, 28, 1, false}, Case{1986, 4, 6, 12, false},
                          Case{1986, 4, 27, 2, true}, Case{1987, 4, 5, 2, true}, Case{1987, 4, 5, 1, false},
                          Case{1990, 7, 1, 0, true}, Case{1990, 12, 1, 0, false}}) {
        EXPECT_EQ(convert(c.y, c.mo, c.d, c.h, 0, 0), local(c.y, c.mo, c.d, c.h) - (c.daylight ? 3600 : 0))
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h;
    }
}

TEST_P(DateToSeconds, TheMeleeSetsTheZoneUpAtEveryCallTheTitleOnce)
{
    const RtlModule& m = *GetParam().module;
    if (m.tz_done != 0) {
        put16(m.tz_done, 0);
    }
    put_environment(m, {"TZ=EST5"});
    // Five hours to add, 18000 seconds, show that the conversion ran the set-up by itself.
    EXPECT_EQ(convert(1990, 1, 1, 12, 0, 0), 631195200u + 18000);
    pc_write8(ds, ENTRIES + 3, 'P'); // TZ=PST5
    pc_write8(ds, ENTRIES + 6, '8'); // TZ=PST8
    uint32_t later = convert(1990, 1, 1, 12, 0, 0);
    // The edited text is seen only by a module without the flag; with it, the first reading
    // stands.
    if (m.tz_done != 0) {
        EXPECT_EQ(later, 631195200u + 18000) << "set up once";
        EXPECT_EQ(text_at(STD_NAME), "EST");
        EXPECT_EQ(get16(m.tz_done), 1);
    } else {
        EXPECT_EQ(later, 631195200u + 28800) << "set up again";
        EXPECT_EQ(text_at(STD_NAME), "PST");
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, DateToSeconds,
                         ::testing::Values(Member{"melee", &melee_rtl, rtl_melee_date_to_seconds},
                                           Member{"title", &title_rtl, rtl_title_date_to_seconds}),
                         member_name);

// ---- The title's time() ----

class TitleTime : public RtlMachine {
  protected:
    std::vector<TraceId> traced;
    // The trace lambda captures nothing and finds the running test through this pointer, which
    // SetUp renews.
    static inline TitleTime* self = nullptr;
    void SetUp() override
    {
        use(title_rtl, 0xF000);
        put_tables(*this, title_rtl);
        put_zone_state(*this, title_rtl);
        put16(title_rtl.timezone, 0);
        put16(title_rtl.timezone + 2, 0);
        put16(title_rtl.daylight, 0);
        put16(title_rtl.tz_done, 0);
        self = this;
        runtime_hooks.title_trace_hook = [](TraceId id) { self->traced.push_back(id); };
    }
    uint32_t now(int y, int mo, int d, int h, int mi, int s, uint16_t target = 0)
    {
        dos.date_reads = 0;
        dos.date_year = static_cast<uint16_t>(y);
        dos.date_month = static_cast<uint16_t>(mo);
        dos.date_day = static_cast<uint16_t>(d);
        dos.hour = static_cast<uint8_t>(h);
        dos.minute = static_cast<uint8_t>(mi);
        dos.second = static_cast<uint8_t>(s);
        call(rtl_title_current_time, {target});
        return dx_ax();
    }
};

TEST_F(TitleTime, SetsTheZoneUpOnceAndStoresTheResult)
{
    put_environment(title_rtl, {"TZ=CET-1CEST"});
    uint32_t t = now(1990, 1, 1, 12, 0, 0, TARGET);
    // The offset of -1 takes an hour off, and January adds no daylight correction although the
    // flag is set.
    EXPECT_EQ(t, 631195200u - 3600);
    EXPECT_EQ(get16(TARGET), cpu.ax);
    EXPECT_EQ(get16(TARGET + 2), cpu.dx);
    EXPECT_EQ(get16(title_rtl.tz_done), 1);
    EXPECT_EQ(text_at(DST_NAME), "CES");
    auto id = [](uint16_t offset) { return trace_id(0x1000, offset); };
    EXPECT_EQ(traced[0], id(0x56FE));
    EXPECT_EQ(traced[1], id(0x5F96)) << "the conversion";
    EXPECT_EQ(traced[2], id(0x63D0)) << "the set-up once";
    EXPECT_EQ(traced[3], id(0x63E0));
    EXPECT_NE(std::find(traced.begin(), traced.end(), id(0x6790)), traced.end()) << "the lookup";
    EXPECT_NE(std::find(traced.begin(), traced.end(), id(0x68B2)), traced.end()) << "its compare";
    EXPECT_NE(std::find(traced.begin(), traced.end(), id(0x68EC)), traced.end()) << "text to long";
    // One copy for each of the two names.
    EXPECT_EQ(std::count(traced.begin(), traced.end(), id(0x6764)), 2) << "two bounded copies";
    traced.clear();
    put_environment(title_rtl, {"TZ=EST5EDT"});
    EXPECT_EQ(now(1990, 1, 1, 12, 0, 0), 631195200u - 3600) << "the first set-up stands";
    // The once member 0x63D0 is still entered, but the set-up 0x63E0 behind it is not.
    EXPECT_EQ(traced, (std::vector<TraceId>{id(0x56FE), id(0x5F96), id(0x63D0), id(0x6490)}));
    // Date, time and date again, the order that the midnight check depends on.
    EXPECT_EQ(std::vector<uint16_t>(dos.calls.end() - 3, dos.calls.end()),
              (std::vector<uint16_t>{0x2A00, 0x2C00, 0x2A00}));
}

TEST_F(TitleTime, TheOnceMemberRunsTheSetUpOnlyWhileNotReady)
{
    put_environment(title_rtl, {"TZ=EST5EDT"});
    call(rtl_title_set_time_zone_once, {});
    EXPECT_EQ(get16(title_rtl.timezone), 18000);
    EXPECT_EQ(get16(title_rtl.tz_done), 1);
    put_environment(title_rtl, {"TZ=GMT0"});
    call(rtl_title_set_time_zone_once, {});
    EXPECT_EQ(get16(title_rtl.timezone), 18000) << "ready: nothing again";
    EXPECT_EQ(get16(title_rtl.tz_done), 1);
    put16(title_rtl.tz_done, 5); // what the data image brings counts as ready
    call(rtl_title_set_time_zone_once, {});
    EXPECT_EQ(get16(title_rtl.tz_done), 5);
    EXPECT_EQ(text_at(STD_NAME), "EST");
    // Called directly, the set-up does not ask the flag, so the GMT0 put in place above now takes
    // effect.
    call(rtl_title_set_time_zone, {});
    EXPECT_EQ(text_at(STD_NAME), "GMT") << "the set-up itself runs at every call";
    EXPECT_EQ(get16(title_rtl.daylight), 0);
}

TEST_F(TitleTime, MidnightBetweenTheDateReads)
{
    put16(title_rtl.tz_done, 1);
    dos.second_year = 1990;
    dos.second_month = 6;
    dos.second_day = 2;
    EXPECT_EQ(now(1990, 6, 1, 23, 59, 59), static_cast<uint32_t>(days_from_civil(1990, 6, 1) * 86400 + 86399))
        << "hour 23 keeps the first date";
    EXPECT_EQ(now(1990, 6, 1, 0, 0, 5), static_cast<uint32_t>(days_from_civil(1990, 6, 2) * 86400 + 5))
        << "hour 0 takes the second";
}

// Looks at the stack on entry to the conversion. The top word is the return offset, and the first
// argument follows it, the year 1991 as 11.
TEST_F(TitleTime, CallsTheConversionWithItsArgumentsAndReturnOffset)
{
    put16(title_rtl.tz_done, 1);
    static uint16_t frame[7];
    runtime_hooks.title_trace_hook = [](TraceId id) {
        if (id == trace_id(0x1000, 0x5F96)) {
            for (int i = 0; i < 7; ++i) {
                frame[i] = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 * i));
            }
        }
    };
    now(1991, 2, 3, 4, 5, 6);
    EXPECT_EQ(std::vector<uint16_t>(frame, frame + 7), (std::vector<uint16_t>{0x573B, 11, 2, 3, 4, 5, 6}));
}

// ---- The melee's time record ----

class MeleeTime : public RtlMachine {
  protected:
    // Ten bytes: seconds in two words, then milliseconds, the zone in minutes and the daylight
    // flag.
    static constexpr uint16_t RECORD = 0x7300;
    void SetUp() override
    {
        use(melee_rtl, 0xF000);
        put_tables(*this, melee_rtl);
        put_zone_state(*this, melee_rtl);
        // A pattern unlike the expected values, so that a word the routine leaves out shows.
        pc_fill(ds, RECORD, 0xEE, 10);
    }
    void now(int y, int mo, int d, int h, int mi, int s, int hundredths)
    {
        dos.date_reads = 0;
        dos.date_year = static_cast<uint16_t>(y);
        dos.date_month = static_cast<uint16_t>(mo);
        dos.date_day = static_cast<uint16_t>(d);
        dos.hour = static_cast<uint8_t>(h);
        dos.minute = static_cast<uint8_t>(mi);
        dos.second = static_cast<uint8_t>(s);
        dos.hundredths = static_cast<uint8_t>(hundredths);
        call(rtl_melee_current_time, {RECORD});
    }
    uint32_t seconds() { return get16(RECORD) | (static_cast<uint32_t>(get16(RECORD + 2)) << 16); }
};

TEST_F(MeleeTime, FillsTheRecord)
{
    put_environment(melee_rtl, {"TZ=EST5EDT"});
    now(1990, 1, 15, 12, 34, 56, 78);
    // 12:34:56 is second 45296 of the day.
    EXPECT_EQ(seconds(), static_cast<uint32_t>(days_from_civil(1990, 1, 15) * 86400 + 45296 + 18000));
    EXPECT_EQ(get16(RECORD + 4), 780) << "hundredths times 10";
    EXPECT_EQ(get16(RECORD + 6), 300) << "18000 seconds in minutes";
    EXPECT_EQ(get16(RECORD + 8), 0) << "no daylight saving in January";
    EXPECT_EQ(std::vector<uint16_t>(dos.calls.end() - 2, dos.calls.end()),
              (std::vector<uint16_t>{0x2A00, 0x2C00}))
        << "the date before the time";

    now(1990, 7, 4, 0, 0, 0, 99);
    EXPECT_EQ(seconds(), static_cast<uint32_t>(days_from_civil(1990, 7, 4) * 86400 + 18000 - 3600));
    EXPECT_EQ(get16(RECORD + 4), 990);
    EXPECT_EQ(get16(RECORD + 8), 1);

    // Nothing is reset in between: this module takes the zone from the environment at each call.
    put_environment(melee_rtl, {"TZ=CET-1CEST"});
    now(1990, 4, 1, 2, 0, 0, 0);
    EXPECT_EQ(get16(RECORD + 6), static_cast<uint16_t>(-60)) << "the zone read again, east of Greenwich";
    EXPECT_EQ(get16(RECORD + 8), 1) << "2:00 on the first Sunday of April 1990";
    EXPECT_EQ(get16(RECORD + 4), 0);
}

TEST_F(MeleeTime, WithoutADaylightNameTheFlagStaysClear)
{
    // put_zone_state left the daylight flag at 1; a TZ without a second name clears it, so even
    // July gets no daylight hour.
    put_environment(melee_rtl, {"TZ=GMT0"});
    now(1990, 7, 4, 12, 0, 0, 50);
    EXPECT_EQ(get16(RECORD + 8), 0);
    EXPECT_EQ(get16(RECORD + 6), 0);
    EXPECT_EQ(seconds(), static_cast<uint32_t>(days_from_civil(1990, 7, 4) * 86400 + 12 * 3600));
    EXPECT_EQ(get16(RECORD + 4), 500);
}

} // namespace
