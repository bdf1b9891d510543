// The battle data copy the battle's second form reads, from the kit's
// WARFIELD.EXE: the first 6976 bytes of its data segment, with both sides'
// formation lists pointed at from DS:5182 and DS:5280.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/warfield_builder.h"

void warfield_put_form_tables(WarfieldBuilder& warfield);
std::vector<uint8_t> warfield_form_image(const WarfieldBuilder& warfield);
