// The shared part of the game programs' data-image builders: a plain MZ
// image whose data segment lies a given number of bytes into it, setters
// at DS offsets (bytes, words, texts, pointer tables), bytes of the code
// segments, and room behind the image for the BSS and the stack. Each
// program's builder keeps its own defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ProgramImageBuilder {
  public:
    // data_offset: the data segment's distance from the image start (a
    // multiple of 16); data_bytes: the initialised part of the data segment
    // the image holds; room_bytes: what the program needs behind it.
    ProgramImageBuilder(uint32_t data_offset, uint16_t data_bytes, uint32_t room_bytes);

    ProgramImageBuilder& put8(uint16_t offset, uint8_t value);
    ProgramImageBuilder& put16(uint16_t offset, uint16_t value);
    ProgramImageBuilder& put_bytes(uint16_t offset, const std::vector<uint8_t>& bytes);
    // The text and its zero byte.
    ProgramImageBuilder& put_text(uint16_t offset, const std::string& text);
    // Texts laid out one behind the other from `first`, their offsets as
    // words of the table; answers the offset behind the last text.
    uint16_t put_pointer_table(uint16_t table, uint16_t first, const std::vector<std::string>& texts);
    // A byte or word of the image's code at segment:offset, the segment as
    // loaded at the program's load segment.
    ProgramImageBuilder& code8(uint16_t segment, uint16_t offset, uint8_t value);
    ProgramImageBuilder& code16(uint16_t segment, uint16_t offset, uint16_t value);
    // The stack the header names (SS relative to the load segment).
    ProgramImageBuilder& stack(uint16_t ss, uint16_t sp);

    // The run-time's tables every program's copy holds alike: the class of
    // each character 0-127 at classes + c, the map of DOS error codes, the
    // error messages by number (three and the one for any other) and the
    // days before each month's end.
    ProgramImageBuilder& put_char_classes(uint16_t classes);
    ProgramImageBuilder& put_dos_error_map(uint16_t map);
    ProgramImageBuilder& put_error_messages(uint16_t count, uint16_t table, uint16_t texts);
    ProgramImageBuilder& put_month_end_days(uint16_t table);
    // The start-up words: 20 handles (the first five open devices) and no
    // message table yet (FFFFh).
    ProgramImageBuilder& put_handles(uint16_t count, uint16_t flags, uint16_t message_table);
    // main's arguments: argc 1, argv and envp into the block at `block`,
    // the one argument (the program's path) at block + 8, no environment.
    ProgramImageBuilder& put_main_arguments(uint16_t argc, uint16_t argv, uint16_t envp, uint16_t block,
                                            const std::string& path);
    // The error line's ": " between the name and the message, and its end.
    ProgramImageBuilder& put_message_ends(uint16_t separator, uint16_t line_end);
    // No TZ in the environment: the variable's name, zone and daylight
    // cleared, both zone names pointing at "GMT" and the four bytes behind.
    ProgramImageBuilder& put_time_zone(uint16_t variable, uint16_t seconds, uint16_t daylight,
                                       uint16_t standard_name, uint16_t daylight_name, uint16_t names);

    uint8_t get8(uint16_t offset) const;
    uint16_t get16(uint16_t offset) const;
    std::string text_at(uint16_t offset) const;

    std::vector<uint8_t> build() const;

    static constexpr uint16_t LOAD_SEGMENT = 0x27CC;

  private:
    uint32_t at(uint16_t offset, uint32_t width) const;
    uint32_t data_offset_;
    uint32_t room_bytes_;
    uint16_t ss_ = 0, sp_ = 0x100;
    std::vector<uint8_t> image_;
};
