// DOS call wrappers of the run-time and the one error mapping every failure
// passes through (DOS error code to the C error number).
#include "rtl/rtl_families.h"

#include "machine/pc/callback_stack.h"

#include "machine/pc/interrupts.h"

// The mapping itself (register interface: AL code, AH 0 or a C error number).
static uint16_t map_error(const RtlModule& m, uint16_t ax)
{
    uint8_t code = pc_lo(ax);
    // The raw DOS code is recorded before any reduction, even when AH already brings a C error
    // number.
    rtl_write8(m, m.dos_error, code);
    uint8_t result = pc_hi(ax);
    // A nonzero AH is the C error number itself and bypasses the table: the 0x0900 that
    // rtl_file_seek sets gives errno 9 and a recorded DOS code of 0.
    if (result == 0) {
        uint8_t reduced = code;
        // Keeps the index within the table's 0 to 19. Up to DOS 2 every code above 19 becomes 19,
        // so 32 gives 19. From DOS 3 on, 32 and 33 (sharing and lock violations) count as 5,
        // access denied, and only the other codes from 20 up become 19.
        if (rtl_read8(m, m.dos_major) <= 2) {
            if (reduced > 19) {
                reduced = 19;
            }
        } else if (reduced == 32 || reduced == 33) {
            reduced = 5;
        } else if (reduced >= 20) {
            reduced = 19;
        }
        result = rtl_read8(m, rtl_add(m.error_map, reduced));
    }
    // Sign-extends the byte to a word: 0x16 becomes 0x0016, while 0x80 would become 0xFF80.
    uint16_t value = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(result)));
    rtl_write16(m, m.errno_word, value);
    return value;
}

// The mapping with neither trace nor return, for a caller that does its own return.
void rtl_dos_error_to_errno_body(const RtlModule& m)
{
    cpu.ax = map_error(m, cpu.ax);
}

void rtl_dos_error_to_errno(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_error_to_errno)) {
        return;
    }
    rtl_dos_error_to_errno_body(m);
    rtl_return();
}

// The mapping as used inside another member: still announced under its own id, but with no
// rtl_return, since no return address was pushed for it.
static void mapped(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_error_to_errno)) {
        return;
    }
    cpu.ax = map_error(m, cpu.ax);
}

// The three ends of the DOS-calling members, entered with the carry of the
// last DOS call: 0 or the DOS error code; AX as it stands or -1; 0 or -1.
static void error_code_body(const RtlModule& m)
{
    if (cpu.cf == 0) {
        cpu.ax = 0;
        return;
    }
    // The mapping overwrites AX with the C error number, yet the caller is to get the DOS code.
    // For a file not found, AX ends as 2 while errno_word holds the table's entry for 2.
    uint16_t code = cpu.ax;
    mapped(m);
    cpu.ax = code;
}

static void minus_one_body(const RtlModule& m)
{
    if (cpu.cf == 0) {
        return;
    }
    mapped(m);
    // DX is set too, so that a caller expecting a 32-bit value in DX:AX also reads -1.
    cpu.ax = cpu.dx = 0xFFFF;
}

static void zero_body(const RtlModule& m)
{
    if (cpu.cf == 0) {
        cpu.ax = 0;
        return;
    }
    minus_one_body(m);
}

// Called with the member's frame still open; it neither unwinds nor returns, so the caller must do
// both afterwards.
void rtl_error_code_form(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.error_code_return)) {
        return;
    }
    error_code_body(m);
}

void rtl_minus_one_form(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.minus_one_return)) {
        return;
    }
    minus_one_body(m);
}

// The same ends as members of their own: the member that jumps to one
// leaves its frame to it (mov sp, bp; pop bp; ret).
static void end_frame()
{
    // SP goes back to the frame's base first, because the saved BP is popped from there; any
    // locals lie below it and are dropped.
    cpu.sp = cpu.bp;
    cpu.bp = pc_pop();
    rtl_return();
}

void rtl_dos_return_zero(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_return_zero)) {
        return;
    }
    zero_body(m);
    end_frame();
}

// Announced under the same id as rtl_error_code_form, but this one also unwinds the caller's
// frame. Using it where f.leave() follows would unwind twice.
void rtl_dos_return_code(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.error_code_return)) {
        return;
    }
    error_code_body(m);
    end_frame();
}

void rtl_dos_return_value(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.minus_one_return)) {
        return;
    }
    minus_one_body(m);
    end_frame();
}

void rtl_errno_form(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_error_return)) {
        return;
    }
    // Clears AH so that the DOS code in AL goes through the table. A leftover AH, as in AX =
    // 0x0305, would otherwise be taken for C error number 3.
    cpu.ax &= 0x00FF;
    mapped(m);
}

void rtl_dos_error_return(const RtlModule& m)
{
    rtl_errno_form(m);
    rtl_return();
}

// open and create: name, mode or attributes, pointer to the handle word.
static void open_or_create(const RtlModule& m, TraceId id, uint8_t function)
{
    if (rtl_enter(m, id)) {
        return;
    }
    RtlFrame f;
    uint16_t pointer = f.arg(2);
    cpu.dx = f.arg(0);
    // Create takes the attributes in CX, while open takes the mode in AL: mode 2 gives AX =
    // 0x3D02.
    if (function == 0x3C) {
        cpu.cx = f.arg(1);
        cpu.ax = 0x3C00;
    } else {
        cpu.ax = static_cast<uint16_t>(0x3D00 | pc_lo(f.arg(1)));
    }
    // rtl_interrupt answers true on failure. The handle word is written only on success, so after
    // an error it keeps its old value.
    if (!rtl_interrupt(0x21)) {
        rtl_write16(m, pointer, cpu.ax);
    }
    // Judges by the carry the interrupt left, so nothing that changes cpu.cf may be put between
    // the two.
    rtl_error_code_form(m);
    f.leave();
    rtl_return();
}

void rtl_dos_create(const RtlModule& m)
{
    open_or_create(m, m.ids.dos_create, 0x3C);
}

void rtl_dos_open(const RtlModule& m)
{
    open_or_create(m, m.ids.dos_open, 0x3D);
}

void rtl_dos_close(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_close)) {
        return;
    }
    RtlFrame f;
    cpu.bx = f.arg(0);
    cpu.ax = 0x3E00;
    rtl_interrupt(0x21);
    rtl_error_code_form(m);
    f.leave();
    rtl_return();
}

// read and write: handle, buffer offset, buffer segment, count, pointer.
static void read_or_write(const RtlModule& m, uint8_t function)
{
    RtlFrame f;
    uint16_t saved_ds = cpu.ds;
    cpu.bx = f.arg(0);
    cpu.dx = f.arg(1);
    // DOS takes the buffer's segment in DS, so DS is switched for this one call and put back
    // before the result is stored, whether or not the call failed.
    cpu.ds = f.arg(2);
    cpu.cx = f.arg(3);
    cpu.ax = static_cast<uint16_t>(function << 8);
    bool failed = rtl_interrupt(0x21);
    cpu.ds = saved_ds;
    if (!failed) {
        // Stores the number of bytes actually moved, which can be less than asked for, as at the
        // end of a file. A failure leaves the word unchanged.
        rtl_write16(m, f.arg(4), cpu.ax);
    }
    rtl_error_code_form(m);
    f.leave();
    rtl_return();
}

void rtl_dos_read_body(const RtlModule& m)
{
    read_or_write(m, 0x3F);
}

void rtl_dos_read(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_read)) {
        return;
    }
    read_or_write(m, 0x3F);
}

void rtl_dos_write(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_write)) {
        return;
    }
    read_or_write(m, 0x40);
}

static uint32_t dx_ax()
{
    return (static_cast<uint32_t>(cpu.dx) << 16) | cpu.ax;
}

// Expects the handle in BX already. True means success, the reverse of rtl_interrupt. An offset of
// 0x00012345 is sent as CX = 1 and DX = 0x2345; the new position comes back in DX:AX.
static bool seek(uint8_t origin, uint32_t offset)
{
    cpu.ax = static_cast<uint16_t>(0x4200 | origin);
    cpu.cx = static_cast<uint16_t>(offset >> 16);
    cpu.dx = static_cast<uint16_t>(offset);
    return !rtl_interrupt(0x21);
}

// handle, offset (low word first), origin.
void rtl_file_seek(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_seek)) {
        return;
    }
    RtlFrame f;
    uint16_t handle = f.arg(0);
    uint32_t offset = f.arg(1) | (static_cast<uint32_t>(f.arg(2)) << 16);
    uint8_t origin = pc_lo(f.arg(3));
    cpu.bx = handle;
    bool ok = true;
    // Refused without asking DOS. The 9 sits in AH, so the mapping uses it directly as the C error
    // number.
    if (handle >= rtl_read16(m, m.handle_count)) {
        cpu.ax = 0x0900;
        ok = false;
    } else if ((offset & 0x80000000u) != 0) {
        if (origin == 0) {
            cpu.ax = 0x1600;
            ok = false;
        } else if (!seek(1, 0)) {
            ok = false;
        } else {
            uint32_t current = dx_ax();
            uint32_t base = current;
            if ((origin & 2) != 0) {
                // The end of the file is learnt by moving there, so from here on the position has
                // changed.
                ok = seek(2, 0);
                base = dx_ax();
            }
            if (ok) {
                uint32_t target = base + offset;
                if ((target & 0x80000000u) != 0) {
                    if ((origin & 2) != 0) {
                        // Puts back the position that the probe of the end disturbed, so a refused
                        // seek leaves the file where it was.
                        seek(0, current);
                    }
                    // Has to come after the restoring seek, which overwrites AX.
                    cpu.ax = 0x1600;
                    ok = false;
                }
            }
        }
    }
    // The real move uses the caller's own origin and offset; the target computed above served only
    // for the check.
    if (ok && seek(origin, offset)) {
        uint16_t flags = rtl_add(m.handle_flags, handle);
        rtl_write8(m, flags, static_cast<uint8_t>(rtl_read8(m, flags) & ~0x02));
        cpu.cf = 0;
    } else {
        // Set by hand, since a refusal made here may follow DOS calls that succeeded, and
        // rtl_minus_one_form looks at nothing but the carry.
        cpu.cf = 1;
    }
    rtl_minus_one_form(m);
    f.leave();
    rtl_return();
}

// intdos and int86 on their register blocks (ax bx cx dx si di cflag).
static void block_interrupt(const RtlModule& m, uint8_t number, uint16_t in, uint16_t out)
{
    // SI and DI are loaded from the block below, so the caller's values are kept and restored at
    // the end.
    uint16_t saved_si = cpu.si, saved_di = cpu.di;
    cpu.ax = rtl_read16(m, in);
    cpu.bx = rtl_read16(m, rtl_add(in, 2));
    cpu.cx = rtl_read16(m, rtl_add(in, 4));
    cpu.dx = rtl_read16(m, rtl_add(in, 6));
    cpu.si = rtl_read16(m, rtl_add(in, 8));
    cpu.di = rtl_read16(m, rtl_add(in, 10));
    // BP is the member's frame whatever the interrupt's handler does with it.
    uint16_t saved_bp = cpu.bp;
    bool carry = rtl_interrupt(number);
    cpu.bp = saved_bp;
    // The input was read completely before this first store, so both pointers may name the same
    // block.
    rtl_write16(m, out, cpu.ax);
    rtl_write16(m, rtl_add(out, 2), cpu.bx);
    rtl_write16(m, rtl_add(out, 4), cpu.cx);
    rtl_write16(m, rtl_add(out, 6), cpu.dx);
    rtl_write16(m, rtl_add(out, 8), cpu.si);
    rtl_write16(m, rtl_add(out, 10), cpu.di);
    if (carry) {
        rtl_errno_form(m);
        rtl_write16(m, rtl_add(out, 12), 1);
        // The error mapping left the C error number in AX; the interrupt's own AX is fetched back
        // from the block just written.
        cpu.ax = rtl_read16(m, out);
    } else {
        rtl_write16(m, rtl_add(out, 12), 0);
    }
    cpu.si = saved_si;
    cpu.di = saved_di;
}

void rtl_dos_call(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.dos_call)) {
        return;
    }
    RtlFrame f;
    block_interrupt(m, 0x21, f.arg(0), f.arg(1));
    f.leave();
    rtl_return();
}

void rtl_interrupt_call(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.interrupt_call)) {
        return;
    }
    RtlFrame f;
    block_interrupt(m, pc_lo(f.arg(0)), f.arg(1), f.arg(2));
    f.leave();
    rtl_return();
}

// int86 through the machine's own, with the module's error variables; the
// whole CpuState comes back as it was but for AX, the interrupt's AX.
void rtl_int86_call(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.interrupt_call)) {
        return;
    }
    // No frame is opened: the word at SP is the return address, so the arguments start at SP + 2.
    uint16_t number = pc_read16(cpu.ss, rtl_add(cpu.sp, 2));
    uint16_t in = pc_read16(cpu.ss, rtl_add(cpu.sp, 4));
    uint16_t out = pc_read16(cpu.ss, rtl_add(cpu.sp, 6));
    Int86ErrorVariables errors{m.dos_error, m.dos_major, m.error_map, m.errno_word};
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    uint16_t ax = pc_int86_regs(pc_lo(number), in, out, errors);
    callback_stack_top = cpu.sp;
    cpu.ax = ax;
    rtl_return();
}

// The duel's: four registers, four interrupts, no carry.
void rtl_interrupt_call_four(const RtlModule& m)
{
    RtlFrame f;
    CpuState saved = cpu;
    uint8_t number = pc_lo(f.arg(0));
    uint16_t in = f.arg(1), out = f.arg(2);
    // For another number no interrupt is made and the output block stays as it was. The registers
    // are restored either way, so results reach the caller only through the block.
    if (number == 0x10 || number == 0x21 || number == 0x16 || number == 0x1A) {
        cpu.ax = rtl_read16(m, in);
        cpu.bx = rtl_read16(m, rtl_add(in, 2));
        cpu.cx = rtl_read16(m, rtl_add(in, 4));
        cpu.dx = rtl_read16(m, rtl_add(in, 6));
        rtl_interrupt(number);
        rtl_write16(m, out, cpu.ax);
        rtl_write16(m, rtl_add(out, 2), cpu.bx);
        rtl_write16(m, rtl_add(out, 4), cpu.cx);
        rtl_write16(m, rtl_add(out, 6), cpu.dx);
    }
    cpu.ax = saved.ax;
    cpu.bx = saved.bx;
    cpu.cx = saved.cx;
    cpu.dx = saved.dx;
    cpu.si = saved.si;
    cpu.di = saved.di;
    cpu.ds = saved.ds;
    cpu.es = saved.es;
    f.leave();
    rtl_return();
}

void rtl_is_device(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.is_device)) {
        return;
    }
    RtlFrame f;
    // Compared as signed, so 0xFFFF is -1 and is refused before the flag table is read.
    int16_t handle = static_cast<int16_t>(f.arg(0));
    int16_t count = static_cast<int16_t>(rtl_read16(m, m.handle_count));
    cpu.ax = 0;
    if (handle >= 0 && handle < count &&
        (rtl_read8(m, rtl_add(m.handle_flags, handle)) & RTL_HANDLE_DEVICE) != 0) {
        cpu.ax = 1;
    }
    f.leave();
    rtl_return();
}

void rtl_read_key(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.read_key)) {
        return;
    }
    uint16_t slot = rtl_read16(m, m.getch_slot);
    // Slot 0 counts as a waiting character. The slot is emptied on taking it, so a character is
    // delivered once.
    if (slot < 256) {
        rtl_write16(m, m.getch_slot, 0xFFFF);
        cpu.ax = slot;
    } else {
        cpu.ax = 0x0800;
        rtl_interrupt(0x21);
        cpu.ax &= 0x00FF;
    }
    rtl_return();
}

void rtl_key_available(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.key_available)) {
        return;
    }
    // Looks at the high byte only: it is 0 for a waiting character and 0xFF for the empty mark
    // 0xFFFF. The character stays in the slot, and 0x00FF matches the answer DOS gives when a key
    // is ready.
    if (rtl_read8(m, rtl_add(m.getch_slot, 1)) == 0) {
        cpu.ax = 0x00FF;
    } else {
        // A module may name its own AX for the check; zero means none was set, and DOS function
        // 0Bh is used.
        cpu.ax = m.key_check_ax != 0 ? m.key_check_ax : 0x0B00;
        rtl_interrupt(0x21);
        cpu.ax &= 0x00FF;
    }
    rtl_return();
}

// _bios_keybrd(service): int 16h with AH = service; the "key ready" service
// answers 0 when none waits (ZF set).
void rtl_bios_keyboard(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.bios_keyboard)) {
        return;
    }
    RtlFrame f;
    uint8_t service = pc_lo(f.arg(0));
    cpu.ax = static_cast<uint16_t>(service << 8);
    rtl_interrupt(0x16);
    if (service == 1 && cpu.zf != 0) {
        cpu.ax = 0;
    }
    f.leave();
    rtl_return();
}
