// The resident services. The joystick is measured by polling port 201h
// after starting its timers; direction readings scale the deflection by the
// widest seen so far on that side, which widens as the stick travels.
#include "drivers/services.h"

#include "machine/pc/cpu.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "machine/pc/traps.h"

namespace {

uint16_t var(uint16_t offset, int axis)
{
    return pc_read16(SVC_DS, static_cast<uint16_t>(offset + 2 * axis));
}
void set_var(uint16_t offset, int axis, uint16_t value)
{
    pc_write16(SVC_DS, static_cast<uint16_t>(offset + 2 * axis), value);
}

void key_poll()
{
    cpu.ax = 0x0100;
    pc_soft_interrupt(0x16);
    cpu.ax = cpu.zf != 0 ? 0xFFFF : 0;
}

void key_read()
{
    cpu.ax = 0;
    pc_soft_interrupt(0x16);
}

void char_input()
{
    pc_set_hi(cpu.ax, 0x01);
    pc_soft_interrupt(0x21);
}

void clear_shift_state()
{
    pc_write8(0x0040, 0x0017, static_cast<uint8_t>(pc_read8(0x0040, 0x0017) & 0xF0));
}

void joystick_button()
{
    uint16_t button = drv_arg(SVC_FRAME, 0);
    uint8_t value = pc_port_in(0x201);
    cpu.ax = ((~value >> ((button + 4) & 15)) & 1) != 0 ? 1 : 0;
}

void measure()
{
    pc_port_out(0x201, 0);
    uint16_t counts[2] = {0, 0};
    for (uint32_t polls = 0; polls < 0xFFFF; ++polls) {
        uint8_t value = pc_port_in(0x201);
        if ((value & 3) == 0) {
            break;
        }
        counts[0] = static_cast<uint16_t>(counts[0] + (value & 1));
        counts[1] = static_cast<uint16_t>(counts[1] + ((value >> 1) & 1));
    }
    set_var(svc_var::JOY_COUNT, 0, counts[0]);
    set_var(svc_var::JOY_COUNT, 1, counts[1]);
}

void joystick_calibrate()
{
    measure();
    for (int axis = 0; axis < 2; ++axis) {
        uint16_t count = var(svc_var::JOY_COUNT, axis);
        set_var(svc_var::JOY_CENTRE, axis, count);
        set_var(svc_var::JOY_MIN, axis, count);
        set_var(svc_var::JOY_MAX, axis, count);
        cpu.ax = count;
    }
}

// Code offsets of the direction's two divides (by the range above and below
// the centre), for the divide-error trap.
constexpr uint16_t POS_RANGE_DIVIDE = 0x00E6;
constexpr uint16_t NEG_RANGE_DIVIDE = 0x0112;

// The 8086 divide of a deflection by its range: DX:AX = deflection:0. A zero
// range, or one the deflection passes, is the divide error; a handler of
// the game program answers the quotient in AX.
uint16_t divide(uint16_t deflection, uint16_t divisor, uint16_t code_offset)
{
    uint32_t dividend = static_cast<uint32_t>(deflection) << 16;
    if (divisor == 0 || dividend / divisor > 0xFFFF) {
        cpu.dx = deflection;
        cpu.ax = 0;
        pc_divide_error(code_offset);
        return cpu.ax;
    }
    return static_cast<uint16_t>(dividend / divisor);
}

void joystick_direction()
{
    measure();
    for (int axis = 0; axis < 2; ++axis) {
        uint16_t c = var(svc_var::JOY_COUNT, axis);
        uint16_t centre = var(svc_var::JOY_CENTRE, axis);
        uint16_t d = static_cast<uint16_t>(c - centre);
        uint8_t value = 0;
        if (d == 0) {
            value = 0;
        } else if (c > centre) {
            if (c >= var(svc_var::JOY_MAX, axis)) {
                set_var(svc_var::JOY_MAX, axis, c);
                set_var(svc_var::JOY_POS_RANGE, axis, d);
                value = 127;
            } else {
                uint16_t q = divide(d, var(svc_var::JOY_POS_RANGE, axis), POS_RANGE_DIVIDE);
                value = static_cast<uint8_t>((q / 2) >> 8);
            }
        } else {
            uint16_t e = static_cast<uint16_t>(-d);
            if (var(svc_var::JOY_MIN, axis) >= c) {
                set_var(svc_var::JOY_MIN, axis, c);
                set_var(svc_var::JOY_NEG_RANGE, axis, e);
                value = 0x81;
            } else {
                uint16_t q = divide(e, var(svc_var::JOY_NEG_RANGE, axis), NEG_RANGE_DIVIDE);
                value = static_cast<uint8_t>(static_cast<uint16_t>(-(q / 2)) >> 8);
            }
        }
        pc_write8(SVC_DS, static_cast<uint16_t>(svc_var::JOY_RESULT + axis), value);
    }
    cpu.ax = pc_read16(SVC_DS, svc_var::JOY_RESULT);
}

// The services by number, and the code offsets they enter at.
struct Service {
    uint8_t number;
    uint16_t offset;
};
const Service SERVICES[] = {
    {0x5A, 76}, {0x5B, 71}, {0x5C, 66}, {0x5D, 90}, {0x5E, 90}, {0x5F, 108}, {0x60, 128}, {0x61, 170},
};

const uint16_t LABEL_OFFSETS[] = {76, 71, 66, 90, 108, 128, 170};
const DriverBody LABEL_BODIES[] = {
    key_poll,        key_read,           char_input,         clear_shift_state,
    joystick_button, joystick_calibrate, joystick_direction,
};

} // namespace

// The argument of 5Fh is read through DS, which the modules keep equal to SS.
const DriverFrame SVC_FRAME = {
    SVC_CS,           LABEL_OFFSETS,     LABEL_BODIES, 7, DriverSegment::DS, DriverSegment::DS,
    drv_plain_read16, drv_plain_write16,
};

void svc_entry(uint8_t interrupt_number)
{
    for (const Service& service : SERVICES) {
        if (service.number == interrupt_number) {
            svc_body(service.offset);
            return;
        }
    }
}

void svc_body(uint16_t code_offset)
{
    drv_run(SVC_FRAME, code_offset);
}
