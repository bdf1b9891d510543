/*
 * Runs melee routines on images the tests own by pointing the machine's global image pointer and
 * trace hook at them, then putting the old values back. Both the fixture and form() send reports
 * through one file-level pointer, so only one recording can be active at a time. expect_same runs
 * the live routine first, then the form from the same start bytes, and compares the two outcomes.
 * The free functions at the end fill an image with tables, characters and single values before a
 * run.
 */
#include "tests/unwired/headless_melee_leaf_rig.h"

#include <cstring>

#include "game/melee/melee_data.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "unwired/headless_melee_data.h"

namespace {

// The hook is a plain function pointer and carries no context, so its target vector is kept here.
// While this is null, reports are dropped.
std::vector<uint16_t>* recording = nullptr;

void record(uint32_t offset)
{
    if (recording != nullptr) {
        recording->push_back(static_cast<uint16_t>(offset));
    }
}

// The rig's stack: the live calls leave their frames here.
constexpr uint32_t STACK_LOW = 0xE000, STACK_HIGH = 0xF000;
// The form's count of rectangle copies, a word the live melee does not keep.

} // namespace

// The initialisers save the old state before the body overwrites it.
HeadlessMeleeImage::HeadlessMeleeImage()
    : saved_image_(data_segment_image), saved_hook_(runtime_hooks.headless_trace_hook),
      saved_block_(pc_hand_over_block(), pc_hand_over_block() + HAND_OVER_SIZE)
{
    std::memset(pc_hand_over_block(), 0, HAND_OVER_SIZE);
    headless_melee_init(image.data(), nullptr);
    recording = &reports;
    runtime_hooks.headless_trace_hook = record;
}

HeadlessMeleeImage::~HeadlessMeleeImage()
{
    // Cleared first, because the reports vector it points to dies with the fixture.
    recording = nullptr;
    runtime_hooks.headless_trace_hook = saved_hook_;
    headless_melee_init(saved_image_, nullptr);
    std::memcpy(pc_hand_over_block(), saved_block_.data(), HAND_OVER_SIZE);
    headless_pass_count = 0;
}

void HeadlessMeleeImage::lay_out_grid()
{
    headless_melee_put_grid_tables(image);
}

std::vector<uint16_t> HeadlessMeleeImage::take_reports()
{
    std::vector<uint16_t> out;
    // Swapping empties the member in place, so the recorder's pointer stays valid and later
    // reports start a fresh list.
    out.swap(reports);
    return out;
}

int HeadlessMeleeImage::count_of(uint16_t offset) const
{
    int n = 0;
    for (uint16_t o : reports) {
        n += o == offset ? 1 : 0;
    }
    return n;
}

HeadlessMeleeLeafLive::HeadlessMeleeLeafLive()
{
    // Every routine runs natively.
    runtime_hooks.melee_override_hook = nullptr;
}

std::vector<uint8_t> HeadlessMeleeLeafLive::segment()
{
    std::vector<uint8_t> bytes(HEADLESS_MELEE_IMAGE_BYTES);
    std::memcpy(bytes.data(), pc_mem(MELEE_DATA_SEGMENT, 0), bytes.size());
    return bytes;
}

void HeadlessMeleeLeafLive::set_segment(const std::vector<uint8_t>& bytes)
{
    // The length is fixed, so bytes must hold a full image.
    std::memcpy(pc_mem(MELEE_DATA_SEGMENT, 0), bytes.data(), HEADLESS_MELEE_IMAGE_BYTES);
}

LeafOutcome HeadlessMeleeLeafLive::live(const std::vector<uint8_t>& start, void (*routine)(),
                                        std::initializer_list<uint16_t> args)
{
    set_segment(start);
    // Cleared just before the call, so the trace holds only what this routine enters.
    traced.clear();
    call(routine, args);
    LeafOutcome out;
    out.answer = cpu.ax;
    out.image = segment();
    for (TraceId id : traced) {
        // An id holds the segment in its high word and the offset in its low word: 0x100011EA is
        // kept as 0x11EA, while ids from other segments are dropped.
        if ((id >> 16) == 0x1000) {
            out.reports.push_back(static_cast<uint16_t>(id));
        }
    }
    return out;
}

LeafOutcome HeadlessMeleeLeafLive::form(const std::vector<uint8_t>& start,
                                        const std::function<int()>& routine)
{
    LeafOutcome out;
    // The form writes to this copy, so the caller's start bytes stay as they were for the
    // comparison.
    out.image = start;
    uint8_t* saved_image = data_segment_image;
    void (*saved_hook)(uint32_t) = runtime_hooks.headless_trace_hook;
    headless_melee_init(out.image.data(), nullptr);
    recording = &out.reports;
    runtime_hooks.headless_trace_hook = record;
    // Narrowed to 16 bits to compare with AX: -1 becomes 0xFFFF.
    out.answer = static_cast<uint16_t>(routine());
    recording = nullptr;
    runtime_hooks.headless_trace_hook = saved_hook;
    data_segment_image = saved_image;
    return out;
}

void HeadlessMeleeLeafLive::expect_same(const std::vector<uint8_t>& start, void (*routine)(),
                                        std::initializer_list<uint16_t> args,
                                        const std::function<int()>& form_routine, bool answers)
{
    LeafOutcome l = live(start, routine, args);
    LeafOutcome h = form(start, form_routine);
    if (answers) {
        EXPECT_EQ(h.answer, l.answer) << "answer";
    }
    EXPECT_EQ(h.reports, l.reports) << "reports";
    for (uint32_t k = 0; k < HEADLESS_MELEE_IMAGE_BYTES; ++k) {
        if ((k >= STACK_LOW && k < STACK_HIGH) || k == HM_COPY_COUNT || k == HM_COPY_COUNT + 1) {
            continue;
        }
        if (h.image[k] != l.image[k]) {
            // The int casts print the bytes as numbers, not characters. The start value shows
            // which side changed the byte, and only the first difference is listed.
            ADD_FAILURE() << "DS:" << k << " form " << int{h.image[k]} << " live " << int{l.image[k]}
                          << " (was " << int{start[k]} << ")";
            break;
        }
    }
}

void headless_melee_put_grid_tables(std::vector<uint8_t>& image)
{
    // A row is 77 cells, so the steps run clockwise from one row up: -77 up, -76 up and right, 1
    // right, and so on to -78. Negative steps are stored as two's complement bytes, -77 as 0xB3.
    static constexpr int8_t CELL_STEP[8] = {-77, -76, 1, 78, 77, 76, -1, -78};
    // Rooms lie 11 to a row. Entry d points the same way as cell step 2 * d.
    static constexpr int8_t ROOM_STEP[4] = {-11, 1, 11, -1};
    for (int d = 0; d < 8; ++d) {
        image[MELEE_CELL_STEP + d] = static_cast<uint8_t>(CELL_STEP[d]);
    }
    for (int d = 0; d < 4; ++d) {
        image[MELEE_ROOM_STEP + d] = static_cast<uint8_t>(ROOM_STEP[d]);
    }
    for (int k = 0; k < MELEE_ROOM_COUNT; ++k) {
        // Room 14 gets row 1 and column 3; the index table maps each room to itself.
        image[MELEE_ROOM_ROW_TABLE + k] = static_cast<uint8_t>(k / 11);
        image[MELEE_ROOM_COLUMN_TABLE + k] = static_cast<uint8_t>(k % 11);
        image[MELEE_ROOM_INDEX_TABLE + k] = static_cast<uint8_t>(k);
    }
}

// Derives every position field from row and column so that they agree: rooms are 7 by 7 cells and
// a cell is 4 pixels. Row 10, column 20 gives cell 790, room 13 and pixel place (80, 40). Word
// tables are indexed by 2 * i, byte tables by i.
void headless_melee_put_character(std::vector<uint8_t>& image, int i, int row, int column, uint8_t alert,
                                  uint8_t facing)
{
    auto put16 = [&image](int offset, uint16_t v) {
        image[static_cast<uint16_t>(offset)] = static_cast<uint8_t>(v);
        image[static_cast<uint16_t>(offset + 1)] = static_cast<uint8_t>(v >> 8);
    };
    put16(MELEE_CELL + 2 * i, static_cast<uint16_t>(row * 77 + column));
    image[MELEE_ROW + i] = static_cast<uint8_t>(row);
    image[MELEE_COLUMN + i] = static_cast<uint8_t>(column);
    image[MELEE_ROOM + i] = static_cast<uint8_t>(11 * (row / 7) + column / 7);
    image[MELEE_ACTIVE + i] = 1;
    image[MELEE_ALERT_STATE + i] = alert;
    image[MELEE_FACING + i] = facing;
    image[MELEE_MOVE_DIR + i] = facing;
    put16(MELEE_PIXEL_X + 2 * i, static_cast<uint16_t>(4 * column));
    put16(MELEE_PIXEL_Y + 2 * i, static_cast<uint16_t>(4 * row));
}

std::vector<ScenePoke> scene_pokes(std::initializer_list<std::vector<ScenePoke>> lists)
{
    std::vector<ScenePoke> out;
    for (const std::vector<ScenePoke>& list : lists) {
        // Order matters: where two lists set the same offset, the later one wins once laid out.
        out.insert(out.end(), list.begin(), list.end());
    }
    return out;
}

void headless_melee_lay_out(std::vector<uint8_t>& image, const std::vector<ScenePlace>& places,
                            const std::vector<ScenePoke>& pokes)
{
    for (const ScenePlace& p : places) {
        headless_melee_put_character(image, p.i, p.row, p.column, p.alert, p.facing);
    }
    // Pokes come after the characters, so they can override any field put above.
    for (const ScenePoke& p : pokes) {
        image[static_cast<uint16_t>(p.at)] = static_cast<uint8_t>(p.v);
        if (p.word) {
            // High byte second; the offset wraps at 64 KB, so a word at 65535 ends at offset 0.
            image[static_cast<uint16_t>(p.at + 1)] = static_cast<uint8_t>(p.v >> 8);
        }
    }
}
