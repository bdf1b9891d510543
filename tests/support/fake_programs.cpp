// Fake programs that end the DOS way (int 21h 4Ch), and a fake strategic
// program that asks for fights the way the real one does: park its image,
// arm the hand-over, exit with the fight kind, resume where it left off.
#include "tests/support/fake_programs.h"

#include <stdexcept>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/jumps.h"
#include "machine/programs/modules.h"
#include "machine/programs/realm_module.h"

FakePrograms* FakePrograms::current = nullptr;

namespace {

int pop_code(std::deque<int>& codes)
{
    if (codes.empty()) {
        return 0;
    }
    int code = codes.front();
    codes.pop_front();
    return code;
}

[[noreturn]] void dos_terminate(int code)
{
    cpu.ax = static_cast<uint16_t>(0x4C00 | (code & 0xFF));
    pc_soft_interrupt(0x21);
    // A terminate that came back is a fault of the machine under test.
    throw std::logic_error("int 21h 4Ch returned");
}

int run_fake(const char* module, std::deque<int>& codes)
{
    FakePrograms* self = FakePrograms::current;
    self->log.emplace_back(module);
    if (self->on_start) {
        self->on_start(module);
    }
    dos_terminate(pop_code(codes));
}

int title_startup()
{
    return run_fake("title", FakePrograms::current->title_codes);
}
int battle_startup()
{
    return run_fake("battle", FakePrograms::current->battle_codes);
}
int melee_startup()
{
    return run_fake("melee", FakePrograms::current->melee_codes);
}

int duel_startup()
{
    FakePrograms* self = FakePrograms::current;
    int marker = 0;
    uintptr_t frame = reinterpret_cast<uintptr_t>(&marker);
    if (self->first_duel_frame == 0) {
        self->first_duel_frame = frame;
    }
    self->last_duel_frame = frame;
    return run_fake("duel", self->duel_codes);
}

// The strategic program's fight hand-over: it comes back here through the
// resume jump once the fight is over and the program has been reloaded.
void start_fight(int kind)
{
    FakePrograms* self = FakePrograms::current;
    mod_realm_park_image(pc_read16(HAND_OVER_SEGMENT, hand_over::PARK_SEGMENT));
    if (self->before_fight) {
        self->before_fight(self->fights + 1);
    }
    CpuState saved = cpu;
    realm_hand_over_armed = 1;
    try {
        mod_realm_exit(kind);
    } catch (const RealmResumeJump&) {
        cpu = saved;
        realm_hand_over_armed = 0;
        ++self->fights;
        self->log.emplace_back("resume");
        if (self->after_resume) {
            self->after_resume(self->fights);
        }
    }
}

void realm_main()
{
    FakePrograms* self = FakePrograms::current;
    if (realm_hand_over_armed) {
        // Reloaded after a fight: copy the parked image back and resume.
        mod_realm_restore_image(pc_read16(HAND_OVER_SEGMENT, hand_over::PARK_SEGMENT));
    }
    self->log.emplace_back("realm");
    if (self->on_start) {
        self->on_start("realm");
    }
    while (!self->realm_steps.empty()) {
        RealmStep step = self->realm_steps.front();
        self->realm_steps.pop_front();
        if (step.kind == RealmStep::FIGHT) {
            start_fight(step.value);
        } else {
            mod_realm_exit(step.value);
        }
    }
    mod_realm_exit(0);
}

} // namespace

FakePrograms::FakePrograms()
{
    current = this;
    entry_points.rtl_title_startup = title_startup;
    entry_points.rtl_duel_startup = duel_startup;
    entry_points.rtl_battle_startup = battle_startup;
    entry_points.rtl_melee_startup = melee_startup;
    entry_points.realm_main = realm_main;
}

FakePrograms::~FakePrograms()
{
    entry_points.rtl_title_startup = nullptr;
    entry_points.rtl_duel_startup = nullptr;
    entry_points.rtl_battle_startup = nullptr;
    entry_points.rtl_melee_startup = nullptr;
    entry_points.realm_main = nullptr;
    current = nullptr;
}

std::string fake_program_command_tail()
{
    uint8_t length = pc_read8(PROGRAM_PSP_SEGMENT, 0x80);
    std::string tail;
    for (uint8_t i = 0; i < length; ++i) {
        tail.push_back(static_cast<char>(pc_read8(PROGRAM_PSP_SEGMENT, static_cast<uint16_t>(0x81 + i))));
    }
    return tail;
}
