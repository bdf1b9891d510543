// time(): the DOS date and time in seconds since 1970, with the time zone
// from the environment and the run-time's fixed United States daylight rule;
// also the melee's time record and the set-up and conversion as routines.
#include "rtl/rtl_families.h"

namespace {

// Entries are words in the module's data segment. conversion() adds the day of the month to the
// entry at month - 1, and 1 January must come out as day 0, so entry 0 has to hold -1.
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
    // The record lies in the stack segment. The month counts from 0, the year from 1900 and the
    // day of the year from 0. The fields are read as signed, so the comparisons below are signed
    // too.
    int16_t hour = static_cast<int16_t>(pc_read16(cpu.ss, rtl_add(record, 4)));
    int16_t month = static_cast<int16_t>(pc_read16(cpu.ss, rtl_add(record, 8)));
    int16_t year = static_cast<int16_t>(pc_read16(cpu.ss, rtl_add(record, 10)));
    int16_t year_day = static_cast<int16_t>(pc_read16(cpu.ss, rtl_add(record, 14)));
    // With months counted from 0, only April (3) and October (9) need the Sunday search. May to
    // September are wholly daylight time, and the other months never are.
    if (month < 3 || month > 9) {
        return 0;
    }
    if (month >= 4 && month <= 8) {
        return 1;
    }
    int16_t t;
    // t is the latest day of the year on which the change can fall: 7 April for a first Sunday
    // from 1987 on, 30 April for a last Sunday before that. For October it is the 31st.
    if (month == 3) {
        t = static_cast<int16_t>(year + 1900 > 1986 ? month_end(m, 3) + 7 : month_end(m, 4));
    } else {
        t = static_cast<int16_t>(month_end(m, 10));
    }
    // Both months lie after February, so a leap year moves t by one day. The plain four-year test
    // holds from 1901 to 2099.
    if ((year + 1900) % 4 == 0) {
        ++t;
    }
    int16_t y70 = static_cast<int16_t>(year - 70);
    // This counts days from 1 January 1970, a Thursday, hence the 4; (y70 + 1) / 4 is the number
    // of leap days in the years already finished. The remainder by 7 is the weekday of t, with
    // Sunday as 0. For April 1990, t = 96 and the sum is 96 + 7300 + 5 + 4 = 7405, which leaves 6,
    // a Saturday; stepping back 6 days gives day 90, Sunday 1 April.
    int16_t sum = static_cast<int16_t>(t + static_cast<int16_t>(y70 * 365) + (y70 + 1) / 4 + 4);
    int16_t sunday = static_cast<int16_t>(t - sum % 7);
    if (month == 3) {
        // On the Sunday itself the hour decides: April starts at hour 2, while October stops at
        // hour 1.
        return year_day > sunday || (year_day == sunday && hour >= 2) ? 1 : 0;
    }
    return year_day < sunday || (year_day == sunday && hour < 1) ? 1 : 0;
}

void copy_three(const RtlModule& m, uint16_t destination, uint16_t source)
{
    // The result of rtl_enter is ignored here, so this only announces the copy; the copy itself
    // runs in either case. Both uses in time_zone_work share the one return offset.
    rtl_enter(m, m.ids.bounded_copy_by_caller);
    rtl_call(rtl_add(static_cast<uint16_t>(m.ids.time_zone_body), 0x30), {destination, source, 3},
             [&] { rtl_string_copy_bounded(m); });
}

// Keeps the 16-bit offset of a routine, to which callers add a distance to form the return address
// they hand to rtl_call.
uint16_t low_offset(TraceId id)
{
    return static_cast<uint16_t>(id);
}

bool is_digit(const RtlModule& m, uint8_t c)
{
    // With signed classes a byte of 80h or more gives a negative index, so FFh becomes -1 and
    // reads the first table byte. That is why 1 is added: the class of character 0 is the second
    // byte.
    int index = m.char_classes_signed ? static_cast<int8_t>(c) : c;
    return (rtl_read8(m, rtl_add(m.char_classes, index + 1)) & 0x04) != 0;
}

void write_zone(const RtlModule& m, uint32_t zone)
{
    rtl_write16(m, m.timezone, static_cast<uint16_t>(zone));
    rtl_write16(m, rtl_add(m.timezone, 2), static_cast<uint16_t>(zone >> 16));
}

// The set-up from TZ: three name characters, the hours west of Greenwich,
// then an optional daylight name.
void time_zone_work(const RtlModule& m)
{
    uint16_t base = low_offset(m.ids.time_zone_body);
    // The search leaves the offset of the value in AX. A missing or empty variable ends the set-up
    // here, and the zone, the names and the flag keep what they held.
    rtl_call(rtl_add(base, 0x08), {m.tz_variable_name}, [&] { rtl_find_environment_value(m); });
    uint16_t value = cpu.ax;
    if (value == 0 || rtl_read8(m, value) == 0) {
        return;
    }
    uint16_t standard = rtl_read16(m, m.tzname_std), saving = rtl_read16(m, m.tzname_dst);
    copy_three(m, standard, value);
    // A value shorter than its three name characters has nothing behind
    // them: no offset and no daylight name, and nothing past its end is read.
    uint16_t length = 0;
    while (length < 3 && rtl_read8(m, rtl_add(value, length)) != 0) {
        ++length;
    }
    if (length < 3) {
        write_zone(m, 0);
        rtl_write8(m, saving, 0);
        rtl_write16(m, m.daylight, 0);
        return;
    }
    uint16_t p = rtl_add(value, 3);
    uint32_t hours;
    // A module with its own trace id for this step has the number worked out directly; otherwise
    // the conversion runs as a call and leaves its result in DX:AX.
    if (m.ids.time_text_to_long != 0) {
        rtl_enter(m, m.ids.time_text_to_long);
        hours = rtl_text_to_long_value(m, p);
    } else {
        rtl_call(rtl_add(base, 0x2A), {p}, [&] { rtl_text_to_long(m); });
        hours = (static_cast<uint32_t>(cpu.dx) << 16) | cpu.ax;
    }
    // EST5EDT gives 5 * 3600 = 18000 seconds. The value is positive west of Greenwich, so
    // conversion() adds it to local time.
    write_zone(m, multiply(hours, 3600));
    // Steps over at most three digits or minus signs to reach the daylight name; in EST5EDT one
    // step brings p to EDT.
    for (int i = 0; i < 3; ++i) {
        uint8_t c = rtl_read8(m, p);
        if (c == 0 || !(is_digit(m, c) || c == '-')) {
            break;
        }
        p = rtl_add(p, 1);
    }
    if (rtl_read8(m, p) == 0) {
        rtl_write8(m, saving, 0);
    } else {
        copy_three(m, saving, p);
    }
    // The flag follows the first character of the stored daylight name: 1 after EST5EDT, 0 after
    // EST5.
    rtl_write16(m, m.daylight, rtl_read8(m, saving) != 0 ? 1 : 0);
}

// The same work as rtl_set_time_zone, but reached without a pushed return address, so it must not
// end in rtl_return. When rtl_enter answers true the work is left out.
void time_zone_body(const RtlModule& m)
{
    if (!rtl_enter(m, m.ids.time_zone_body)) {
        time_zone_work(m);
    }
}

void time_zone_once(const RtlModule& m)
{
    if (rtl_read16(m, m.tz_done) == 0) {
        // The word is set before the work, so the variable is looked up once even if it turns out
        // to be missing.
        rtl_write16(m, m.tz_done, 1);
        time_zone_body(m);
    }
}

void time_zone_setup(const RtlModule& m)
{
    // tz_done is the address of the ready word, not its value; 0 means that the module has none.
    if (m.tz_done == 0) {
        // No ready word: the set-up runs at every conversion.
        rtl_call(rtl_add(low_offset(m.ids.time_conversion), 0x9C), {}, [&] { rtl_set_time_zone(m); });
        return;
    }
    if (!rtl_enter(m, m.ids.time_zone_setup)) {
        time_zone_once(m);
    }
}

// years since 1980, month, day, hour, minute, second -> seconds.
uint32_t conversion(const RtlModule& m, uint16_t y, uint16_t month, uint16_t day, uint16_t hour,
                    uint16_t minute, uint16_t second)
{
    int16_t sy = static_cast<int16_t>(y);
    // Counts the leap days of the finished years since 1980: 0 for 1980, 1 for 1981 to 1984, 2 for
    // 1985.
    uint32_t total = multiply(static_cast<uint32_t>(static_cast<int32_t>((sy + 3) / 4)), 86400);
    uint16_t before = month_end(m, month - 1);
    if ((y & 3) == 0 && month > 2) {
        before = rtl_add(before, 1);
    }
    // The leap days are kept out of this signed word, which holds the count through 2068. For 1
    // March 1984 it is 1460 + 1 + 59 = 1520; the one leap day from above makes 1521 days since 1
    // January 1980. The constant below covers the ten years from 1970 to 1980.
    int16_t days = static_cast<int16_t>(y * 365u + day + before);
    total += multiply(static_cast<uint32_t>(static_cast<int32_t>(days)), 86400) + multiply(hour, 3600) +
             multiply(minute, 60) + second + 315532800u;
    uint16_t year_day = rtl_add(day, before);
    // This must come before the zone and the daylight flag are read, since it may write both.
    time_zone_setup(m);
    total += rtl_read16(m, m.timezone) | (static_cast<uint32_t>(rtl_read16(m, rtl_add(m.timezone, 2))) << 16);
    if (rtl_read16(m, m.daylight) != 0) {
        // Takes 18 bytes of the emulated stack for a record and fills just the fields
        // daylight_rule reads. The same 18 bytes must be given back below.
        cpu.sp = static_cast<uint16_t>(cpu.sp - 18);
        uint16_t record = cpu.sp;
        pc_write16(cpu.ss, rtl_add(record, 4), hour);
        pc_write16(cpu.ss, rtl_add(record, 8), static_cast<uint16_t>(month - 1));
        pc_write16(cpu.ss, rtl_add(record, 10), static_cast<uint16_t>(y + 80));
        pc_write16(cpu.ss, rtl_add(record, 14), year_day);
        bool run = !rtl_enter(m, m.ids.daylight_test);
        if (run && daylight_rule(m, record) != 0) {
            // A daylight clock runs one hour ahead of standard time, so the hour comes off again.
            // If rtl_enter took the test over, nothing is subtracted.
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
    // DOS gives date and time in separate calls, so the date is read before and after the time.
    cpu.ax = 0x2A00;
    rtl_interrupt(0x21);
    uint16_t year1 = cpu.cx, date1 = cpu.dx;
    cpu.ax = 0x2C00;
    rtl_interrupt(0x21);
    uint16_t hm = cpu.cx, sec = pc_hi(cpu.dx);
    cpu.ax = 0x2A00;
    rtl_interrupt(0x21);
    uint16_t year = cpu.cx, date = cpu.dx;
    // A changed date means midnight passed between the reads. If the hour is still 23, the time
    // belongs to the first date; if it is 0, the second date is right.
    if ((year != year1 || date != date1) && pc_hi(hm) == 23) {
        year = year1;
        date = date1;
    }
    uint32_t seconds = 0;
    // With a return offset the conversion runs as a full call with its arguments on the stack and
    // the result in DX:AX. Without one it is computed in place, and seconds stays 0 if rtl_enter
    // takes it over.
    if (m.time_conversion_return != 0) {
        rtl_call(m.time_conversion_return,
                 {static_cast<uint16_t>(year - 1980), pc_hi(date), pc_lo(date), pc_hi(hm), pc_lo(hm), sec},
                 [&] { rtl_date_to_seconds(m); });
        seconds = (static_cast<uint32_t>(cpu.dx) << 16) | cpu.ax;
    } else if (!rtl_enter(m, m.ids.time_conversion)) {
        seconds = conversion(m, static_cast<uint16_t>(year - 1980), pc_hi(date), pc_lo(date), pc_hi(hm),
                             pc_lo(hm), sec);
    }
    // A zero target means the caller wants only the result in DX:AX.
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

// For callers with plain values: no trace entry for the conversion itself and no frame. It can
// still run the zone set-up and use the emulated stack for the daylight record.
uint32_t rtl_time_conversion(const RtlModule& m, uint16_t years_since_1980, uint16_t month, uint16_t day,
                             uint16_t hour, uint16_t minute, uint16_t second)
{
    return conversion(m, years_since_1980, month, day, hour, minute, second);
}

void rtl_date_to_seconds(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.time_conversion)) {
        return;
    }
    RtlFrame f;
    uint32_t seconds = conversion(m, f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4), f.arg(5));
    cpu.ax = static_cast<uint16_t>(seconds);
    cpu.dx = static_cast<uint16_t>(seconds >> 16);
    f.leave();
    rtl_return();
}

void rtl_set_time_zone(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.time_zone_body)) {
        return;
    }
    time_zone_work(m);
    rtl_return();
}

void rtl_set_time_zone_once(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.time_zone_setup)) {
        return;
    }
    time_zone_once(m);
    rtl_return();
}

namespace {

// A near call of a member that removes its own arguments.
template <typename F>
void call_popping(uint16_t return_offset, std::initializer_list<uint16_t> args, F body)
{
    // Pushes from last to first, so the first argument lies nearest the return offset. The stack
    // pointer is not corrected afterwards, because the body has already removed the arguments.
    const uint16_t* last = args.begin() + args.size();
    while (last != args.begin()) {
        pc_push(*--last);
    }
    pc_push(return_offset);
    body();
}

// DOS date or time through the run-time's register-block call; the
// output block's CX and DX.
void dos_clock(const RtlModule& m, uint8_t function, uint16_t in, uint16_t out, uint16_t return_offset,
               uint16_t& cx, uint16_t& dx)
{
    // The function number goes into the high byte of the first word, which is AX in the block; the
    // rest of the input block is left unset.
    rtl_write16(m, in, static_cast<uint16_t>(function << 8));
    rtl_call(return_offset, {in, out}, [&] { rtl_dos_call(m); });
    cx = rtl_read16(m, rtl_add(out, 4));
    dx = rtl_read16(m, rtl_add(out, 6));
}

} // namespace

// The time record: seconds, milliseconds, zone minutes and daylight flag.
// The register blocks and the broken-down time lie in the frame (the stack
// is in the data segment).
void rtl_time_record(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.current_time)) {
        return;
    }
    RtlFrame f;
    uint16_t q = f.arg(0);
    uint16_t base = low_offset(m.ids.current_time);
    // The 46 bytes are 14 for the input registers, 14 for the output registers and 18 for the
    // broken-down time.
    cpu.sp = static_cast<uint16_t>(cpu.sp - 46);
    uint16_t in = cpu.sp, out = rtl_add(in, 14), record = rtl_add(in, 28);
    rtl_call(rtl_add(base, 0x0B), {}, [&] { rtl_set_time_zone(m); });
    uint16_t zone_low = rtl_read16(m, m.timezone), zone_high = rtl_read16(m, rtl_add(m.timezone, 2));
    // The melee's long divide is reported by its callers; a taken call is
    // not made.
    if (!rtl_enter(m, m.ids.long_divide_by_caller)) {
        call_popping(rtl_add(base, 0x1E), {zone_low, zone_high, 60, 0}, [&] { rtl_long_divide(m); });
    }
    // Zone seconds become minutes, so 18000 is stored as 300. If the divide was taken over, AX
    // holds whatever that left.
    rtl_write16(m, rtl_add(q, 6), cpu.ax);

    uint16_t year, date, hm, sd;
    dos_clock(m, 0x2A, in, out, rtl_add(base, 0x33), year, date);
    uint16_t month = pc_hi(date), day = pc_lo(date);
    uint16_t years = static_cast<uint16_t>(year - 1980);
    uint16_t year_day = rtl_add(month_end(m, month - 1), day);
    if (static_cast<int16_t>(years) % 4 == 0 && month > 2) {
        year_day = rtl_add(year_day, 1);
    }
    pc_write16(cpu.ss, rtl_add(record, 10), static_cast<uint16_t>(year - 1900));
    pc_write16(cpu.ss, rtl_add(record, 6), day);
    pc_write16(cpu.ss, rtl_add(record, 8), static_cast<uint16_t>(month - 1));
    pc_write16(cpu.ss, rtl_add(record, 14), year_day);

    dos_clock(m, 0x2C, in, out, rtl_add(base, 0x7E), hm, sd);
    uint16_t hour = pc_hi(hm);
    // DOS counts hundredths of a second in DL, so 37 is stored as 370 milliseconds.
    rtl_write16(m, rtl_add(q, 4), static_cast<uint16_t>(pc_lo(sd) * 10u));
    rtl_call(rtl_add(base, 0xBB), {years, month, day, hour, pc_lo(hm), pc_hi(sd)},
             [&] { rtl_date_to_seconds(m); });
    rtl_write16(m, q, cpu.ax);
    rtl_write16(m, rtl_add(q, 2), cpu.dx);
    pc_write16(cpu.ss, rtl_add(record, 4), hour);
    uint16_t flag = 0;
    // The conversion above already allowed for daylight time; this second test only fills the
    // flag. It needs the hour, which is why that is stored in the record first.
    if (rtl_read16(m, m.daylight) != 0) {
        rtl_call(rtl_add(base, 0xDC), {record}, [&] { rtl_is_daylight_saving(m); });
        flag = cpu.ax != 0 ? 1 : 0;
    }
    rtl_write16(m, rtl_add(q, 8), flag);
    f.leave();
    rtl_return();
}
