// The programs' data-image builders' shared part.
#include "tests/support/program_image_builder.h"

#include <cstdlib>

#include "tests/support/mz_builder.h"

// Assembles a zero-filled program image in memory and wraps it in an MZ file. The setters for data
// go through at(), which turns a data segment offset into an image position and aborts outside the
// image, while code8 guards the code part in front of the data. Most setters return the builder so
// that calls can be chained. build() can be called at any point and takes the image as it then
// stands.
ProgramImageBuilder::ProgramImageBuilder(uint32_t data_offset, uint16_t data_bytes, uint32_t room_bytes)
    : data_offset_(data_offset), room_bytes_(room_bytes), image_(data_offset + data_bytes, 0)
{
}

uint32_t ProgramImageBuilder::at(uint16_t offset, uint32_t width) const
{
    uint32_t position = data_offset_ + offset;
    // The whole width is checked, so a word whose second byte would fall behind the image aborts
    // before either byte is written.
    if (position + width > image_.size()) {
        std::abort(); // past the initialised data: the BSS is not in the image
    }
    return position;
}

ProgramImageBuilder& ProgramImageBuilder::put8(uint16_t offset, uint8_t value)
{
    image_[at(offset, 1)] = value;
    return *this;
}

ProgramImageBuilder& ProgramImageBuilder::put16(uint16_t offset, uint16_t value)
{
    uint32_t p = at(offset, 2);
    image_[p] = static_cast<uint8_t>(value);
    image_[p + 1] = static_cast<uint8_t>(value >> 8);
    return *this;
}

ProgramImageBuilder& ProgramImageBuilder::put_bytes(uint16_t offset, const std::vector<uint8_t>& bytes)
{
    uint32_t p = at(offset, static_cast<uint32_t>(bytes.size()));
    for (uint8_t b : bytes) {
        image_[p++] = b;
    }
    return *this;
}

ProgramImageBuilder& ProgramImageBuilder::put_text(uint16_t offset, const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return put_bytes(offset, bytes);
}

uint16_t ProgramImageBuilder::put_pointer_table(uint16_t table, uint16_t first,
                                                const std::vector<std::string>& texts)
{
    uint16_t next = first;
    for (size_t i = 0; i < texts.size(); ++i) {
        put16(static_cast<uint16_t>(table + 2 * i), next);
        put_text(next, texts[i]);
        // The step counts the zero byte: "Error 0" placed at 100h puts the next text at 108h.
        next = static_cast<uint16_t>(next + texts[i].size() + 1);
    }
    return next;
}

ProgramImageBuilder& ProgramImageBuilder::code8(uint16_t segment, uint16_t offset, uint8_t value)
{
    // Segments count in 16-byte steps from the load segment, so 27CDh:0003h is image byte 13h.
    // Positions from the data segment on are refused; those belong to the data setters.
    uint32_t p = static_cast<uint32_t>(segment - LOAD_SEGMENT) * 16 + offset;
    if (p >= data_offset_) {
        std::abort();
    }
    image_[p] = value;
    return *this;
}

ProgramImageBuilder& ProgramImageBuilder::code16(uint16_t segment, uint16_t offset, uint16_t value)
{
    code8(segment, offset, static_cast<uint8_t>(value));
    // The high byte's offset wraps within the segment, so a word at FFFFh has its high byte at
    // offset 0.
    return code8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

ProgramImageBuilder& ProgramImageBuilder::stack(uint16_t ss, uint16_t sp)
{
    ss_ = ss;
    sp_ = sp;
    return *this;
}

uint8_t ProgramImageBuilder::get8(uint16_t offset) const
{
    return image_[at(offset, 1)];
}

uint16_t ProgramImageBuilder::get16(uint16_t offset) const
{
    uint32_t p = at(offset, 2);
    return static_cast<uint16_t>(image_[p] | (image_[p + 1] << 8));
}

std::string ProgramImageBuilder::text_at(uint16_t offset) const
{
    std::string text;
    // A text without a zero byte ends at the end of the image.
    for (uint32_t p = at(offset, 1); p < image_.size() && image_[p] != 0; ++p) {
        text.push_back(static_cast<char>(image_[p]));
    }
    return text;
}

std::vector<uint8_t> ProgramImageBuilder::build() const
{
    // Rounds up to whole 16-byte paragraphs: 17 bytes ask for 2.
    uint16_t room = static_cast<uint16_t>((room_bytes_ + 15) / 16);
    return MzBuilder().image(image_).entry(0, 0).stack(ss_, sp_).alloc(room, 0xFFFF).build();
}

ProgramImageBuilder& ProgramImageBuilder::put_char_classes(uint16_t classes)
{
    // Each character gets one class value, and those outside the four groups, such as punctuation,
    // are written as 0.
    for (int c = 0; c < 128; ++c) {
        uint8_t cls = 0;
        if (c >= 'A' && c <= 'Z') {
            cls = 1;
        } else if (c >= 'a' && c <= 'z') {
            cls = 2;
        } else if (c >= '0' && c <= '9') {
            cls = 4;
        } else if (c == ' ' || (c >= 9 && c <= 13)) {
            cls = 8;
        }
        put8(static_cast<uint16_t>(classes + c), cls);
    }
    return *this;
}

ProgramImageBuilder& ProgramImageBuilder::put_dos_error_map(uint16_t map)
{
    static const uint8_t dos_errors[20] = {0, 22, 2,  2,  24, 13, 9,  12, 12, 12,
                                           7, 8,  22, 22, 22, 2,  13, 18, 2,  13};
    return put_bytes(map, std::vector<uint8_t>(dos_errors, dos_errors + 20));
}

ProgramImageBuilder& ProgramImageBuilder::put_error_messages(uint16_t count, uint16_t table, uint16_t texts)
{
    // The count is 3 although four texts follow: the table's word at index 3, just past the
    // counted ones, leads to "Unknown error". The table needs 8 bytes, and its words are texts,
    // texts + 8, texts + 25 and so on.
    put16(count, 3);
    put_pointer_table(table, texts,
                      {"Error 0", "Invalid argument", "No such file or directory", "Unknown error"});
    return *this;
}

ProgramImageBuilder& ProgramImageBuilder::put_handles(uint16_t count, uint16_t flags, uint16_t message_table)
{
    put16(count, 20);
    // Only the first five flag bytes are written; the other fifteen keep what the image holds,
    // which is zero unless set before.
    for (uint16_t h = 0; h < 5; ++h) {
        put8(static_cast<uint16_t>(flags + h), 0x40);
    }
    return put16(message_table, 0xFFFF);
}

ProgramImageBuilder& ProgramImageBuilder::put_main_arguments(uint16_t argc, uint16_t argv, uint16_t envp,
                                                             uint16_t block, const std::string& path)
{
    put16(argc, 1);
    put16(argv, block);
    put16(envp, static_cast<uint16_t>(block + 4));
    // The block starts with argv: the path's offset, then the zero word that ends the list. The
    // zero word at block + 4 is the empty environment list, and the path itself starts at block +
    // 8.
    put16(block, static_cast<uint16_t>(block + 8));
    put16(static_cast<uint16_t>(block + 2), 0);
    put16(static_cast<uint16_t>(block + 4), 0);
    return put_text(static_cast<uint16_t>(block + 8), path);
}

ProgramImageBuilder& ProgramImageBuilder::put_message_ends(uint16_t separator, uint16_t line_end)
{
    // These two characters get no zero byte, so put_text would not do here: it would also
    // overwrite the byte behind them.
    put_bytes(separator, {':', ' '});
    return put8(line_end, '\n');
}

ProgramImageBuilder& ProgramImageBuilder::put_time_zone(uint16_t variable, uint16_t seconds,
                                                        uint16_t daylight, uint16_t standard_name,
                                                        uint16_t daylight_name, uint16_t names)
{
    put_text(variable, "TZ");
    put16(seconds, 0);
    put16(static_cast<uint16_t>(seconds + 2), 0);
    put16(daylight, 0);
    put16(standard_name, names);
    // "GMT" and its zero byte fill four bytes, so the daylight name starts right behind. Nothing
    // is written there; it reads as an empty text as long as those bytes are still zero.
    put16(daylight_name, static_cast<uint16_t>(names + 4));
    return put_text(names, "GMT");
}

ProgramImageBuilder& ProgramImageBuilder::put_month_end_days(uint16_t table)
{
    // Each entry plus the day of the month gives the day of the year counted from 0, in a year
    // without a leap day: 1 January is -1 + 1 = 0 and 1 March is 58 + 1 = 59. The -1 is stored as
    // FFFFh.
    static const int16_t days[12] = {-1, 30, 58, 89, 119, 150, 180, 211, 242, 272, 303, 333};
    for (int m = 0; m < 12; ++m) {
        put16(static_cast<uint16_t>(table + 2 * m), static_cast<uint16_t>(days[m]));
    }
    return *this;
}
