// The battle's divide-error handlers and the video-BIOS printing they use:
// the installed handler dumps the registers and the code around the fault
// on the text screen and goes on to the handler found at the start; the
// other skips the faulting divide. Both end in far jumps of the DOS code
// that have no native form, so a run that reaches them ends there. The
// printing routines take AL or AX in the register.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/interrupts.h"

namespace {

// The far jump through the saved vector, and the return behind the divide.
constexpr uint16_t CHAIN_OFFSET = 0x690A;
constexpr uint16_t RESUME_OFFSET = 0x6978;

void print_with(void (*routine)(), uint16_t ax, uint16_t ret)
{
    cpu.ax = ax;
    battle_call(routine, ret);
}

void space(uint16_t ret)
{
    battle_call(battle_print_space, ret);
}

void newline(uint16_t ret)
{
    battle_call(battle_print_newline, ret);
}

// The stack as the handler left it: AX lowest, then BX, CX, DX, DS, ES,
// SS, SI, DI, BP (at BP), IP, CS, flags.
uint16_t saved(uint16_t index)
{
    return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp - 18 + 2 * index));
}

} // namespace

void battle_divide_error_handler()
{
    battle_enter(battle_id(0x687A));
    pc_push(cpu.bp);
    cpu.bp = cpu.sp;
    for (uint16_t r : {cpu.di, cpu.si, cpu.ss, cpu.es, cpu.ds, cpu.dx, cpu.cx, cpu.bx, cpu.ax}) {
        pc_push(r);
    }
    cpu.ax = 0x0003;
    pc_soft_interrupt(0x10);
    cpu.ds = cpu.ss;
    cpu.si = cpu.sp;
    // AX BX CX DX.
    for (uint16_t i = 0; i < 4; ++i) {
        print_with(battle_print_hex_word, saved(i), 0x689A);
        space(0x689D);
    }
    newline(0x68A5);
    // DS ES SS, then the interrupted CS.
    for (uint16_t i : {4, 5, 6}) {
        print_with(battle_print_hex_word, saved(i), 0x68AE);
        space(0x68B1);
    }
    uint16_t ip = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 2));
    uint16_t cs = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 4));
    print_with(battle_print_hex_word, cs, 0x68BC);
    newline(0x68BF);
    // SI DI BP, then SP before the interrupt.
    for (uint16_t i : {7, 8, 9}) {
        print_with(battle_print_hex_word, saved(i), 0x68C8);
        space(0x68CB);
    }
    print_with(battle_print_hex_word, static_cast<uint16_t>(cpu.bp + 8), 0x68D6);
    newline(0x68D9);
    cpu.ds = BATTLE_DATA_SEGMENT;
    uint16_t code_base = static_cast<uint16_t>(battle_ds16(BATTLE_PSP_SEGMENT) + 0x10);
    print_with(battle_print_hex_word, static_cast<uint16_t>(cs - code_base), 0x68EA);
    print_with(battle_print_char, ':', 0x68EF);
    print_with(battle_print_hex_word, ip, 0x68F4);
    space(0x68F7);
    for (uint16_t k = 0; k < 16; ++k) {
        print_with(battle_print_hex_byte, pc_read8(cs, static_cast<uint16_t>(ip - 12 + k)), 0x6900);
        print_with(battle_print_char, ' ', 0x6905);
    }
    cpu.ax = pc_pop();
    cpu.bx = pc_pop();
    cpu.cx = pc_pop();
    cpu.dx = pc_pop();
    cpu.ds = pc_pop();
    cpu.es = pc_pop();
    pc_pop(); // SS stays as it is
    cpu.si = pc_pop();
    cpu.di = pc_pop();
    cpu.bp = pc_pop();
    pc_unknown_far_call(0x1000, CHAIN_OFFSET);
}

void rtl_battle_divide_error_skip()
{
    battle_enter(battle_id(0x694A));
    pc_push(cpu.bp);
    cpu.bp = cpu.sp;
    pc_push(cpu.ds);
    auto return_ip = static_cast<uint16_t>(cpu.bp + 2);
    uint16_t ip = pc_read16(cpu.ss, return_ip);
    uint16_t cs = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 4));
    uint8_t opcode = pc_read8(cs, ip);
    if ((opcode | 1) == 0xF7) {
        uint8_t modrm = pc_read8(cs, static_cast<uint16_t>(ip + 1));
        uint16_t mode = modrm >> 6;
        uint16_t displacement = (modrm & 0xC7) == 0x06 ? 2 : mode == 3 ? 0 : mode;
        pc_write16(cpu.ss, return_ip, static_cast<uint16_t>(ip + 2 + displacement));
    }
    cpu.ax = 0;
    cpu.ds = pc_pop();
    cpu.bp = pc_pop();
    pc_unknown_far_call(0x1000, RESUME_OFFSET);
}

// (AX): high byte first.
void battle_print_hex_word()
{
    battle_enter(battle_id(0x690F));
    uint16_t value = cpu.ax;
    print_with(battle_print_hex_byte, value >> 8, 0x6914);
    print_with(battle_print_hex_byte, value & 0xFF, 0x6916);
    battle_return();
}

// (AL): high nibble first.
void battle_print_hex_byte()
{
    battle_enter(battle_id(0x6916));
    uint16_t value = cpu.ax;
    print_with(battle_print_hex_digit, static_cast<uint16_t>((value & 0xFF) >> 4), 0x691F);
    print_with(battle_print_hex_digit, value, 0x6923);
    battle_return();
}

// (AL): its low nibble, 0-9 then A-F.
void battle_print_hex_digit()
{
    battle_enter(battle_id(0x6923));
    auto nibble = static_cast<uint8_t>(cpu.ax & 0x0F);
    print_with(battle_print_char, static_cast<uint16_t>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10),
               0x692D);
    battle_return();
}

// (AL): the BIOS teletype, page 0.
void battle_print_char()
{
    battle_enter(battle_id(0x692D));
    cpu.ax = static_cast<uint16_t>(0x0E00 | (cpu.ax & 0xFF));
    cpu.bx = 0;
    pc_soft_interrupt(0x10);
    battle_return();
}

void battle_print_newline()
{
    battle_enter(battle_id(0x6934));
    print_with(battle_print_char, '\r', 0x6939);
    print_with(battle_print_char, '\n', 0x693E);
    battle_return();
}

// Two blanks.
void battle_print_space()
{
    battle_enter(battle_id(0x693F));
    print_with(battle_print_char, ' ', 0x6944);
    print_with(battle_print_char, ' ', 0x6949);
    battle_return();
}
