// Fast scans over bytes, the building blocks of the UTF-8 byte path.
//
// Each has a plain byte loop beside it (the *Plain functions), which is
// what it must equal; the fuzz target of the byte path holds them equal.
// On x86-64 the scans use SSE2, part of every x86-64 processor; elsewhere
// (the 32-bit Windows build) they test eight bytes at a time in a 64-bit
// word.
#pragma once

#include <cstddef>

namespace refkanji {

// How many bytes at the start of [p, p + n) are below 80 (ASCII).
std::size_t AsciiPrefix(const unsigned char* p, std::size_t n);
std::size_t AsciiPrefixPlain(const unsigned char* p, std::size_t n);

// How many bytes at the start of [p, p + n) are printable ASCII, 20..7E.
std::size_t PrintablePrefix(const unsigned char* p, std::size_t n);
std::size_t PrintablePrefixPlain(const unsigned char* p, std::size_t n);

}  // namespace refkanji
