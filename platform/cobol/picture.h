// The PICTURE string of an elementary item: what it stores and its size.
// Functions returning bool return true when they worked.
#pragma once

#include <cstdint>
#include <string>

namespace cobolaccess {

struct Picture {
    bool numeric = false; // 9, S, V and P only
    bool isSigned = false;
    uint32_t digits = 0;  // 9s of a numeric picture
    int32_t scale = 0;    // see FieldLayout::scale
    uint32_t characters = 0; // bytes as text (alphanumeric and edited pictures), or of the digits
    bool national = false;   // N: characters of two bytes
    int32_t pointAt = -1;    // a signed number with a stored ".": its byte among the digits
};

// False with the reason in *error.
bool parsePicture(const std::string& text, Picture* picture, std::string* error);

} // namespace cobolaccess
