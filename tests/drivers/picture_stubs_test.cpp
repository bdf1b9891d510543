// The modules' picture stubs: each reports its routine and decodes with its
// module's layout, refilling through the module's far-call gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drivers/drivers.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "machine/programs/picture_stubs.h"
#include "tests/drivers/gfx_fixture.h"
#include "tests/support/picture_encoder.h"

namespace {

// Source for refill_gate: the file's bytes, how many are used up, and where in the data segment
// they go. The gate gets no context argument, so the state is one global that is reset for each
// case.
struct Feed {
    std::vector<uint8_t> file;
    size_t next = 0;
    uint16_t buffer = 0;
    const PictureDecoderLayout* layout = nullptr;
    int refills = 0;
};
Feed feed;

// Plays the module's refill routine: copies up to 512 bytes into the input buffer, moves input_pos
// back to its start and leaves the count in AX. Once the file is used up the count is 0 and
// input_pos still moves.
void refill_gate(uint16_t, uint16_t)
{
    ++feed.refills;
    size_t count = std::min<size_t>(512, feed.file.size() - feed.next);
    pc_copy_in(current_data_segment, feed.buffer, feed.file.data() + feed.next, static_cast<uint32_t>(count));
    feed.next += count;
    pc_write16(current_data_segment, feed.layout->input_pos, feed.buffer);
    cpu.ax = static_cast<uint16_t>(count);
}

std::vector<TraceId> traced;
void record_trace(TraceId id)
{
    traced.push_back(id);
}
// Runs on across the cases, so the check after the loop also catches a call made by another
// module's stub.
int battle_overrides = 0;
int count_override(TraceId)
{
    ++battle_overrides;
    return 1; // the battle's stubs do not consult the answer
}

struct StubCase {
    const char* name;
    uint16_t data_segment;
    uint16_t buffer;
    const PictureDecoderLayout* layout;
    uint16_t (*read_header)();
    int (*decode_row)(uint16_t offset);
    TraceId header_id, row_id;
    TraceHook* trace;
};

const StubCase cases[] = {
    {"title", TITLE_DATA_SEGMENT, 10022, &title_picture_layout, pic_title_read_header, pic_title_decode_row,
     0x1757000C, 0x175700FE, &runtime_hooks.title_trace_hook},
    {"duel", DUEL_DATA_SEGMENT, 11520, &duel_picture_layout, pic_duel_read_header, pic_duel_decode_row,
     0x15FF000C, 0x15FF00EF, &runtime_hooks.duel_trace_hook},
    {"battle", BATTLE_DATA_SEGMENT, 11470, &battle_picture_layout, pic_battle_read_header,
     pic_battle_decode_row, 0x1911000A, 0x191100FC, &runtime_hooks.battle_trace_hook},
    {"melee", MELEE_DATA_SEGMENT, 28512, &melee_picture_layout, pic_melee_read_header, pic_melee_decode_row,
     0x2095000C, 0x2095008D, &runtime_hooks.melee_trace_hook},
};

TEST(PictureStubs, DecodeRowsThroughEachModulesGate)
{
    drivers_test_reset();
    drivers_register_entry_points();
    entry_points.title_picture_refill = refill_gate;
    entry_points.duel_picture_refill = refill_gate;
    entry_points.battle_picture_refill = refill_gate;
    entry_points.melee_picture_refill = refill_gate;
    runtime_hooks.battle_override_hook = count_override;

    PictureEncoderInput input;
    input.width = 40;
    input.height = 12;
    for (int i = 0; i < 40 * 12; ++i) {
        // The values stay below 200 but do reach the run escape 90h: pixel 192 gives 1344 % 200 =
        // 144. The encoder and the stubs therefore have to carry a literal escape too.
        input.pixels.push_back(static_cast<uint8_t>((i * 7) % 200));
    }
    for (const StubCase& c : cases) {
        SCOPED_TRACE(c.name);
        current_data_segment = c.data_segment;
        data_segment_image = pc_mem(c.data_segment, 0);
        cpu.ss = c.data_segment;
        cpu.sp = 0xFFF0;
        callback_stack_top = 0xFFF0;
        // Starting from a fresh Feed puts next back to 0; otherwise the second case would begin at
        // the end of the file.
        feed = Feed{};
        feed.file = pic_encode_picture(input);
        feed.buffer = c.buffer;
        feed.layout = c.layout;
        pc_write16(c.data_segment, c.layout->input_end, static_cast<uint16_t>(c.buffer + 512));
        // With input_pos equal to input_end the buffer counts as used up, so the header's first
        // byte already goes through the gate.
        pc_write16(c.data_segment, c.layout->input_pos, static_cast<uint16_t>(c.buffer + 512));
        *c.trace = record_trace;
        traced.clear();

        uint16_t height = c.read_header();
        ASSERT_EQ(height, 12);
        const uint16_t row = 40000;
        for (uint16_t y = 0; y < height; ++y) {
            EXPECT_EQ(c.decode_row(row), PIC_OK);
            for (uint16_t x = 0; x < 40; ++x) {
                ASSERT_EQ(pc_read8(c.data_segment, static_cast<uint16_t>(row + x)),
                          input.pixels[y * 40u + x]);
            }
        }
        EXPECT_GE(feed.refills, 1);
        // One report for the header and one for each of the 12 rows.
        ASSERT_EQ(traced.size(), 13u);
        EXPECT_EQ(traced[0], c.header_id);
        EXPECT_EQ(traced[1], c.row_id);
    }
    // Again one header and 12 rows, all from the battle case.
    EXPECT_EQ(battle_overrides, 13);
}

} // namespace
