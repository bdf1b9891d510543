// The drawing rig's recorder, folder and calls.
#include "tests/game/title/draw_rig.h"

#include <cstring>

#include "drivers/drivers.h"
#include "game/title/title_registration.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/entry_points.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/modules.h"

namespace {

// Prepares the title program's data segment and registers for direct calls and puts its own
// functions in place of the graphics, keys, waits and exit. These are plain function pointers, so
// they find the rig through current, which the constructor sets and the destructor clears; one rig
// can be in use at a time. A graphics call goes to record, which stores its stack words and
// registers and takes the result from the rig's answer function.
TitleDrawRig* current = nullptr;
// Kept outside the rig because mod_title_init is given its address; each new rig starts it empty.
TitleModuleLink rig_link{};

// An exit must not come back to the program, so it becomes an exception that unwinds the routine.
[[noreturn]] void exit_by_throwing(void*, int code)
{
    throw ProgramExit{code};
}

} // namespace

struct TitleDrawRigAccess {
    static uint32_t key(void*, int request)
    {
        if (current->key) {
            return current->key(request);
        }
        return request == 90 ? 0xFFFF : 0;
    }
    static void wait(void*, uint16_t)
    {
        if (current->wait) {
            current->wait();
            return;
        }
        // A wait moves the four timer bytes on by one, each wrapping after 255; a loop that polls
        // a counter would never end if they stood still.
        for (uint16_t i = 0; i < 4; ++i) {
            uint16_t at = static_cast<uint16_t>(TITLE_TIMER_COUNTERS + i);
            pc_write8(TITLE_DATA_SEGMENT, at, static_cast<uint8_t>(pc_read8(TITLE_DATA_SEGMENT, at) + 1));
        }
    }
    static void record(int entry)
    {
        TitleDrawRig& rig = *current;
        GfxCall call{entry, {}, cpu.ax, cpu.bx, cpu.cx, cpu.dx};
        for (int i = 0; i < 8; ++i) {
            // On entry sp points at the far return address of 4 bytes, so the first argument is at
            // sp + 4. Eight words are read whether or not the caller passed that many.
            call.args.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
        }
        if (entry == 17) {
            uint16_t page = call.args[1];
            uint16_t row = call.args[2];
            if (page < 4 && row < 200) {
                // Only whole words are copied: a count of 7 keeps 6 bytes.
                for (uint16_t i = 0; i < call.args[3] / 2 * 2; ++i) {
                    rig.page_rows[page][row * 320u + i] =
                        pc_read8(cpu.ds, static_cast<uint16_t>(call.args[0] + i));
                }
            }
        }
        rig.calls.push_back(call);
        cpu.ax = rig.answer ? rig.answer(call) : 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4); // the far return
    }
};

TitleDrawRig::TitleDrawRig()
{
    current = this;
    for (auto& page : page_rows) {
        page.assign(320 * 200, 0);
    }
    use(TITLE_DATA_SEGMENT, 0xF000);
    drivers_register_entry_points();
    // Must come after the drivers have registered, so that it replaces their graphics entry and
    // not the other way round.
    entry_points.gfx_entry = TitleDrawRigAccess::record;
    title_register_entry_points();
    rig_link = TitleModuleLink{};
    rig_link.exit = exit_by_throwing;
    rig_link.key = TitleDrawRigAccess::key;
    rig_link.wait = TitleDrawRigAccess::wait;
    rig_link.game_folder = folder.path().c_str();
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, HAND_OVER_SEGMENT, &rig_link);
    callback_stack_top = cpu.sp;
    cpu.cs = TITLE_CODE_SEGMENT;
    put16(TITLE_MAIN_WINDOW, MAIN_RECORD);
    put16(TITLE_SECOND_WINDOW, SECOND_RECORD);
    put16(TITLE_SEQUENCE_WINDOW, SEQUENCE_RECORD);
    window(MAIN_RECORD, 0, 0, 0, 319, 199);
    window(SECOND_RECORD, 0, 0, 0, 319, 199);
    window(SEQUENCE_RECORD, 1, 0, 0, 319, 199);
    put16(TITLE_SPAN_FIRST_ROW, 0xFFFF);
    for (uint16_t r = 0; r < TITLE_SPAN_ROWS; ++r) {
        put16(static_cast<uint16_t>(TITLE_SPAN_LEFT + 2 * r), 0xFFFF);
    }
    put16(TITLE_ARCHIVE_HANDLE, TITLE_NO_ARCHIVE);
    put16(TITLE_PICTURE_INPUT_END, TITLE_PICTURE_ROW_BUFFER);
}

TitleDrawRig::~TitleDrawRig()
{
    current = nullptr;
}

std::vector<GfxCall> TitleDrawRig::calls_of(int entry) const
{
    std::vector<GfxCall> out;
    for (const GfxCall& c : calls) {
        if (c.entry == entry) {
            out.push_back(c);
        }
    }
    return out;
}

// The limits are the last column and row inside the window, so 319 and 199 give a full page. Bytes
// 10 to 15 of the record are left as they are.
void TitleDrawRig::window(uint16_t record, uint16_t page, uint16_t x, uint16_t y, uint16_t max_x,
                          uint16_t max_y, uint16_t font)
{
    put16(record, page);
    put16(static_cast<uint16_t>(record + 2), x);
    put16(static_cast<uint16_t>(record + 4), y);
    put16(static_cast<uint16_t>(record + 6), max_x);
    put16(static_cast<uint16_t>(record + 8), max_y);
    put16(static_cast<uint16_t>(record + 16), font);
}

void TitleDrawRig::call_far(void (*routine)(), std::initializer_list<uint16_t> args)
{
    rig_call_far(routine, TITLE_CODE_SEGMENT, args);
}

int TitleDrawRig::exit_status(const std::function<void()>& body)
{
    return rig_exit_status(body);
}

// The layout is a count word, a 24-byte entry for each item, then the data. A count of 0 or more
// is written in place of the true number, so that a test can make the two disagree; the entries
// still cover all items.
std::vector<uint8_t> archive_bytes(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& items,
                                   int count)
{
    uint16_t n = count < 0 ? static_cast<uint16_t>(items.size()) : static_cast<uint16_t>(count);
    std::vector<uint8_t> out{static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    // Offsets count from the start of the file: with two items of 5 bytes the first lies at 2 + 48
    // = 50 and the second at 55.
    uint32_t data = static_cast<uint32_t>(2 + 24 * items.size());
    for (const auto& [name, bytes] : items) {
        uint8_t entry[24] = {};
        // A name keeps at most 12 bytes; what follows it up to the offset at byte 20 stays zero.
        std::memcpy(entry, name.data(), std::min<size_t>(name.size(), 12));
        for (int i = 0; i < 4; ++i) {
            entry[20 + i] = static_cast<uint8_t>(data >> (8 * i));
        }
        out.insert(out.end(), entry, entry + 24);
        data += static_cast<uint32_t>(bytes.size());
    }
    for (const auto& item : items) {
        out.insert(out.end(), item.second.begin(), item.second.end());
    }
    return out;
}
