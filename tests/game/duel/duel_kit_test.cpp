// The duel's kit and entry: the builder's image as the duel finds it, and
// the one entry that reports every routine and skips on an override.
#include <gtest/gtest.h>

#include <vector>

#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "tests/game/duel/duel_rig.h"

namespace {

class DuelKit : public DuelRig {};

// The hooks below are lambdas without captures, so what they note and what they answer has to live
// outside the test.
std::vector<TraceId> traced;
int override_answer = 0;

TEST_F(DuelKit, BuilderImageHoldsTheNamesRecordsAndTables)
{
    EXPECT_EQ(text_at(66, DUEL_DATA_SEGMENT), ClashBuilder::ARCHIVE);
    EXPECT_EQ(text_at(75, DUEL_DATA_SEGMENT), "BACK1.PIC");
    EXPECT_EQ(text_at(7997, DUEL_DATA_SEGMENT), "SHEET2.PIC");
    EXPECT_EQ(get16(DUEL_DRAW_PAGE_RECORD), ClashBuilder::DRAW_RECORD);
    EXPECT_EQ(get16(ClashBuilder::BACKGROUND_RECORD), 3);
    EXPECT_EQ(get16(DUEL_ARCHIVE_HANDLE), DUEL_NO_ARCHIVE);
    EXPECT_EQ(get16(DUEL_SPAN_FIRST_ROW), 0xFFFF);
    // Each entry of the jump table takes 5 bytes, the far-jump opcode EAh and a four-byte address;
    // entry 106 is looked at here.
    EXPECT_EQ(get8(DUEL_DRIVER_JUMP_TABLE + 5 * 106), 0xEA);
    EXPECT_EQ(get16(19056), 0) << "the withdrawal count starts at 0";
    EXPECT_EQ(get16(DUEL_HAND_OVER_POINTER + 2), HAND_OVER_SEGMENT);
}

TEST_F(DuelKit, EntryReportsAndSkipsWhenTheOverrideAnswers)
{
    traced.clear();
    runtime_hooks.duel_trace_hook = [](TraceId id) { traced.push_back(id); };
    runtime_hooks.duel_override_hook = [](TraceId id) {
        traced.push_back(id);
        return override_answer;
    };
    override_answer = 1;
    uint16_t sp = cpu.sp;
    duel_main_entry();
    EXPECT_EQ(cpu.sp, sp) << "the stack as the hook left it";
    // The trace hook and the override hook each note the routine once, so the same id appears
    // twice.
    EXPECT_EQ(traced, (std::vector<TraceId>{duel_id(0x0010), duel_id(0x0010)}));
    EXPECT_EQ(cpu.cs, DUEL_CODE_SEGMENT);
    // True tells the routine to return at once, because the override has done its work. The code
    // segment is set from the id even so.
    EXPECT_TRUE(duel_enter(duel_id(0x0170, 0x1533)));
    EXPECT_EQ(cpu.cs, DUEL_ASM_SEGMENT);
    EXPECT_TRUE(duel_enter(duel_id(0x000E, 0x15E6)));
    EXPECT_EQ(cpu.cs, DUEL_KEYBOARD_SEGMENT);
    // With an answer of 0 the routine has to run its own body.
    override_answer = 0;
    EXPECT_FALSE(duel_enter(duel_id(0x02A0)));
}

} // namespace
