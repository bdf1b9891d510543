// time() of the duel with its time zone from the environment, and the
// daylight rule of the duel and the melee over the years it holds for.
#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "tests/rtl/rtl_fixture.h"

namespace {

constexpr int16_t MONTH_END[13] = {-1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333, 364};
constexpr uint16_t STD_NAME = 0x7000, DST_NAME = 0x7004, TARGET = 0x7100;

// Days from 1970-01-01 of a civil date.
int64_t days_from_civil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int weekday(int y, int m, int d) // 0 Sunday
{
    return static_cast<int>((days_from_civil(y, m, d) + 4) % 7);
}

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
    int yday = day_of_year(y, m, d);
    if (m == 4) {
        int change = y > 1986 ? 7 : 30; // the Sunday on or before
        int sunday = change - weekday(y, 4, change);
        int s = day_of_year(y, 4, sunday);
        return yday > s || (yday == s && hour >= 2);
    }
    int sunday = 31 - weekday(y, 10, 31);
    int s = day_of_year(y, 10, sunday);
    return yday < s || (yday == s && hour < 1);
}

void put_tables(RtlMachine&, const RtlModule& m)
{
    for (int i = 0; i < 13; ++i) {
        pc_write16(m.data_segment, static_cast<uint16_t>(m.month_end_days + 2 * i),
                   static_cast<uint16_t>(MONTH_END[i]));
    }
}

class DuelTime : public RtlMachine {
  protected:
    void SetUp() override
    {
        use(duel_rtl, 0xF000);
        put_tables(*this, duel_rtl);
        for (int c = '0'; c <= '9'; ++c) {
            put8(static_cast<uint16_t>(duel_rtl.char_classes + c + 1), 0x04);
        }
        put_text(duel_rtl.tz_variable_name, "TZ");
        put16(duel_rtl.tzname_std, STD_NAME);
        put16(duel_rtl.tzname_dst, DST_NAME);
        put_text(STD_NAME, "PST");
        put_text(DST_NAME, "PDT");
        put16(duel_rtl.tz_done, 1);
        put16(duel_rtl.daylight, 0);
        put16(duel_rtl.timezone, 0);
        put16(duel_rtl.timezone + 2, 0);
    }
    uint32_t now(int y, int mo, int d, int h, int mi, int s)
    {
        dos.date_reads = 0;
        dos.date_year = static_cast<uint16_t>(y);
        dos.date_month = static_cast<uint16_t>(mo);
        dos.date_day = static_cast<uint16_t>(d);
        dos.hour = static_cast<uint8_t>(h);
        dos.minute = static_cast<uint8_t>(mi);
        dos.second = static_cast<uint8_t>(s);
        call(rtl_duel_current_time, {0});
        return dx_ax();
    }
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
    EXPECT_EQ(now(1980, 1, 1, 0, 0, 0), 315532800u);
    EXPECT_EQ(now(1984, 3, 1, 0, 0, 0) - now(1984, 2, 28, 0, 0, 0), 2u * 86400) << "the leap day of 1984";
    EXPECT_EQ(now(1983, 3, 1, 0, 0, 0) - now(1983, 2, 28, 0, 0, 0), 86400u);
    // Every year to the end of 2068, against the civil calendar.
    for (int y = 1980; y <= 2068; ++y) {
        for (auto [mo, d] : {std::pair{1, 1}, {2, 29}, {3, 1}, {7, 15}, {12, 31}}) {
            if (mo == 2 && y % 4 != 0) {
                continue;
            }
            uint32_t expected =
                static_cast<uint32_t>(days_from_civil(y, mo, d) * 86400 + 13 * 3600 + 14 * 60 + 15);
            ASSERT_EQ(now(y, mo, d, 13, 14, 15), expected) << y << "-" << mo << "-" << d;
        }
    }
    call(rtl_duel_current_time, {TARGET});
    EXPECT_EQ(get16(TARGET), cpu.ax);
    EXPECT_EQ(get16(TARGET + 2), cpu.dx);
}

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
    EXPECT_EQ(t, static_cast<uint32_t>(days_from_civil(1990, 1, 15) * 86400 + 12 * 3600 + 18000));
    EXPECT_EQ(now(1990, 7, 15, 12, 0, 0),
              static_cast<uint32_t>(days_from_civil(1990, 7, 15) * 86400 + 12 * 3600 + 18000 - 3600));
    put_text(0x7210, "TZ=CET-1");
    now(1990, 1, 1, 0, 0, 0);
    EXPECT_EQ(text_at(STD_NAME), "EST") << "read once";

    SetUp();
    environment("TZ=EST5");
    now(1990, 7, 15, 12, 0, 0);
    EXPECT_EQ(get8(DST_NAME), 0);
    EXPECT_EQ(get16(duel_rtl.daylight), 0);

    SetUp();
    environment("TZ=EST-10EDT");
    now(1990, 1, 1, 0, 0, 0);
    EXPECT_EQ(static_cast<int32_t>(get16(duel_rtl.timezone) | (get16(duel_rtl.timezone + 2) << 16)), -36000);
    EXPECT_EQ(text_at(DST_NAME), "EDT");

    SetUp();
    environment("OTHER=1");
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

const DaylightCase DAYLIGHT_CASES[] = {
    {1990, 4, 1, 1, false}, {1990, 4, 1, 2, true},     {1990, 10, 28, 0, true}, {1990, 10, 28, 1, false},
    {1986, 4, 27, 2, true}, {1986, 4, 26, 23, false},  {1986, 4, 6, 12, false}, {1987, 4, 5, 2, true},
    {1995, 7, 15, 0, true}, {1995, 12, 15, 12, false}, {1984, 4, 29, 2, true},  {2000, 4, 2, 2, true},
};

TEST_F(DuelTime, DaylightRuleOverTheYears)
{
    put16(duel_rtl.daylight, 1);
    for (const DaylightCase& c : DAYLIGHT_CASES) {
        ASSERT_EQ(reference_daylight(c.y, c.m, c.d, c.hour), c.daylight) << c.y << "-" << c.m << "-" << c.d;
    }
    for (int y = 1980; y <= 2058; ++y) {
        for (int m : {4, 10}) {
            for (int d = 1; d <= 30; ++d) {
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

TEST_F(RtlMachine, MeleeDaylightTest)
{
    use(melee_rtl, 0xF000);
    put_tables(*this, melee_rtl);
    uint16_t record = 0x7000;
    auto test = [&](int y, int m, int d, int hour) {
        put16(record + 4, static_cast<uint16_t>(hour));
        put16(record + 8, static_cast<uint16_t>(m - 1));
        put16(record + 10, static_cast<uint16_t>(y - 1900));
        put16(record + 14, static_cast<uint16_t>(day_of_year(y, m, d)));
        call(rtl_melee_is_daylight_saving, {record});
        return cpu.ax;
    };
    for (const DaylightCase& c : DAYLIGHT_CASES) {
        EXPECT_EQ(test(c.y, c.m, c.d, c.hour), c.daylight ? 1 : 0) << c.y << "-" << c.m << "-" << c.d;
    }
    for (int y = 1980; y <= 2058; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d : {1, 7, 8, 15, 24, 25, 31}) {
                if (d == 31 && (m == 4 || m == 6 || m == 9 || m == 11 || m == 2)) {
                    continue;
                }
                ASSERT_EQ(test(y, m, d, 2), reference_daylight(y, m, d, 2) ? 1 : 0)
                    << y << "-" << m << "-" << d;
            }
        }
    }
}

} // namespace
