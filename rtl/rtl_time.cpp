// time(): the DOS date and time in seconds since 1970, with the time zone
// from the environment and the run-time's fixed United States daylight rule.
#include "rtl/rtl_families.h"

namespace {

uint16_t month_end(const RtlModule& m, int index)
{
    return rtl_read16(m, rtl_add(m.month_end_days, 2 * index));
}

uint32_t multiply(uint32_t a, uint32_t b)
{
    return rtl_long_product(a, b);
}

// The daylight rule on an RtlTimeFields record; 1 in daylight time.
uint16_t daylight_rule(const RtlModule& m, uint16_t record)
{
    int16_t hour = static_cast<int16_t>(pc_read16(cpu.ss, rtl_add(record, 4)));
    int16_t month = static_cast<int16_t>(pc_read16(cpu.ss, rtl_add(record, 8)));
    int16_t year = static_cast<int16_t>(pc_read16(cpu.ss, rtl_add(record, 10)));
    int16_t year_day = static_cast<int16_t>(pc_read16(cpu.ss, rtl_add(record, 14)));
    if (month < 3 || month > 9) {
        return 0;
    }
    if (month >= 4 && month <= 8) {
        return 1;
    }
    int16_t t;
    if (month == 3) {
        t = static_cast<int16_t>(year + 1900 > 1986 ? month_end(m, 3) + 7 : month_end(m, 4));
    } else {
        t = static_cast<int16_t>(month_end(m, 10));
    }
    if ((year + 1900) % 4 == 0) {
        ++t;
    }
    int16_t y70 = static_cast<int16_t>(year - 70);
    int16_t sum = static_cast<int16_t>(t + static_cast<int16_t>(y70 * 365) + (y70 + 1) / 4 + 4);
    int16_t sunday = static_cast<int16_t>(t - sum % 7);
    if (month == 3) {
        return year_day > sunday || (year_day == sunday && hour >= 2) ? 1 : 0;
    }
    return year_day < sunday || (year_day == sunday && hour < 1) ? 1 : 0;
}

void copy_three(const RtlModule& m, uint16_t destination, uint16_t source)
{
    rtl_enter(m, m.ids.bounded_copy_by_caller);
    rtl_call(rtl_add(static_cast<uint16_t>(m.ids.time_zone_body), 0x30), {destination, source, 3},
             [&] { rtl_string_copy_bounded(m); });
}

void time_zone_body(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.time_zone_body)) {
        return;
    }
    uint16_t base = static_cast<uint16_t>(m.ids.time_zone_body);
    rtl_call(rtl_add(base, 0x08), {m.tz_variable_name}, [&] { rtl_find_environment_value(m); });
    uint16_t value = cpu.ax;
    if (value == 0 || rtl_read8(m, value) == 0) {
        return;
    }
    uint16_t standard = rtl_read16(m, m.tzname_std), saving = rtl_read16(m, m.tzname_dst);
    copy_three(m, standard, value);
    uint16_t p = rtl_add(value, 3);
    rtl_enter(m, m.ids.time_text_to_long);
    uint32_t hours = rtl_text_to_long_value(m, p);
    uint32_t zone = multiply(hours, 3600);
    rtl_write16(m, m.timezone, static_cast<uint16_t>(zone));
    rtl_write16(m, rtl_add(m.timezone, 2), static_cast<uint16_t>(zone >> 16));
    for (int i = 0; i < 3; ++i) {
        uint8_t c = rtl_read8(m, p);
        bool digit = (rtl_read8(m, rtl_add(m.char_classes, c + 1)) & 0x04) != 0;
        if (c == 0 || !(digit || c == '-')) {
            break;
        }
        p = rtl_add(p, 1);
    }
    if (rtl_read8(m, p) == 0) {
        rtl_write8(m, saving, 0);
    } else {
        copy_three(m, saving, p);
    }
    rtl_write16(m, m.daylight, rtl_read8(m, saving) != 0 ? 1 : 0);
}

void time_zone_setup(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.time_zone_setup)) {
        return;
    }
    if (rtl_read16(m, m.tz_done) == 0) {
        rtl_write16(m, m.tz_done, 1);
        time_zone_body(m);
    }
}

// years since 1980, month, day, hour, minute, second -> seconds.
uint32_t conversion(const RtlModule& m, uint16_t y, uint16_t month, uint16_t day, uint16_t hour,
                    uint16_t minute, uint16_t second)
{
    int16_t sy = static_cast<int16_t>(y);
    uint32_t total = multiply(static_cast<uint32_t>(static_cast<int32_t>((sy + 3) / 4)), 86400);
    uint16_t before = month_end(m, month - 1);
    if ((y & 3) == 0 && month > 2) {
        before = rtl_add(before, 1);
    }
    int16_t days = static_cast<int16_t>(y * 365u + day + before);
    total += multiply(static_cast<uint32_t>(static_cast<int32_t>(days)), 86400) + multiply(hour, 3600) +
             multiply(minute, 60) + second + 315532800u;
    uint16_t year_day = rtl_add(day, before);
    time_zone_setup(m);
    total += rtl_read16(m, m.timezone) | (static_cast<uint32_t>(rtl_read16(m, rtl_add(m.timezone, 2))) << 16);
    if (rtl_read16(m, m.daylight) != 0) {
        cpu.sp = static_cast<uint16_t>(cpu.sp - 18);
        uint16_t record = cpu.sp;
        pc_write16(cpu.ss, rtl_add(record, 4), hour);
        pc_write16(cpu.ss, rtl_add(record, 8), static_cast<uint16_t>(month - 1));
        pc_write16(cpu.ss, rtl_add(record, 10), static_cast<uint16_t>(y + 80));
        pc_write16(cpu.ss, rtl_add(record, 14), year_day);
        bool run = !rtl_enter(m, m.ids.daylight_test);
        if (run && daylight_rule(m, record) != 0) {
            total -= 3600;
        }
        cpu.sp = static_cast<uint16_t>(cpu.sp + 18);
    }
    return total;
}

} // namespace

void rtl_current_time(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.current_time)) {
        return;
    }
    RtlFrame f;
    uint16_t target = f.arg(0);
    cpu.ax = 0x2A00;
    rtl_interrupt(0x21);
    uint16_t year1 = cpu.cx, date1 = cpu.dx;
    cpu.ax = 0x2C00;
    rtl_interrupt(0x21);
    uint16_t hm = cpu.cx, sec = pc_hi(cpu.dx);
    cpu.ax = 0x2A00;
    rtl_interrupt(0x21);
    uint16_t year = cpu.cx, date = cpu.dx;
    if ((year != year1 || date != date1) && pc_hi(hm) == 23) {
        year = year1;
        date = date1;
    }
    uint32_t seconds = 0;
    if (!rtl_enter(m, m.ids.time_conversion)) {
        seconds = conversion(m, static_cast<uint16_t>(year - 1980), pc_hi(date), pc_lo(date), pc_hi(hm),
                             pc_lo(hm), sec);
    }
    if (target != 0) {
        rtl_write16(m, target, static_cast<uint16_t>(seconds));
        rtl_write16(m, rtl_add(target, 2), static_cast<uint16_t>(seconds >> 16));
    }
    cpu.ax = static_cast<uint16_t>(seconds);
    cpu.dx = static_cast<uint16_t>(seconds >> 16);
    f.leave();
    rtl_return();
}

void rtl_is_daylight_saving(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.daylight_test)) {
        return;
    }
    RtlFrame f;
    cpu.ax = daylight_rule(m, f.arg(0));
    f.leave();
    rtl_return();
}

uint32_t rtl_time_conversion(const RtlModule& m, uint16_t years_since_1980, uint16_t month, uint16_t day,
                             uint16_t hour, uint16_t minute, uint16_t second)
{
    return conversion(m, years_since_1980, month, day, hour, minute, second);
}
