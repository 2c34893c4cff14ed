#include "platform/dinput8/dinput8.h"

namespace dinput8 {

const DIDATAFORMAT c_dfDIKeyboard{sizeof(DIDATAFORMAT), 0, DIDF_RELAXIS, 256, 256};
const DIDATAFORMAT c_dfDIMouse2{sizeof(DIDATAFORMAT), 0, DIDF_RELAXIS, sizeof(DIMOUSESTATE2), 11};
const DIDATAFORMAT c_dfDIJoystick2{sizeof(DIDATAFORMAT), 0, DIDF_ABSAXIS, sizeof(DIJOYSTATE2), 164};

const char* key_code_name(std::uint32_t code) noexcept
{
    switch (code) {
#define DINPUT8_KEY_NAME(name, value) \
    case value:                       \
        return #name;
        DINPUT8_KEY_LIST(DINPUT8_KEY_NAME)
#undef DINPUT8_KEY_NAME
    default:
        return nullptr;
    }
}

}  // namespace dinput8
