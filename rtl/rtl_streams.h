// The bits of the run-time's handle flags and stream records that the
// stream layer and the text-mode read look at, and the open flags of the
// title's open.
#pragma once

#include <cstdint>

constexpr uint8_t RTL_HANDLE_OPEN = 0x01;
constexpr uint8_t RTL_HANDLE_EOF = 0x02;
constexpr uint8_t RTL_HANDLE_CRLF = 0x04;
constexpr uint8_t RTL_HANDLE_READ_ONLY = 0x10;

// A stream is in use while one of these is set.
constexpr uint8_t RTL_STREAM_IN_USE = 0x83;
// RtlStreamExtra flags: the stream uses a buffer it does not own.
constexpr uint8_t RTL_EXTRA_BUFFER = 0x01;

constexpr uint16_t RTL_OPEN_ACCESS = 0x0003;
constexpr uint16_t RTL_OPEN_READ_WRITE = 0x0002;
constexpr uint16_t RTL_OPEN_APPEND = 0x0008;
constexpr uint16_t RTL_OPEN_CREATE = 0x0100;
constexpr uint16_t RTL_OPEN_TRUNCATE = 0x0200;
constexpr uint16_t RTL_OPEN_EXCLUSIVE = 0x0400;
constexpr uint16_t RTL_OPEN_TEXT = 0x4000;
constexpr uint16_t RTL_OPEN_BINARY = 0x8000;

constexpr uint16_t RTL_STREAM_BUFFER_SIZE = 512;
