// The BIOS-style services of the modules' links (keys, date, time, ticks,
// equipment) answered from the host's clock and key ring, and the native
// form of the int 09h handlers of the melee, the duel and the strategic game.
#include "machine/pc/bios.h"

#include "machine/pc/memory.h"
#include "machine/pc/running_records.h"
#include "machine/pc/setup_state.h"
#include "machine/pc/time_base.h"

// Answers key, clock and date requests from the host, and turns scan codes into flag and stick
// bytes in emulated memory. Key requests share one held key: a peek takes a key from the host and
// parks it, and the next read consumes it before asking the host again. Clock requests start from
// elapsed_hundredths, whose sum is split into whole days and a time of day. The link callbacks
// differ in their request codes and in how they encode the answer.
uint8_t key_held = 0;
uint16_t held_key = 0;

namespace {
// The answer of int 16h 01h when no key waits (bit 16: the zero flag).
constexpr uint32_t BIOS_NO_KEY = 0x10000;

// Hundredths since the midnight that began the start day.
uint64_t elapsed_hundredths()
{
    const HostInterface* host = host_interface;
    if (host == nullptr) {
        return 0;
    }
    int64_t start =
        (static_cast<int64_t>(host->hour) * 3600 + static_cast<int64_t>(host->minute) * 60 + host->second) *
            100 +
        host->hundredths;
    // Without a host clock the time stands still at the start time; a clock reading before the
    // run's start counts as no time elapsed.
    uint64_t now = host->now_us != nullptr ? host->now_us(host->user_data) : run_start_us;
    uint64_t since = now > run_start_us ? (now - run_start_us) / 10000 : 0;
    return (start > 0 ? static_cast<uint64_t>(start) : 0) + since;
}

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March, so the leap day comes last and month lengths follow one
    // formula. For 1 January 1970 the year becomes 1969 and the day of that year 306, and the
    // result is 0. The day is simply added, so a day beyond the month's end runs on into the next
    // months.
    year -= month <= 2 ? 1 : 0;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t yoe = year - era * 400;
    int64_t doy = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, again with years from March. For day 0, mp is 10, which gives
// January, and the year is raised from 1969 to 1970.
void civil_from_days(int64_t days, int32_t* year, int32_t* month, int32_t* day)
{
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int32_t>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// The host's start date plus whole days, rolled into the following months
// and years.
void start_date_plus(uint64_t days, int32_t* year, int32_t* month, int32_t* day)
{
    const HostInterface* host = host_interface;
    *year = host != nullptr ? host->year : 0;
    *month = host != nullptr ? host->month : 0;
    *day = host != nullptr ? host->day : 0;
    // Only ranges are tested: 30 February passes and comes out as 1 or 2 March. A missing host
    // gives zeros and takes this branch.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) {
        // Not a calendar date: count on in the day number alone.
        *day = static_cast<int32_t>(*day + static_cast<int64_t>(days));
        return;
    }
    civil_from_days(days_from_civil(*year, *month, *day) + static_cast<int64_t>(days), year, month, day);
}

// Clears only the flag; the key word stays readable in held_key.
uint16_t take_held()
{
    key_held = 0;
    return held_key;
}

// Takes the held key, else the host's next key, waiting frame by frame.
uint16_t take_key(bool catch_up_each_round)
{
    for (;;) {
        if (catch_up_each_round) {
            pc_catch_up();
        }
        if (key_held != 0) {
            return take_held();
        }
        if (host_has_key()) {
            if (key_held != 0) {
                return take_held();
            }
            if (host_has_key()) {
                held_key = host_interface->key_read(host_interface->user_data);
                key_held = 0;
                return held_key;
            }
            // The key went between the two questions: wait for the next.
            key_held = 0;
        }
        // There is no time limit: the loop runs until a key arrives.
        pc_wait_next_frame();
        if (key_held != 0) {
            return take_held();
        }
    }
}

bool key_waiting()
{
    return key_held != 0 || host_has_key();
}

// The key questions, each after the frames due; pc_ask idles between them.
uint32_t gate_key_ready()
{
    pc_catch_up();
    // The sense is the reverse of the other two questions: 0 means that a key waits. The third
    // argument of each pc_ask call matches the question's own answer for no key.
    return key_waiting() ? 0 : 0xFFFF;
}

uint32_t dos_key_ready()
{
    pc_catch_up();
    return key_waiting() ? 0xFF : 0;
}

uint32_t realm_key_ready()
{
    pc_catch_up();
    return key_waiting() ? 1 : 0;
}

// int 16h 01h: a key taken from the host stays held for the next read.
uint32_t bios_key_peek()
{
    pc_catch_up();
    if (key_held != 0) {
        return held_key;
    }
    if (!host_has_key()) {
        return BIOS_NO_KEY;
    }
    // Reading removes the key from the host, so it must be held or the peek would lose it. Key
    // words have 16 bits, so an answer with bit 16 set cannot be mistaken for a key.
    held_key = host_interface->key_read(host_interface->user_data);
    key_held = 1;
    return held_key;
}

uint32_t time_answer(uint64_t t)
{
    uint32_t h = static_cast<uint32_t>(t % BIOS_DAY_HUNDREDTHS);
    // One byte each for hour, minute, second and hundredths: 13:05:09.20 is 4710920 hundredths and
    // gives 0D050914h.
    return (h / 360000) << 24 | ((h / 6000) % 60) << 16 | ((h / 100) % 60) << 8 | (h % 100);
}

uint32_t fight_service(int request)
{
    switch (request) {
    case 0x07:
    case 0x08:
        // These two requests get only the character byte; 91 and 1600h get the scan code as well.
        return take_key(false) & 0xFFu;
    case 0x0B:
    case 0x2A:
    case 0x2C:
        return dos_date_time_service(nullptr, request);
    case 90:
        return pc_ask(PC_ASK_GATE_KEY, gate_key_ready, 0xFFFF);
    case 91:
    case 0x1600:
        return take_key(false);
    case 0x1100:
        return 0x4421;
    case 0x1601:
        return pc_ask(PC_ASK_BIOS_KEY, bios_key_peek, BIOS_NO_KEY);
    case 0x1A00: {
        pc_catch_up();
        // The record is needed only because bios_time_of_day fills it unconditionally; the answer
        // is the tick count.
        DateTimeRecord record;
        uint32_t ticks = 0;
        bios_time_of_day(&record, &ticks);
        return ticks;
    }
    default:
        return 0;
    }
}

uint8_t kb_read(uint16_t offset)
{
    return pc_read8(keyboard_data_segment, offset);
}

void kb_write(uint16_t offset, uint8_t value)
{
    pc_write8(keyboard_data_segment, offset, value);
}
} // namespace

void bios_reset()
{
    key_held = 0;
    held_key = 0;
}

// The record must not be null, while ticks may be.
void bios_time_of_day(DateTimeRecord* record, uint32_t* ticks)
{
    uint64_t t = elapsed_hundredths();
    uint32_t h = static_cast<uint32_t>(t % BIOS_DAY_HUNDREDTHS);
    start_date_plus(t / BIOS_DAY_HUNDREDTHS, &record->year, &record->month, &record->day);
    record->hour = static_cast<int32_t>(h / 360000);
    record->minute = static_cast<int32_t>((h / 6000) % 60);
    record->second = static_cast<int32_t>((h / 100) % 60);
    record->hundredths = static_cast<int32_t>(h % 100);
    // The count restarts at midnight: noon gives 786520 and the day's last hundredth 1573041.
    if (ticks != nullptr) {
        // A day holds 1.57e12 tick-millionths: the product needs 64 bits.
        *ticks = static_cast<uint32_t>(h * BIOS_TICKS_PER_MILLION_HUNDREDTHS / 1000000);
    }
}

uint32_t dos_date_time_service(void*, int request)
{
    // Handled before the catch-up below because dos_key_ready does its own.
    if (request == 0x0B) {
        return pc_ask(PC_ASK_DOS_KEY, dos_key_ready, 0);
    }
    pc_catch_up();
    uint64_t t = elapsed_hundredths();
    switch (request) {
    case 0x2A: {
        int32_t year, month, day;
        start_date_plus(t / BIOS_DAY_HUNDREDTHS, &year, &month, &day);
        // Year in the high word, then month and day: 7 May 1993 gives 07C90507h.
        return static_cast<uint32_t>(year) << 16 | (static_cast<uint32_t>(month) & 0xFF) << 8 |
               (static_cast<uint32_t>(day) & 0xFF);
    }
    case 0x2C:
        return time_answer(t);
    default:
        return 0;
    }
}

uint32_t bios_key_service(void*, int request)
{
    if (request == 90) {
        return pc_ask(PC_ASK_GATE_KEY, gate_key_ready, 0xFFFF);
    }
    if (request == 91) {
        return take_key(false);
    }
    return 0;
}

uint32_t bios_duel_melee_service(void*, int request)
{
    return fight_service(request);
}

uint32_t bios_battle_service(void*, int request)
{
    return fight_service(request);
}

int bios_realm_key_ready(void*)
{
    return static_cast<int>(pc_ask(PC_ASK_REALM_KEY, realm_key_ready, 0));
}

uint16_t bios_realm_read_key(void*)
{
    return take_key(true);
}

// Seconds since 1 January 1970, with the host's date and time taken as they are and hundredths
// dropped: ten seconds into 2 January 1970 gives 86410. Elapsed days are added to the day of the
// month, and days_from_civil carries them over month ends.
uint32_t bios_realm_clock(void*)
{
    pc_catch_up();
    uint64_t t = elapsed_hundredths();
    const HostInterface* host = host_interface;
    int64_t year = host != nullptr ? host->year : 1970;
    int64_t month = host != nullptr ? host->month : 1;
    int64_t day = host != nullptr ? host->day : 1;
    uint64_t d = t % BIOS_DAY_HUNDREDTHS;
    int64_t days = days_from_civil(year, month, day + static_cast<int64_t>(t / BIOS_DAY_HUNDREDTHS));
    uint64_t seconds =
        static_cast<uint64_t>(days) * 86400 + (d / 360000) * 3600 + ((d / 6000) % 60) * 60 + (d / 100) % 60;
    return static_cast<uint32_t>(seconds);
}

bool bios_module_keyboard_hooked()
{
    // The vector of int 09h lies at 0000:0024h, offset first and then segment. Once it points
    // elsewhere, scan codes no longer reach the module's data.
    return keyboard_record != nullptr && pc_read16(0, 0x24) == keyboard_record->handler_offset &&
           pc_read16(0, 0x26) == keyboard_record->handler_segment;
}

void bios_module_keyboard_scan(uint8_t scan, bool extended, bool pressed)
{
    if (!bios_module_keyboard_hooked()) {
        return;
    }
    const ModuleKeyboardRecord& r = *keyboard_record;
    // The host passes the E0h prefix as a flag, so it is played here as a byte of its own before
    // the code: it uses up one skipped byte or becomes the last scan.
    if (extended) {
        uint8_t countdown = kb_read(r.prefix_countdown_offset);
        if (countdown != 0) {
            kb_write(r.prefix_countdown_offset, static_cast<uint8_t>(countdown - 1));
        } else {
            kb_write(r.last_scan_offset, 0xE0);
        }
    }
    // Read afresh, because the prefix above may have used up one of the bytes to skip.
    uint8_t countdown = kb_read(r.prefix_countdown_offset);
    if (countdown != 0) {
        kb_write(r.prefix_countdown_offset, static_cast<uint8_t>(countdown - 1));
        return;
    }
    // A release is the make code with bit 7 set: 4Bh becomes CBh.
    uint8_t f = pressed ? scan : static_cast<uint8_t>(scan | 0x80);
    uint8_t last = kb_read(r.last_scan_offset);
    kb_write(r.last_scan_offset, f);
    if (f == 0xE0 && last != 0xE0) {
        return;
    }
    if (f == 0xE1 && last != 0xE0) {
        // Pause: the two bytes after E1h are skipped.
        kb_write(r.prefix_countdown_offset, 2);
        return;
    }
    // Enter and Backspace flags hold FFh while the key is down. The prefix is not looked at from
    // here on, so the keypad Enter sets the same flag and the arrow keys share their entries with
    // the keypad.
    if (scan == 0x1C || scan == 0x0E) {
        kb_write(scan == 0x1C ? r.enter_flag_offset : r.backspace_flag_offset, pressed ? 0xFF : 0x00);
        return;
    }
    if (scan < 0x29 || scan > 0x51) {
        return;
    }
    // The table has 41 entries for scan codes 29h to 51h; 48h reads entry 31. An entry of 0 marks
    // a key without a direction.
    uint8_t bits = kb_read(static_cast<uint16_t>(r.direction_table_offset + (scan - 0x29)));
    if (bits == 0) {
        return;
    }
    uint8_t centre = r.stick_centre;
    if (pressed) {
        // Auto-repeat of the held key ends here too, so it neither renews the press time nor
        // counts as a second tap.
        if (kb_read(r.held_direction_offset) != 0) {
            return; // one direction key at a time
        }
        kb_write(r.held_direction_offset, bits);
        uint8_t old = kb_read(r.last_direction_offset);
        kb_write(r.last_direction_offset, bits);
        DateTimeRecord record;
        uint32_t ticks = 0;
        bios_time_of_day(&record, &ticks);
        uint16_t now = static_cast<uint16_t>(ticks);
        // The 16-bit difference survives a wrap of the counter: 0002h - FFFEh gives 4.
        uint16_t since = static_cast<uint16_t>(now - pc_read16(keyboard_data_segment, r.last_time_offset));
        // The same direction again within 5 ticks gives full deflection.
        uint8_t v = (bits == old && since < 5) ? 127 : 90;
        // Bits 1 and 2 move the first axis down and up, bits 4 and 8 the second, and a diagonal
        // sets one of each pair. With a centre of 128, a deflection of 90 gives 38 or 218, and 127
        // gives 1 or 255.
        if ((bits & 1) != 0) {
            kb_write(r.axis0_offset, static_cast<uint8_t>(centre - v));
        }
        if ((bits & 2) != 0) {
            kb_write(r.axis0_offset, static_cast<uint8_t>(centre + v));
        }
        if ((bits & 4) != 0) {
            kb_write(r.axis1_offset, static_cast<uint8_t>(centre - v));
        }
        if ((bits & 8) != 0) {
            kb_write(r.axis1_offset, static_cast<uint8_t>(centre + v));
        }
        // Stored only after the comparison above, which needs the time of the previous press.
        pc_write16(keyboard_data_segment, r.last_time_offset, now);
    } else if (bits == kb_read(r.held_direction_offset)) {
        kb_write(r.held_direction_offset, 0);
        kb_write(r.axis0_offset, centre);
        kb_write(r.axis1_offset, centre);
    }
}
