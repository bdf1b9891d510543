// Port routing. pc_port_in and pc_port_out are what the game's IN and OUT
// become; the routers behind the port hooks give the devices their emulated
// time, and reading the display status or the timer counter lets emulated
// time run on, so that the programs' busy-wait loops end.
#include "machine/pc/ports.h"

#include "machine/pc/bios.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/setup_state.h"
#include "machine/pc/time_base.h"
#include "machine/pc/vga.h"

uint8_t retrace_phase = 0;
uint8_t status_toggle = 0;
int32_t oneshot_x = 0;
int32_t oneshot_y = 0;
uint8_t dac_write_index = 0;
uint8_t dac_component = 0;

namespace {

constexpr uint16_t PORT_STATUS = 0x3DA;
constexpr uint16_t PORT_TIMER0 = 0x40;
constexpr uint16_t PORT_JOYSTICK = 0x201;
constexpr uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;

// Vertical retrace and display disabled.
constexpr uint8_t STATUS_RETRACE = 0x09;
// Mode 2 counts one per tick; a polling loop's read stands for 32 of them.
constexpr uint64_t MODE2_READ_TICKS = 32;

constexpr uint16_t BIOS_DATA = 0x0040;
constexpr uint16_t KEY_BUFFER_HEAD = 0x001A;
constexpr uint16_t KEY_BUFFER_TAIL = 0x001C;

// The frame end that a timer-port read crossed: the host deadline is kept,
// then a waiting key is shown in the BIOS buffer for the programs that poll it.
void run_crossed_frame()
{
    if (host_interface != nullptr && host_interface->now_us != nullptr &&
        host_interface->now_us(host_interface->user_data) < frame_deadline_us &&
        host_interface->sleep_until != nullptr) {
        host_interface->sleep_until(host_interface->user_data, frame_deadline_us);
    }
    pc_frame_tick();
    pc_frame_waited();
    if (key_held != 0 || host_has_key()) {
        pc_write16(BIOS_DATA, KEY_BUFFER_TAIL,
                   static_cast<uint16_t>(pc_read16(BIOS_DATA, KEY_BUFFER_HEAD) + 2));
    }
}

uint8_t read_status_port()
{
    retrace_phase ^= 1;
    if (retrace_phase == 0) {
        return 0x00;
    }
    pc_wait_next_frame();
    in_retrace = 1;
    emulated_now = frame_index * FRAME_TICKS;
    return STATUS_RETRACE;
}

uint8_t read_timer_port()
{
    emulated_now += pit_ch0_mode2() ? MODE2_READ_TICKS : 1;
    if (emulated_now >= (frame_index + 1) * FRAME_TICKS) {
        run_crossed_frame();
    }
    uint8_t value = 0;
    if (pit_port_read(PORT_TIMER0, emulated_now, &value)) {
        return value;
    }
    if (entry_points.mpu_port_read != nullptr && entry_points.mpu_port_read(PORT_TIMER0, &value) != 0) {
        return value;
    }
    return 0;
}

int32_t oneshot_reads(int32_t axis)
{
    return static_cast<int32_t>((static_cast<int64_t>(axis) + 32768) * 400 / 65536) + 20;
}

uint8_t read_joystick_port()
{
    if (joystick_attached == 0) {
        return 0xFF;
    }
    pc_catch_up();
    uint8_t value = 0xFC;
    if (calibrating == 0) {
        int32_t x = 0;
        int32_t y = 0;
        int32_t buttons = -1;
        if (host_interface != nullptr && host_interface->joystick_read != nullptr) {
            buttons = host_interface->joystick_read(host_interface->user_data, &x, &y);
        }
        if (buttons < 0) {
            return 0xFF;
        }
        value = static_cast<uint8_t>(((static_cast<uint32_t>(buttons) * 16u) & 0x30u) ^ 0xFCu);
    }
    if (oneshot_x > 0) {
        oneshot_x -= 1;
        value |= 0x01;
    }
    if (oneshot_y > 0) {
        oneshot_y -= 1;
        value |= 0x02;
    }
    return value;
}

void start_joystick_oneshots()
{
    int32_t x = calibration_x;
    int32_t y = calibration_y;
    if (calibrating == 0 && host_interface != nullptr && host_interface->joystick_read != nullptr) {
        host_interface->joystick_read(host_interface->user_data, &x, &y);
    }
    oneshot_x = oneshot_reads(x);
    oneshot_y = oneshot_reads(y);
}

void write_dac_data(uint8_t value)
{
    vga_dac[dac_write_index][dac_component] = static_cast<uint8_t>(value & 0x3F);
    dac_component += 1;
    if (dac_component == 3) {
        dac_component = 0;
        dac_write_index = static_cast<uint8_t>(dac_write_index + 1);
    }
}

} // namespace

void pc_ports_reset()
{
    retrace_phase = 0;
    status_toggle = 0;
    oneshot_x = 0;
    oneshot_y = 0;
    dac_write_index = 0;
    dac_component = 0;
}

uint8_t pc_port_in(uint16_t port)
{
    if (port == PORT_STATUS) {
        vga_reset_attribute_flipflop();
    }
    // The hook sees every read; the run's router answers the VGA's
    // registers itself.
    if (runtime_hooks.port_in_hook != nullptr) {
        return runtime_hooks.port_in_hook(port);
    }
    uint8_t value = 0;
    if (vga_port_in(port, &value)) {
        return value;
    }
    if (port == PORT_STATUS) {
        status_toggle ^= STATUS_RETRACE;
        return status_toggle;
    }
    return 0;
}

void pc_port_out(uint16_t port, uint8_t value)
{
    if (runtime_hooks.port_out_hook != nullptr && runtime_hooks.port_out_hook(port, value) != 0) {
        return;
    }
    if (vga_port_out(port, value)) {
        return;
    }
    if (port == PORT_DAC_WRITE_INDEX) {
        dac_write_index = value;
        dac_component = 0;
    } else if (port == PORT_DAC_DATA) {
        write_dac_data(value);
    }
}

void pc_port_out16(uint16_t port, uint16_t value)
{
    pc_port_out(port, static_cast<uint8_t>(value));
    pc_port_out(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

void pc_wait_frame_call()
{
    if (runtime_hooks.wait_hook != nullptr) {
        runtime_hooks.wait_hook();
    }
}

uint8_t pc_port_in_router(uint16_t port)
{
    switch (port) {
    case PORT_STATUS:
        return read_status_port();
    case PORT_TIMER0:
        return read_timer_port();
    case PORT_JOYSTICK:
        return read_joystick_port();
    default:
        break;
    }
    uint8_t value = 0;
    if (vga_port_in(port, &value)) {
        return value;
    }
    if (pit_port_read(port, emulated_now, &value)) {
        return value;
    }
    if (port == 0x388 || port == 0x389) {
        // The AdLib driver's delay loops and chip probe count on a tick per read.
        emulated_now += 1;
        if (entry_points.opl_port_read != nullptr &&
            entry_points.opl_port_read(port, emulated_now, &value) != 0) {
            return value;
        }
    }
    if (entry_points.mpu_port_read != nullptr && entry_points.mpu_port_read(port, &value) != 0) {
        return value;
    }
    return 0;
}

int pc_port_out_router(uint16_t port, uint8_t value)
{
    if (port == PORT_JOYSTICK) {
        if (joystick_attached != 0) {
            start_joystick_oneshots();
        }
        return 1;
    }
    if (pit_port_write(port, value, emulated_now)) {
        return 1;
    }
    // Every sound device is present whatever driver is loaded.
    if (entry_points.tandy_port_write != nullptr &&
        entry_points.tandy_port_write(port, value, emulated_now) != 0) {
        return 1;
    }
    if (entry_points.opl_port_write != nullptr &&
        entry_points.opl_port_write(port, value, emulated_now) != 0) {
        return 1;
    }
    if (entry_points.mpu_port_write != nullptr &&
        entry_points.mpu_port_write(port, value, emulated_now, mod_midi_out) != 0) {
        return 1;
    }
    return 0;
}
