// The tables of the vector UTF-8 checks (CheckUtf8Avx2, CheckUtf8Avx512),
// after Keiser and Lemire ("Validating UTF-8 in less than one instruction
// per byte", 2021): each byte, with the one before it, is looked up by
// its high and low half-bytes in three 16-entry tables whose entries are
// sets of faults; a fault present in all three is real. The sequences
// longer than two bytes are then held to their continuation bytes by
// where the leads two and three places back are. The one change to the
// usual tables: surrogate halves in three bytes (ED A0..BF) are accepted,
// as DecodeUtf8 accepts them.
#pragma once

namespace refkanji::utf8_check_tables {

constexpr unsigned char kTooShort = 1 << 0;     // 11______ 0_______ or 11______ 11______
constexpr unsigned char kTooLong = 1 << 1;      // 0_______ 10______
constexpr unsigned char kOverlong3 = 1 << 2;    // 11100000 100_____
constexpr unsigned char kTooLarge = 1 << 3;     // 11110100 1001____, 11110100 101_____,
                                                // 11110101+ 1001____ or 101_____
constexpr unsigned char kOverlong2 = 1 << 5;    // 1100000_ 10______
constexpr unsigned char kTooLarge1000 = 1 << 6; // 11110101+ 1000____
constexpr unsigned char kOverlong4 = 1 << 6;    // 11110000 1000____
constexpr unsigned char kTwoContinuations = 1 << 7;  // 10______ 10______
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoContinuations;
// In the entry of every continuation byte.
constexpr unsigned char kAfterLead = kTooLong | kOverlong2 | kTwoContinuations;
// A low half of 5 or more: a four-byte lead there (F5..FF) is too large.
constexpr unsigned char kLowFiveUp = kCarry | kTooLarge | kTooLarge1000;

// The tables, by the high half of the byte before, its low half, and
// the high half of the byte itself.
constexpr unsigned char kByte1High[16] = {
    // 0_______: ASCII
    kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
    // 10______: continuation
    kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,
    // 110_____, 1110____, 1111____: leads
    kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
};
constexpr unsigned char kByte1Low[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,  // ____0000
    kCarry | kOverlong2,                            // ____0001
    kCarry, kCarry,                                 // ____0010, ____0011
    kCarry | kTooLarge,                             // ____0100
    kLowFiveUp, kLowFiveUp, kLowFiveUp,             // ____0101 to ____0111
    kLowFiveUp, kLowFiveUp, kLowFiveUp,             // ____1000 to ____1010
    kLowFiveUp, kLowFiveUp, kLowFiveUp, kLowFiveUp, kLowFiveUp,  // ____1011 to ____1111
};
constexpr unsigned char kByte2High[16] = {
    // 0_______: ASCII
    kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
    // 1000____, 1001____, 101_____: continuation
    kAfterLead | kOverlong3 | kTooLarge1000 | kOverlong4, kAfterLead | kOverlong3 | kTooLarge,
    kAfterLead | kTooLarge, kAfterLead | kTooLarge,
    // 11______: lead
    kTooShort, kTooShort, kTooShort, kTooShort,
};

}  // namespace refkanji::utf8_check_tables
