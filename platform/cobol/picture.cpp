// PICTURE strings: symbols with repeat counts "(n)". A picture of 9, S, V and
// P is a number; X, A and the editing symbols make a text of as many bytes as
// the picture has symbols.
#include "picture.h"

#include <cctype>
#include <cstring>

namespace cobolaccess {

namespace {
constexpr uint32_t kMaxSymbols = 1u << 20;
}

bool parsePicture(const std::string& text, Picture* picture, std::string* error)
{
    // Expand repeat counts first: "S9(3)V9(2)" -> "S999V99".
    std::string symbols;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = char(std::toupper(static_cast<unsigned char>(text[i])));
        if (c == '(') {
            size_t j = i + 1;
            uint32_t count = 0;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && count <= kMaxSymbols)
                count = count * 10 + uint32_t(text[j++] - '0');
            if (symbols.empty() || j == i + 1 || j >= text.size() || text[j] != ')' || count == 0 ||
                count > kMaxSymbols) {
                *error = "the picture '" + text + "' has a bad repeat count";
                return false;
            }
            symbols.append(count - 1, symbols.back());
            i = j;
            continue;
        }
        symbols += c;
        if (symbols.size() > kMaxSymbols) {
            *error = "the picture '" + text + "' is too long";
            return false;
        }
    }
    if (symbols.empty()) {
        *error = "an empty picture";
        return false;
    }
    if (symbols.find_first_not_of('N') == std::string::npos) {
        picture->numeric = false;
        picture->national = true;
        picture->characters = uint32_t(symbols.size());
        return true;
    }
    if (symbols.find('N') != std::string::npos && symbols.find_first_not_of("NB") == std::string::npos) {
        *error = "the picture '" + text + "' mixes N with B; a national item is read as N only";
        return false;
    }
    // A sign in an edited picture of digits and one ".": the digits are stored
    // with the point between them and read as the signed number they hold.
    size_t pointAt = std::string::npos;
    if (symbols[0] == 'S' && symbols.find_first_not_of("S9VP") != std::string::npos &&
        symbols.find_first_of("XA") == std::string::npos) {
        pointAt = symbols.find('.');
        if (symbols.find_first_not_of("S9.") != std::string::npos || symbols.find('.', pointAt + 1) != std::string::npos) {
            *error = "the picture '" + text + "' has S with editing symbols; a signed edited picture is read as S, "
                     "9s and one \".\"";
            return false;
        }
        symbols[pointAt] = 'V';
    }
    bool numeric = true;
    bool text_ = false;
    for (char c : symbols) {
        if (c == 'X' || c == 'A')
            text_ = true;
        else if (c != '9' && c != 'S' && c != 'V' && c != 'P')
            numeric = false;
    }
    if (text_ || !numeric) {
        // Alphanumeric or edited: stored as characters.
        for (char c : symbols)
            if (!std::strchr("XA9SVPBZ0/,.+-*$CRDEN", c)) {
                *error = "the picture '" + text + "' holds the symbol '" + std::string(1, c) + "'";
                return false;
            }
        uint32_t n = 0;
        for (char c : symbols) {
            if (c == 'S' || c == 'V' || c == 'P') {
                if (text_ && c == 'S') {
                    *error = "the picture '" + text + "' mixes S with characters";
                    return false;
                }
                continue;
            }
            ++n;
        }
        picture->numeric = false;
        picture->characters = n;
        return true;
    }
    // Numeric: [S] then 9, P and at most one V.
    size_t i = 0;
    picture->isSigned = symbols[0] == 'S';
    if (picture->isSigned)
        ++i;
    uint32_t digits = 0;
    uint32_t afterPoint = 0;
    uint32_t leftP = 0;
    uint32_t rightP = 0;
    bool point = false;
    for (; i < symbols.size(); ++i) {
        const char c = symbols[i];
        if (c == 'S') {
            *error = "the picture '" + text + "' has S other than first";
            return false;
        }
        if (c == 'V') {
            if (point) {
                *error = "the picture '" + text + "' has two V";
                return false;
            }
            point = true;
        } else if (c == '9') {
            if (rightP) {
                *error = "the picture '" + text + "' has 9 after P";
                return false;
            }
            ++digits;
            if (point)
                ++afterPoint;
        } else { // P
            if (digits == 0)
                ++leftP;
            else if (!point)
                ++rightP;
            else {
                *error = "the picture '" + text + "' has P after the decimal point";
                return false;
            }
        }
    }
    if (digits == 0) {
        *error = "the picture '" + text + "' has no digit";
        return false;
    }
    if (leftP && rightP) {
        *error = "the picture '" + text + "' has P on both sides";
        return false;
    }
    if (digits > 38) {
        *error = "the picture '" + text + "' has more than 38 digits";
        return false;
    }
    // A P is a digit position too: the scale stays within what 38 positions
    // give, as compilers hold it.
    if (digits + leftP + rightP > 38) {
        *error = "the picture '" + text + "' has more than 38 digit positions (9s and Ps)";
        return false;
    }
    picture->numeric = true;
    picture->digits = digits;
    // PP99 (or VPP99): the point lies before the Ps; 99PP: zeros follow.
    picture->scale = leftP ? int32_t(digits + leftP) : rightP ? -int32_t(rightP) : int32_t(afterPoint);
    picture->characters = digits;
    if (pointAt != std::string::npos) {
        picture->pointAt = int32_t(pointAt - 1); // after the S
        picture->characters = digits + 1;
    }
    return true;
}

} // namespace cobolaccess
