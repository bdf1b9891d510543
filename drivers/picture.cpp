// The picture decoder. Its state lives in the calling module's data
// segment; the only native state is what a damaged picture needs: where the
// data of the last refill ends and whether the picture is known damaged.
#include "drivers/picture.h"

#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

namespace {

// The picture being read is named by its module's data segment and state
// offsets, not by the layout record's address, so that a stub may pass a
// copy of its layout.
struct PictureKey {
    uint16_t data_segment;
    uint16_t dictionary;
    uint16_t input_pos;
    bool operator==(const PictureKey&) const = default;
};

PictureKey key_of(const PictureDecoderLayout* layout)
{
    if (layout == nullptr) {
        return PictureKey{0, 0, 0};
    }
    return PictureKey{current_data_segment, layout->dictionary, layout->input_pos};
}

struct PictureStatus {
    PictureKey layout;
    bool damaged;
    bool data_end_known;
    uint16_t data_end;
};

PictureStatus status;

uint16_t ds()
{
    return current_data_segment;
}
uint8_t rd8(uint16_t offset)
{
    return pc_read8(ds(), offset);
}
void wr8(uint16_t offset, uint8_t value)
{
    pc_write8(ds(), offset, value);
}
uint16_t rd16(uint16_t offset)
{
    return pc_read16(ds(), offset);
}
void wr16(uint16_t offset, uint16_t value)
{
    pc_write16(ds(), offset, value);
}
uint16_t at(uint16_t base, uint32_t add)
{
    return static_cast<uint16_t>(base + add);
}

void begin_picture(const PictureDecoderLayout* layout)
{
    status = PictureStatus{key_of(layout), false, false, 0};
}

bool damaged(const PictureDecoderLayout* layout)
{
    return status.layout == key_of(layout) && status.damaged;
}

void mark_damaged(const PictureDecoderLayout* layout)
{
    if (!(status.layout == key_of(layout))) {
        begin_picture(layout);
    }
    status.damaged = true;
}

// Runs the refill routine on a frame below callback_stack_top; the routine
// answers the bytes it delivered in AX.
void refill(const PictureDecoderLayout* layout)
{
    uint16_t saved_sp = cpu.sp;
    cpu.sp = callback_stack_top;
    pc_push(layout->return_segment);
    pc_push(0);
    uint16_t offset = rd16(layout->refill_address);
    uint16_t segment = rd16(at(layout->refill_address, 2));
    cpu.ax = 0;
    if (layout->refill_callback != nullptr) {
        layout->refill_callback(segment, offset);
    }
    cpu.sp = saved_sp;
}

void reset_dictionary(const PictureDecoderLayout* layout)
{
    for (uint32_t i = 0; i < PIC_DICTIONARY_ENTRIES; ++i) {
        uint16_t entry = at(layout->dictionary, 3 * i);
        wr16(entry, 0xFFFF);
        if (i < 256) {
            wr8(at(entry, 2), static_cast<uint8_t>(i));
        }
    }
}

bool push(const PictureDecoderLayout* layout, uint8_t value)
{
    uint16_t top = rd16(layout->stack_ptr);
    uint16_t depth = static_cast<uint16_t>(layout->stack_base - top);
    if (depth >= 2 * PIC_STACK_WORDS || (depth & 1) != 0) {
        return false;
    }
    top = static_cast<uint16_t>(top - 2);
    wr16(top, value);
    wr16(layout->stack_ptr, top);
    return true;
}

// A picture that ends in its header leaves no string or run behind.
void empty_stages(const PictureDecoderLayout* layout)
{
    wr16(layout->run_state, 0);
    wr16(layout->stack_ptr, layout->stack_base);
}

// A guard around each call the modules make: the stack top for the refill's
// frame lies below the caller's stack.
struct CallbackStackGuard {
    uint16_t saved;
    CallbackStackGuard() : saved(callback_stack_top)
    {
        callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    }
    ~CallbackStackGuard() { callback_stack_top = saved; }
    CallbackStackGuard(const CallbackStackGuard&) = delete;
    CallbackStackGuard& operator=(const CallbackStackGuard&) = delete;
};

} // namespace

void pic_reset()
{
    status = PictureStatus{key_of(nullptr), false, false, 0};
}

bool pic_picture_damaged(const PictureDecoderLayout* layout)
{
    return damaged(layout);
}

uint16_t pic_next_word(const PictureDecoderLayout* layout, uint16_t* position)
{
    if (damaged(layout)) {
        return 0;
    }
    uint16_t end = rd16(layout->input_end);
    if (status.layout == key_of(layout) && status.data_end_known) {
        end = status.data_end;
    }
    if (*position >= end) {
        wr16(layout->input_pos, *position);
        refill(layout);
        uint16_t delivered = cpu.ax;
        *position = rd16(layout->input_pos);
        uint16_t buffer_end = rd16(layout->input_end);
        // Out of data: the buffer holds the last block's bytes again, which
        // must not be decoded as if they were new.
        if (delivered == 0 || *position >= buffer_end) {
            mark_damaged(layout);
            return 0;
        }
        if (!(status.layout == key_of(layout))) {
            begin_picture(layout);
        }
        status.data_end_known = true;
        status.data_end = static_cast<uint32_t>(delivered) < static_cast<uint32_t>(buffer_end - *position)
                              ? static_cast<uint16_t>(*position + delivered)
                              : buffer_end;
    }
    uint16_t word = rd16(*position);
    *position = static_cast<uint16_t>(*position + 2);
    return word;
}

void pic_start_stream(const PictureDecoderLayout* layout, uint16_t* position)
{
    wr16(layout->run_state, 0);
    wr16(layout->stack_ptr, layout->stack_base);
    uint16_t word = pic_next_word(layout, position);
    uint8_t max_width = static_cast<uint8_t>(word);
    if (max_width >= 12) {
        max_width = 11;
    }
    wr16(layout->bit_buffer, word);
    wr8(at(layout->bit_buffer, 2), 8);
    wr8(layout->code_width, 9);
    wr8(at(layout->code_width, 1), max_width);
    wr16(layout->code_mask, 511);
    wr16(layout->next_code, 256);
    reset_dictionary(layout);
    // A stale previous code from the last picture could make the first entry
    // point at itself.
    wr16(layout->previous, 0);
    wr8(at(layout->previous, 2), 0);
    wr16(layout->input_pos, *position);
}

uint8_t pic_decode_code(const PictureDecoderLayout* layout, uint16_t* position, uint16_t* next_code)
{
    if (damaged(layout)) {
        return 0;
    }
    uint16_t top = rd16(layout->stack_ptr);
    if (top != layout->stack_base) {
        uint8_t value = rd8(top);
        wr16(layout->stack_ptr, static_cast<uint16_t>(top + 2));
        return value;
    }

    uint8_t width = rd8(layout->code_width);
    uint16_t mask = rd16(layout->code_mask);
    uint8_t unread = rd8(at(layout->bit_buffer, 2));
    uint32_t bits = unread == 0 ? 0 : static_cast<uint32_t>(rd16(layout->bit_buffer)) >> (16 - (unread & 15));
    uint32_t have = unread & 15;
    while (have < width) {
        uint16_t word = pic_next_word(layout, position);
        if (damaged(layout)) {
            return 0;
        }
        wr16(layout->bit_buffer, word);
        bits |= static_cast<uint32_t>(word) << have;
        have += 16;
    }
    wr8(at(layout->bit_buffer, 2), static_cast<uint8_t>(have - width));
    uint16_t code = static_cast<uint16_t>(bits & mask);

    uint16_t previous = rd16(layout->previous);
    uint16_t current = code;
    uint16_t bookkeeping = code;
    if (code > *next_code || *next_code >= PIC_DICTIONARY_ENTRIES) {
        // A code the dictionary cannot hold yet: the stream is damaged.
        mark_damaged(layout);
        return 0;
    }
    if (code == *next_code) {
        if (!push(layout, rd8(at(layout->previous, 2)))) {
            mark_damaged(layout);
            return 0;
        }
        current = previous;
        bookkeeping = *next_code;
    }
    // Walk the chain to its root; a broken dictionary ends the picture
    // instead of looping or overrunning the stack.
    uint32_t steps = 0;
    while (true) {
        if (current >= PIC_DICTIONARY_ENTRIES) {
            mark_damaged(layout);
            return 0;
        }
        uint16_t entry = at(layout->dictionary, 3u * current);
        uint16_t prefix = rd16(entry);
        if (prefix == 0xFFFF) {
            break;
        }
        if (++steps > PIC_DICTIONARY_ENTRIES || !push(layout, rd8(at(entry, 2)))) {
            mark_damaged(layout);
            return 0;
        }
        current = prefix;
    }
    uint8_t first = rd8(at(layout->dictionary, 3u * current + 2));
    wr8(at(layout->previous, 2), first);

    uint16_t made = at(layout->dictionary, 3u * *next_code);
    wr16(made, previous);
    wr8(at(made, 2), first);
    *next_code = static_cast<uint16_t>(*next_code + 1);
    if (*next_code > mask) {
        width = static_cast<uint8_t>(width + 1);
        mask = static_cast<uint16_t>(2 * mask + 1);
    }
    if (width > rd8(at(layout->code_width, 1))) {
        width = 9;
        mask = 511;
        *next_code = 256;
        reset_dictionary(layout);
        wr16(layout->previous, 0);
    } else {
        wr16(layout->previous, bookkeeping);
    }
    wr8(layout->code_width, width);
    wr16(layout->code_mask, mask);
    return first;
}

uint16_t pic_read_header(const PictureDecoderLayout* layout)
{
    CallbackStackGuard guard;
    begin_picture(layout);
    uint16_t position = rd16(layout->input_pos);
    uint16_t flags = pic_next_word(layout, &position);
    uint16_t width = pic_next_word(layout, &position);
    uint16_t height = pic_next_word(layout, &position);
    if (damaged(layout)) {
        wr16(layout->header, 0);
        wr16(at(layout->header, 2), 0);
        empty_stages(layout);
        return 0;
    }
    wr8(layout->nibble_mode, static_cast<uint8_t>(flags & 1));
    wr16(layout->header, width);
    wr16(at(layout->header, 2), height);
    uint16_t block = 0;
    if ((flags & 0x08) != 0) {
        block = 16;
    } else if ((flags & 0x10) != 0 && layout->block_flag != 0) {
        block = 128;
    }
    if (block != 0) {
        if (layout->palette_callback != nullptr) {
            wr16(layout->input_pos, position);
            layout->palette_callback(position);
        }
        position = static_cast<uint16_t>(position + block);
    }
    pic_start_stream(layout, &position);
    return damaged(layout) ? 0 : height;
}

uint16_t pic_read_header_word(const PictureDecoderLayout* layout)
{
    CallbackStackGuard guard;
    begin_picture(layout);
    uint16_t position = rd16(layout->input_pos);
    uint16_t flags = pic_next_word(layout, &position);
    uint16_t size = pic_next_word(layout, &position);
    if (damaged(layout)) {
        wr16(at(layout->header, 4), 0);
        empty_stages(layout);
        return 0;
    }
    wr8(layout->nibble_mode, static_cast<uint8_t>(flags & 1));
    wr16(at(layout->header, 4), size);
    pic_start_stream(layout, &position);
    return damaged(layout) ? 0 : size;
}

int pic_decode_pixels(const PictureDecoderLayout* layout, uint16_t offset, uint16_t segment, uint16_t count)
{
    CallbackStackGuard guard;
    bool nibbles = (rd8(layout->nibble_mode) & 1) != 0;
    uint16_t bytes = nibbles ? static_cast<uint16_t>((static_cast<uint32_t>(count) + 1) / 2) : count;
    uint32_t pixels = nibbles ? 2u * bytes : bytes;
    if (damaged(layout)) {
        // The rest of a damaged picture is blank, not the last one's bytes.
        pc_fill(segment, offset, 0, pixels);
        return PIC_DAMAGED;
    }
    uint16_t position = rd16(layout->input_pos);
    uint16_t next_code = rd16(layout->next_code);
    uint8_t counter = rd8(layout->run_state);
    uint8_t last = rd8(at(layout->run_state, 1));
    uint16_t out = offset;
    wr16(layout->pixels_left, bytes);
    for (uint16_t left = bytes; left != 0; --left) {
        uint8_t value;
        if (counter != 0) {
            value = last;
            --counter;
        } else {
            uint8_t b = pic_decode_code(layout, &position, &next_code);
            if (b == PIC_RUN_ESCAPE) {
                uint8_t k = pic_decode_code(layout, &position, &next_code);
                if (k == 0) {
                    value = PIC_RUN_ESCAPE;
                    last = value;
                } else {
                    counter = static_cast<uint8_t>(k - 2);
                    value = last;
                }
            } else {
                value = b;
                last = b;
            }
        }
        if (damaged(layout)) {
            wr16(layout->pixels_left, 0);
            wr16(layout->run_state, 0);
            pc_fill(segment, out, 0, pixels - static_cast<uint16_t>(out - offset));
            wr16(layout->next_code, next_code);
            wr16(layout->input_pos, position);
            return PIC_DAMAGED;
        }
        if (nibbles) {
            pc_write8(segment, out, value & 0x0F);
            pc_write8(segment, static_cast<uint16_t>(out + 1), static_cast<uint8_t>(value >> 4));
            out = static_cast<uint16_t>(out + 2);
        } else {
            pc_write8(segment, out, value);
            out = static_cast<uint16_t>(out + 1);
        }
    }
    wr16(layout->pixels_left, 0);
    wr8(layout->run_state, counter);
    wr8(at(layout->run_state, 1), last);
    wr16(layout->next_code, next_code);
    wr16(layout->input_pos, position);
    return PIC_OK;
}
