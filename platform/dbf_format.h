// The byte layout of a dBASE table file (version 3, no memo fields), as the
// table store writes and reads it. Little-endian throughout.
//
//   header      32 bytes: version, date (YY MM DD), record count (4),
//               header length (2), record length (2), zeros, change counter
//   descriptors 32 bytes per field: name (11, zero padded, upper case),
//               type (1), zeros (4), width (1), decimals (1), zeros (14)
//   terminator  one byte 0x0D, counted in the header length
//   records     deletion byte (' ' live, '*' deleted), then each field at its
//               width: character fields left-aligned and blank padded, numeric
//               fields right-aligned decimal text.
//
// No end-of-file byte (0x1A) is written: a file ends with its last record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvora::dbf {

inline constexpr std::uint8_t kVersion = 0x03;
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::uint8_t kHeaderTerminator = 0x0D;
inline constexpr char kLiveMark = ' ';
inline constexpr char kDeletedMark = '*';
inline constexpr std::size_t kFieldNameSize = 11;
inline constexpr std::size_t kMaxFields = 128;

// Header offsets.
inline constexpr std::size_t kOffVersion = 0;
inline constexpr std::size_t kOffYear = 1;    // year - 1900, modulo 256
inline constexpr std::size_t kOffMonth = 2;
inline constexpr std::size_t kOffDay = 3;
inline constexpr std::size_t kOffRecordCount = 4;
inline constexpr std::size_t kOffHeaderLength = 8;
inline constexpr std::size_t kOffRecordLength = 10;
inline constexpr std::size_t kOffChangeCounter = 31;

// Descriptor offsets.
inline constexpr std::size_t kOffFieldName = 0;
inline constexpr std::size_t kOffFieldType = 11;
inline constexpr std::size_t kOffFieldWidth = 16;
inline constexpr std::size_t kOffFieldDecimals = 17;

inline constexpr std::size_t header_length(std::size_t fields) {
  return kHeaderSize + kDescriptorSize * fields + 1;
}

inline std::uint16_t get_u16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void put_u16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_u32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace zelvora::dbf
