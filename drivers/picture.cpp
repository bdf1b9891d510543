// The picture decoder. Its state lives in the calling module's data
// segment, but for the string stack and what a damaged picture needs: where
// the data of the last refill ends and whether the picture is known
// damaged. The layouts leave only 256 words below stack_base before the
// decoder's own words, and a string may be 1793 bytes long: the stack is
// kept here, stack_ptr in the module still counting its depth.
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
    uint16_t depth; // bytes on the string stack, the top last
    uint8_t stack[PIC_STACK_WORDS];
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
    status.layout = key_of(layout);
    status.damaged = false;
    status.data_end_known = false;
    status.data_end = 0;
    status.depth = 0;
}

// The string stack of this picture (empty for any other).
void own_stack(const PictureDecoderLayout* layout)
{
    if (!(status.layout == key_of(layout))) {
        begin_picture(layout);
    }
}

void set_depth(const PictureDecoderLayout* layout, uint16_t depth)
{
    status.depth = depth;
    wr16(layout->stack_ptr, static_cast<uint16_t>(layout->stack_base - 2 * depth));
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

// A 64 KB segment seen directly where pc_mem would give the same bytes
// (everywhere but the 1 KB hand-over block).
struct SegmentView {
    uint16_t segment;
    uint8_t* base;
    explicit SegmentView(uint16_t value) : segment(value), base(nullptr)
    {
        if (value == current_data_segment && data_segment_image != nullptr) {
            base = data_segment_image;
        } else if (value != hand_over_segment) {
            base = pc_mem(value, 0);
        }
    }
    uint8_t get(uint16_t offset) const { return base != nullptr ? base[offset] : pc_read8(segment, offset); }
    void set(uint16_t offset, uint8_t value) const
    {
        if (base != nullptr) {
            base[offset] = value;
        } else {
            pc_write8(segment, offset, value);
        }
    }
    uint16_t get16(uint16_t offset) const
    {
        return static_cast<uint16_t>(get(offset) | (get(static_cast<uint16_t>(offset + 1)) << 8));
    }
    void set16(uint16_t offset, uint16_t value) const
    {
        set(offset, static_cast<uint8_t>(value));
        set(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
    }
};

void reset_dictionary(const PictureDecoderLayout* layout)
{
    SegmentView data(current_data_segment);
    for (uint32_t i = 0; i < PIC_DICTIONARY_ENTRIES; ++i) {
        uint16_t entry = at(layout->dictionary, 3 * i);
        data.set16(entry, 0xFFFF);
        if (i < 256) {
            data.set(at(entry, 2), static_cast<uint8_t>(i));
        }
    }
}

// A picture that ends in its header leaves no string or run behind.
void empty_stages(const PictureDecoderLayout* layout)
{
    wr16(layout->run_state, 0);
    set_depth(layout, 0);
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
    begin_picture(nullptr);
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
    own_stack(layout);
    set_depth(layout, 0);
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

namespace {

// The LZW stage's words held in locals for the length of one call and
// written back at its end: the module sees what it would have seen after
// every code, without a memory access per byte.
struct LzwStage {
    const PictureDecoderLayout* layout;
    SegmentView data;
    uint16_t* position;
    uint16_t next_code;
    uint8_t width, max_width;
    uint16_t mask;
    uint16_t bit_word;
    uint8_t unread;
    uint16_t previous;
    uint8_t previous_first;
    uint16_t depth;
    bool damaged;
    // The dictionary itself when it lies whole in the segment's view.
    const uint8_t* dictionary;

    LzwStage(const PictureDecoderLayout* l, uint16_t* pos, uint16_t code)
        : layout(l), data(current_data_segment), position(pos), next_code(code)
    {
        own_stack(l);
        width = data.get(l->code_width);
        max_width = data.get(at(l->code_width, 1));
        mask = data.get16(l->code_mask);
        bit_word = data.get16(l->bit_buffer);
        unread = data.get(at(l->bit_buffer, 2));
        previous = data.get16(l->previous);
        previous_first = data.get(at(l->previous, 2));
        depth = status.depth;
        damaged = false;
        dictionary = nullptr;
        if (data.base != nullptr && l->dictionary + 3u * PIC_DICTIONARY_ENTRIES <= 0x10000u) {
            dictionary = data.base + l->dictionary;
        }
    }

    uint16_t prefix_of(uint16_t c) const
    {
        if (dictionary != nullptr) {
            const uint8_t* entry = dictionary + 3u * c;
            return static_cast<uint16_t>(entry[0] | (entry[1] << 8));
        }
        return data.get16(at(layout->dictionary, 3u * c));
    }
    uint8_t suffix_of(uint16_t c) const
    {
        return dictionary != nullptr ? dictionary[3u * c + 2] : data.get(at(layout->dictionary, 3u * c + 2));
    }

    void store()
    {
        data.set(layout->code_width, width);
        data.set16(layout->code_mask, mask);
        data.set16(layout->bit_buffer, bit_word);
        data.set(at(layout->bit_buffer, 2), unread);
        data.set16(layout->previous, previous);
        data.set(at(layout->previous, 2), previous_first);
        set_depth(layout, depth);
    }

    void fail()
    {
        mark_damaged(layout);
        damaged = true;
    }

    uint8_t byte()
    {
        if (depth != 0) {
            --depth;
            return status.stack[depth];
        }
        return code();
    }

    // Reads one code, builds its entry and answers the string's first byte;
    // the rest of the string waits on the stack, the last byte deepest.
    uint8_t code()
    {
        uint32_t have = unread & 15u;
        uint32_t bits = unread == 0 ? 0 : static_cast<uint32_t>(bit_word) >> (16 - have);
        while (have < width) {
            uint16_t word = pic_next_word(layout, position);
            if (pic_picture_damaged(layout)) {
                damaged = true;
                return 0;
            }
            bit_word = word;
            bits |= static_cast<uint32_t>(word) << have;
            have += 16;
        }
        unread = static_cast<uint8_t>(have - width);
        uint16_t code = static_cast<uint16_t>(bits & mask);

        uint16_t current = code;
        uint16_t bookkeeping = code;
        if (code > next_code || next_code >= PIC_DICTIONARY_ENTRIES) {
            // A code the dictionary cannot hold yet: the stream is damaged.
            fail();
            return 0;
        }
        uint8_t* stack = status.stack;
        if (code == next_code) {
            stack[depth++] = previous_first;
            current = previous;
            bookkeeping = next_code;
        }
        // Walk the chain to its root; a broken dictionary ends the picture
        // instead of looping or overrunning the stack.
        uint32_t steps = 0;
        for (;;) {
            if (current >= PIC_DICTIONARY_ENTRIES) {
                fail();
                return 0;
            }
            uint16_t prefix = prefix_of(current);
            if (prefix == 0xFFFF) {
                break;
            }
            if (++steps > PIC_DICTIONARY_ENTRIES || depth >= PIC_STACK_WORDS) {
                fail();
                return 0;
            }
            stack[depth++] = suffix_of(current);
            current = prefix;
        }
        uint8_t first = suffix_of(current);
        previous_first = first;

        uint16_t made = at(layout->dictionary, 3u * next_code);
        data.set16(made, previous);
        data.set(at(made, 2), first);
        next_code = static_cast<uint16_t>(next_code + 1);
        if (next_code > mask) {
            width = static_cast<uint8_t>(width + 1);
            mask = static_cast<uint16_t>(2 * mask + 1);
        }
        if (width > max_width) {
            width = 9;
            mask = 511;
            next_code = 256;
            reset_dictionary(layout);
            previous = 0;
        } else {
            previous = bookkeeping;
        }
        return first;
    }
};

} // namespace

uint8_t pic_decode_code(const PictureDecoderLayout* layout, uint16_t* position, uint16_t* next_code)
{
    if (damaged(layout)) {
        return 0;
    }
    LzwStage lzw(layout, position, *next_code);
    uint8_t value = lzw.byte();
    lzw.store();
    *next_code = lzw.next_code;
    return value;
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
    LzwStage lzw(layout, &position, rd16(layout->next_code));
    uint8_t counter = rd8(layout->run_state);
    uint8_t last = rd8(at(layout->run_state, 1));
    SegmentView target(segment);
    uint16_t out = offset;
    auto emit = [&](uint8_t value) {
        if (nibbles) {
            target.set(out, value & 0x0F);
            target.set(static_cast<uint16_t>(out + 1), static_cast<uint8_t>(value >> 4));
            out = static_cast<uint16_t>(out + 2);
        } else {
            target.set(out, value);
            out = static_cast<uint16_t>(out + 1);
        }
    };
    wr16(layout->pixels_left, bytes);
    uint16_t left = bytes;
    while (left != 0) {
        if (counter != 0) {
            // The rest of a run.
            uint16_t n = counter < left ? counter : left;
            for (uint16_t i = 0; i < n; ++i) {
                emit(last);
            }
            counter = static_cast<uint8_t>(counter - n);
            left = static_cast<uint16_t>(left - n);
            continue;
        }
        // The rest of a string, up to an escape.
        while (left != 0 && lzw.depth != 0) {
            uint8_t b = status.stack[lzw.depth - 1];
            if (b == PIC_RUN_ESCAPE) {
                break;
            }
            --lzw.depth;
            last = b;
            emit(b);
            --left;
        }
        if (left == 0) {
            break;
        }
        uint8_t value;
        uint8_t b = lzw.byte();
        if (b == PIC_RUN_ESCAPE && !lzw.damaged) {
            uint8_t k = lzw.byte();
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
        if (lzw.damaged) {
            lzw.store();
            wr16(layout->pixels_left, 0);
            wr16(layout->run_state, 0);
            pc_fill(segment, out, 0, pixels - static_cast<uint16_t>(out - offset));
            wr16(layout->next_code, lzw.next_code);
            wr16(layout->input_pos, position);
            return PIC_DAMAGED;
        }
        emit(value);
        --left;
    }
    lzw.store();
    wr16(layout->pixels_left, 0);
    wr8(layout->run_state, counter);
    wr8(at(layout->run_state, 1), last);
    wr16(layout->next_code, lzw.next_code);
    wr16(layout->input_pos, position);
    return PIC_OK;
}
