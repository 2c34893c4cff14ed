#pragma once

#include <cstdint>

// The key codes of the keyboard state (one byte per code, non-zero while the key is
// down): the 144 named codes, as (name without the DIK_ prefix, code), in code
// order. One list serves the constants below, the key names of the engine and the
// map from SDL scan codes.
#define DINPUT8_KEY_LIST(ENTRY)                                                                        \
    ENTRY(ESCAPE, 0x01) ENTRY(1, 0x02) ENTRY(2, 0x03) ENTRY(3, 0x04) ENTRY(4, 0x05) ENTRY(5, 0x06) ENTRY(6, 0x07) ENTRY(7, 0x08)   \
    ENTRY(8, 0x09) ENTRY(9, 0x0A) ENTRY(0, 0x0B) ENTRY(MINUS, 0x0C) ENTRY(EQUALS, 0x0D) ENTRY(BACK, 0x0E) ENTRY(TAB, 0x0F)     \
    ENTRY(Q, 0x10) ENTRY(W, 0x11) ENTRY(E, 0x12) ENTRY(R, 0x13) ENTRY(T, 0x14) ENTRY(Y, 0x15) ENTRY(U, 0x16) ENTRY(I, 0x17)        \
    ENTRY(O, 0x18) ENTRY(P, 0x19) ENTRY(LBRACKET, 0x1A) ENTRY(RBRACKET, 0x1B) ENTRY(RETURN, 0x1C) ENTRY(LCONTROL, 0x1D)   \
    ENTRY(A, 0x1E) ENTRY(S, 0x1F) ENTRY(D, 0x20) ENTRY(F, 0x21) ENTRY(G, 0x22) ENTRY(H, 0x23) ENTRY(J, 0x24) ENTRY(K, 0x25)        \
    ENTRY(L, 0x26) ENTRY(SEMICOLON, 0x27) ENTRY(APOSTROPHE, 0x28) ENTRY(GRAVE, 0x29) ENTRY(LSHIFT, 0x2A)              \
    ENTRY(BACKSLASH, 0x2B) ENTRY(Z, 0x2C) ENTRY(X, 0x2D) ENTRY(C, 0x2E) ENTRY(V, 0x2F) ENTRY(B, 0x30) ENTRY(N, 0x31)           \
    ENTRY(M, 0x32) ENTRY(COMMA, 0x33) ENTRY(PERIOD, 0x34) ENTRY(SLASH, 0x35) ENTRY(RSHIFT, 0x36) ENTRY(MULTIPLY, 0x37)    \
    ENTRY(LMENU, 0x38) ENTRY(SPACE, 0x39) ENTRY(CAPITAL, 0x3A) ENTRY(F1, 0x3B) ENTRY(F2, 0x3C) ENTRY(F3, 0x3D)             \
    ENTRY(F4, 0x3E) ENTRY(F5, 0x3F) ENTRY(F6, 0x40) ENTRY(F7, 0x41) ENTRY(F8, 0x42) ENTRY(F9, 0x43) ENTRY(F10, 0x44)           \
    ENTRY(NUMLOCK, 0x45) ENTRY(SCROLL, 0x46) ENTRY(NUMPAD7, 0x47) ENTRY(NUMPAD8, 0x48) ENTRY(NUMPAD9, 0x49)            \
    ENTRY(SUBTRACT, 0x4A) ENTRY(NUMPAD4, 0x4B) ENTRY(NUMPAD5, 0x4C) ENTRY(NUMPAD6, 0x4D) ENTRY(ADD, 0x4E)              \
    ENTRY(NUMPAD1, 0x4F) ENTRY(NUMPAD2, 0x50) ENTRY(NUMPAD3, 0x51) ENTRY(NUMPAD0, 0x52) ENTRY(DECIMAL, 0x53)           \
    ENTRY(OEM_102, 0x56) ENTRY(F11, 0x57) ENTRY(F12, 0x58) ENTRY(F13, 0x64) ENTRY(F14, 0x65) ENTRY(F15, 0x66)              \
    ENTRY(KANA, 0x70) ENTRY(ABNT_C1, 0x73) ENTRY(CONVERT, 0x79) ENTRY(NOCONVERT, 0x7B) ENTRY(YEN, 0x7D)                \
    ENTRY(ABNT_C2, 0x7E) ENTRY(NUMPADEQUALS, 0x8D) ENTRY(PREVTRACK, 0x90) ENTRY(AT, 0x91) ENTRY(COLON, 0x92)          \
    ENTRY(UNDERLINE, 0x93) ENTRY(KANJI, 0x94) ENTRY(STOP, 0x95) ENTRY(AX, 0x96) ENTRY(UNLABELED, 0x97)                 \
    ENTRY(NEXTTRACK, 0x99) ENTRY(NUMPADENTER, 0x9C) ENTRY(RCONTROL, 0x9D) ENTRY(MUTE, 0xA0) ENTRY(CALCULATOR, 0xA1)   \
    ENTRY(PLAYPAUSE, 0xA2) ENTRY(MEDIASTOP, 0xA4) ENTRY(VOLUMEDOWN, 0xAE) ENTRY(VOLUMEUP, 0xB0) ENTRY(WEBHOME, 0xB2)  \
    ENTRY(NUMPADCOMMA, 0xB3) ENTRY(DIVIDE, 0xB5) ENTRY(SYSRQ, 0xB7) ENTRY(RMENU, 0xB8) ENTRY(PAUSE, 0xC5)              \
    ENTRY(HOME, 0xC7) ENTRY(UP, 0xC8) ENTRY(PRIOR, 0xC9) ENTRY(LEFT, 0xCB) ENTRY(RIGHT, 0xCD) ENTRY(END, 0xCF)             \
    ENTRY(DOWN, 0xD0) ENTRY(NEXT, 0xD1) ENTRY(INSERT, 0xD2) ENTRY(DELETE, 0xD3) ENTRY(LWIN, 0xDB) ENTRY(RWIN, 0xDC)        \
    ENTRY(APPS, 0xDD) ENTRY(POWER, 0xDE) ENTRY(SLEEP, 0xDF) ENTRY(WAKE, 0xE3) ENTRY(WEBSEARCH, 0xE5)                   \
    ENTRY(WEBFAVORITES, 0xE6) ENTRY(WEBREFRESH, 0xE7) ENTRY(WEBSTOP, 0xE8) ENTRY(WEBFORWARD, 0xE9)                 \
    ENTRY(WEBBACK, 0xEA) ENTRY(MYCOMPUTER, 0xEB) ENTRY(MAIL, 0xEC) ENTRY(MEDIASELECT, 0xED)

namespace dinput8 {

#define DINPUT8_KEY_CONSTANT(name, code) inline constexpr std::uint8_t DIK_##name = code;
DINPUT8_KEY_LIST(DINPUT8_KEY_CONSTANT)
#undef DINPUT8_KEY_CONSTANT

// The number of named key codes.
inline constexpr int kNamedKeyCount = 0
#define DINPUT8_KEY_COUNT(name, code) +1
    DINPUT8_KEY_LIST(DINPUT8_KEY_COUNT)
#undef DINPUT8_KEY_COUNT
    ;
static_assert(kNamedKeyCount == 144);

// The name of a named key code without its DIK_ prefix ("ESCAPE", "LMENU"), or null
// for a code without a name.
const char* key_code_name(std::uint32_t code) noexcept;

}  // namespace dinput8
