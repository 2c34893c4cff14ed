#include "engine/io/key_table.h"

namespace qrn {

const KeyTable& game_key_table()
{
    // The values only have to match the game's enciphered data files.
    static constexpr KeyTable table = {
        0xF5606615, 0x950E87D7, 0x9E6B6CF8, 0x2C61275C, 0x042DB923, 0x1F00BCA0, 0xA9EAB706, 0x6DBCA290,
        0x30CFFDDA, 0x4C10A4FE, 0xC4FD394D, 0xF26FFF4C, 0x786A6D2D, 0x6814A2BC, 0x6C8042C5, 0xA26B351E,
        0xBC051C6C, 0x54760E7F, 0xA5A4666D, 0xD4C08880, 0xEED8F1E7, 0x29610AE0, 0xFE5213E5, 0xC34BD8E2,
        0xE9FB123D, 0x6C50AFB6, 0xA2AA0B9D, 0x6F28D015, 0xEBAC94AF, 0x4E385994, 0xADBA52CE, 0x194F9545,
    };
    return table;
}

}  // namespace qrn
