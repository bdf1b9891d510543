// Picture stubs: one rule for the five modules, each wrapper carrying its
// module's layout, TraceIds and hook policy (the battle also reports to its
// override hook and ignores the answer, as the strategic game does; the
// others only trace).
#include "machine/programs/picture_stubs.h"

#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"
#include "machine/programs/realm_module.h"

namespace {

// Refills go through the entry-point table, as the decoder calls do. The decoder reaches this
// function as the layout's refill_callback and passes the segment:offset of the module's far
// routine.
void title_refill(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(title_picture_refill)(segment, offset);
}
// Unlike the other four, which have a picture refill entry of their own, this one uses the
// strategic game's general far call.
void realm_refill(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(realm_far_call)(segment, offset);
}
void duel_refill(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(duel_picture_refill)(segment, offset);
}
void battle_refill(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(battle_picture_refill)(segment, offset);
}
void melee_refill(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(melee_picture_refill)(segment, offset);
}

// Takes the layout by value, so the shared PIC_LAYOUT constant keeps its null callbacks and only
// the returned copy has them filled in. It must stay constexpr for the constinit definitions
// below.
constexpr PictureDecoderLayout with_callbacks(PictureDecoderLayout layout, void (*palette)(uint16_t),
                                              void (*refill)(uint16_t, uint16_t))
{
    layout.palette_callback = palette;
    layout.refill_callback = refill;
    return layout;
}

// What the shared functions need to act for one module. The hooks are held as pointers to their
// slots in runtime_hooks, so a hook set or cleared later takes effect at the next report.
struct StubModule {
    const PictureDecoderLayout* layout;
    uint16_t data_segment;
    uint16_t code_segment;
    // Data segment offset of the picture's width. It must equal the header field of the same
    // module's layout, for example 17004 in both for the title; change the two together.
    uint16_t row_length_word;
    TraceHook* trace;
    OverrideHook* override_hook; // null: the module does not report to it
};

// Runs before the decoder in every stub, trace first and then override, so a hook sees the machine
// as it was before the call.
void report(const StubModule& m, uint16_t offset)
{
    TraceId id = trace_id(m.code_segment, offset);
    if (*m.trace != nullptr) {
        (*m.trace)(id);
    }
    // Two separate cases: a null pointer means the module never reports to an override, a null
    // slot that no hook is installed at the moment.
    if (m.override_hook != nullptr && *m.override_hook != nullptr) {
        (*m.override_hook)(id);
    }
}

uint16_t read_header(const StubModule& m, uint16_t offset)
{
    report(m, offset);
    return PC_ENTRY(pic_read_header)(m.layout);
}

uint16_t read_header_word(const StubModule& m, uint16_t offset)
{
    report(m, offset);
    return PC_ENTRY(pic_read_header_word)(m.layout);
}

// trace_offset only names the routine for the hooks; offset, segment and count go to the decoder
// unchanged.
int decode_pixels(const StubModule& m, uint16_t trace_offset, uint16_t offset, uint16_t segment,
                  uint16_t count)
{
    report(m, trace_offset);
    return PC_ENTRY(pic_decode_pixels)(m.layout, offset, segment, count);
}

// A row: as many pixels as the current picture's first size word.
int decode_row(const StubModule& m, uint16_t trace_offset, uint16_t offset)
{
    report(m, trace_offset);
    // Read afresh on each call, so a header must have been read first. If the word holds 320, the
    // decoder is asked for 320 pixels at offset in the module's own data segment.
    uint16_t count = pc_read16(m.data_segment, m.row_length_word);
    return PC_ENTRY(pic_decode_pixels)(m.layout, offset, m.data_segment, count);
}

// The layouts are defined further down; taking their address here needs only the header's
// declarations.
const StubModule title{
    &title_picture_layout, TITLE_DATA_SEGMENT, 0x1757, 17004, &runtime_hooks.title_trace_hook, nullptr};
const StubModule realm{&realm_picture_layout,
                       REALM_DATA_SEGMENT,
                       0x2965,
                       22938,
                       &runtime_hooks.realm_trace_hook,
                       &runtime_hooks.realm_override_hook};
const StubModule duel{
    &duel_picture_layout, DUEL_DATA_SEGMENT, 0x15FF, 18502, &runtime_hooks.duel_trace_hook, nullptr};
const StubModule battle{&battle_picture_layout,
                        BATTLE_DATA_SEGMENT,
                        0x1911,
                        18452,
                        &runtime_hooks.battle_trace_hook,
                        &runtime_hooks.battle_override_hook};
const StubModule melee{
    &melee_picture_layout, MELEE_DATA_SEGMENT, 0x2095, 27976, &runtime_hooks.melee_trace_hook, nullptr};

} // namespace

// constinit makes the compiler reject an initializer that is not constant, so the callbacks are in
// place before any dynamic initialization runs.
constinit const PictureDecoderLayout title_picture_layout =
    with_callbacks(PIC_LAYOUT_TITLE, pic_title_palette, title_refill);
constinit const PictureDecoderLayout realm_picture_layout =
    with_callbacks(PIC_LAYOUT_REALM, pic_realm_palette, realm_refill);
constinit const PictureDecoderLayout duel_picture_layout =
    with_callbacks(PIC_LAYOUT_DUEL, pic_duel_palette, duel_refill);
constinit const PictureDecoderLayout battle_picture_layout =
    with_callbacks(PIC_LAYOUT_BATTLE, pic_battle_palette, battle_refill);
constinit const PictureDecoderLayout melee_picture_layout =
    with_callbacks(PIC_LAYOUT_MELEE, pic_melee_palette, melee_refill);

uint16_t pic_title_read_header()
{
    return read_header(title, 0x000C);
}
uint16_t pic_title_read_header_word()
{
    return read_header_word(title, 0x009C);
}
// The caller chooses the segment and count here, while the row stub fixes both from the module.
int pic_title_decode_pixels(uint16_t offset, uint16_t segment, uint16_t count)
{
    return decode_pixels(title, 0x00E4, offset, segment, count);
}
int pic_title_decode_row(uint16_t offset)
{
    return decode_row(title, 0x00FE, offset);
}

uint16_t pic_realm_read_header()
{
    return read_header(realm, 0x0008);
}
uint16_t pic_realm_read_header_word()
{
    return read_header_word(realm, 0x0098);
}
int pic_realm_decode_pixels(uint16_t offset, uint16_t segment, uint16_t count)
{
    return decode_pixels(realm, 0x00E0, offset, segment, count);
}
int pic_realm_decode_row(uint16_t offset)
{
    return decode_row(realm, 0x00FA, offset);
}

uint16_t pic_duel_read_header()
{
    return read_header(duel, 0x000C);
}
uint16_t pic_duel_read_header_word()
{
    return read_header_word(duel, 0x008D);
}
int pic_duel_decode_pixels(uint16_t offset, uint16_t segment, uint16_t count)
{
    return decode_pixels(duel, 0x00D5, offset, segment, count);
}
int pic_duel_decode_row(uint16_t offset)
{
    return decode_row(duel, 0x00EF, offset);
}

uint16_t pic_battle_read_header()
{
    return read_header(battle, 0x000A);
}
uint16_t pic_battle_read_header_word()
{
    return read_header_word(battle, 0x009A);
}
// The decoder runs even when the battle's override hook claims the routine, since report drops the
// answer.
int pic_battle_decode_pixels(uint16_t offset, uint16_t segment, uint16_t count)
{
    return decode_pixels(battle, 0x00E2, offset, segment, count);
}
int pic_battle_decode_row(uint16_t offset)
{
    return decode_row(battle, 0x00FC, offset);
}

uint16_t pic_melee_read_header()
{
    return read_header(melee, 0x000C);
}
// The duel's header word stub also reports offset 0x008D; the code segment, 0x2095 here and 0x15FF
// there, is what tells the two apart.
int pic_melee_decode_row(uint16_t offset)
{
    return decode_row(melee, 0x008D, offset);
}
