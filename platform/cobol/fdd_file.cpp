// Reading an FDD file: each key once, every value checked; relative paths are
// taken from the FDD file's folder.
#include "fdd_file.h"

#include "bounded_file.h"
#include "code_page.h"

#include <cstdio>
#include <sstream>

namespace cobolaccess {

namespace {

// The carriage return counts as blank because the file is opened in binary mode, where lines
// ending in CR LF keep their CR. A string of blanks only gives an empty one.
std::string trimmed(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

std::string folderOf(const std::string& path)
{
    // "conf/a.fdd" gives "conf", "a.fdd" gives ".", and "/a.fdd" gives "/" because the slash
    // itself is kept when it is the first character.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string resolved(const std::string& folder, const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return folder + "/" + path;
}

// Matches the exact spelling, case included. When nothing matches, *out keeps its earlier value
// and the caller reports the bad value.
template <typename T>
bool choose(const std::string& value, std::initializer_list<std::pair<const char*, T>> choices, T* out)
{
    for (const auto& c : choices)
        if (value == c.first) {
            *out = c.second;
            return true;
        }
    return false;
}

// A whole number from low to high, or false.
bool wholeValue(const std::string& value, int64_t low, int64_t high, int64_t* out)
{
    // Reads value[0] without a length check, so the value must not be empty; readFddFile refuses
    // empty values before it gets here.
    size_t i = value[0] == '-' || value[0] == '+' ? 1 : 0;
    // Refuses a lone sign. At most 15 digits, leading zeros included, keep n below 10^15, so the
    // loop cannot overflow.
    if (i == value.size() || value.size() - i > 15)
        return false;
    int64_t n = 0;
    for (; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9')
            return false;
        n = n * 10 + (value[i] - '0');
    }
    if (value[0] == '-')
        n = -n;
    if (n < low || n > high)
        return false;
    *out = n;
    return true;
}

bool byteOrder(const std::string& value, ByteOrder* out)
{
    return choose<ByteOrder>(value, {{"big", ByteOrder::Big}, {"little", ByteOrder::Little}}, out);
}

bool yesNo(const std::string& value, bool* out)
{
    return choose<bool>(value, {{"yes", true}, {"no", false}}, out);
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

} // namespace

bool readFddFile(const std::string& path, FddOptions* options, std::string* error)
{
    std::string whole;
    if (!readBoundedFile(path, "FDD file", kMostFddBytes, &whole, error))
        return false;
    std::istringstream in(whole);
    const std::string folder = folderOf(path);
    std::string seen = "|";
    std::string line;
    int number = 0;
    auto refuse = [&](const std::string& why) {
        *error = path + ", line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3); // a UTF-8 byte order mark
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            return refuse("expected \"key = value\"");
        const std::string key = trimmed(text.substr(0, eq));
        const std::string value = trimmed(text.substr(eq + 1));
        if (key.empty())
            return refuse("a value without a key");
        if (key != "segment" && seen.find("|" + key + "|") != std::string::npos)
            return refuse("the key '" + key + "' is given twice");
        if (value.empty())
            return refuse("the key '" + key + "' has no value");
        bool good = true;
        if (key == "data")
            options->dataPath = resolved(folder, value);
        else if (key == "copybook")
            options->copybookPath = resolved(folder, value);
        else if (key == "organization")
            good = choose<Organization>(value, {{"fixed", Organization::Fixed},
                                                {"line-sequential", Organization::LineSequential},
                                                {"variable", Organization::Variable},
                                                {"variable-blocked", Organization::VariableBlocked}},
                                        &options->organization);
        else if (key == "alphabet")
            good = choose<Alphabet>(value, {{"ascii", Alphabet::Ascii}, {"ebcdic", Alphabet::Ebcdic}},
                                    &options->alphabet);
        else if (key == "source-format")
            good = choose<SourceFormat>(value, {{"fixed", SourceFormat::Fixed}, {"free", SourceFormat::Free}},
                                        &options->sourceFormat);
        else if (key == "binary-size")
            good = choose<BinarySize>(value, {{"1-2-4-8", BinarySize::Size1248}, {"2-4-8", BinarySize::Size248}},
                                      &options->binarySize);
        else if (key == "native-binary-size")
            good = choose<BinarySize>(value, {{"1-2-4-8", BinarySize::Size1248}, {"2-4-8", BinarySize::Size248}},
                                      &options->nativeBinarySize);
        else if (key == "overpunch")
            good = choose<Overpunch>(value, {{"ascii", Overpunch::Ascii}, {"ebcdic-letters", Overpunch::EbcdicLetters}},
                                     &options->overpunch);
        else if (key == "bad-data")
            good = choose<BadData>(value, {{"fail", BadData::Fail}, {"null", BadData::Null}, {"skip", BadData::Skip}},
                                   &options->badData);
        else if (key == "large-binary-size")
            good = choose<bool>(value, {{"smallest", false}, {"16", true}}, &options->largeBinary16);
        else if (key == "national-byte-order")
            good = byteOrder(value, &options->nationalByteOrder);
        else if (key == "native-byte-order")
            good = byteOrder(value, &options->nativeByteOrder);
        else if (key == "float-format") {
            good = choose<FloatFormat>(value, {{"ibm-hex", FloatFormat::IbmHex}, {"ieee-big", FloatFormat::IeeeBig},
                                               {"ieee-little", FloatFormat::IeeeLittle}},
                                       &options->floatFormat);
            options->floatFormatGiven = true;
        } else if (key == "variable-size-occurs")
            good = yesNo(value, &options->variableSizeOccurs);
        else if (key == "rdw-byte-order")
            good = byteOrder(value, &options->rdwByteOrder);
        else if (key == "rdw-adjustment" || key == "bdw-adjustment") {
            int64_t n = 0;
            good = wholeValue(value, -65535, 65535, &n);
            (key == "rdw-adjustment" ? options->rdwAdjustment : options->bdwAdjustment) = int32_t(n);
        } else if (key == "record-length-field")
            options->recordLengthField = upper(value);
        else if (key == "record-length-adjustment")
            good = wholeValue(value, -(int64_t(1) << 24), int64_t(1) << 24, &options->recordLengthAdjustment);
        else if (key == "file-start-offset" || key == "file-end-offset") {
            int64_t n = 0;
            good = wholeValue(value, 0, int64_t(1) << 50, &n);
            (key == "file-start-offset" ? options->fileStartOffset : options->fileEndOffset) = uint64_t(n);
        } else if (key == "code-page") {
            options->codePage = upper(value);
            std::string why;
            if (!openCodePage(options->codePage, options, &why))
                return refuse(why);
        } else if (key == "segment-field")
            options->segmentField = upper(value);
        else if (key == "segment") {
            const size_t colon = value.rfind(':');
            if (colon == std::string::npos || trimmed(value.substr(0, colon)).empty() ||
                trimmed(value.substr(colon + 1)).empty())
                return refuse("expected \"segment = VALUE : GROUP\"");
            SegmentGroup g{trimmed(value.substr(0, colon)), upper(trimmed(value.substr(colon + 1)))};
            for (const SegmentGroup& other : options->segments)
                if (other.value == g.value)
                    return refuse("the segment value '" + g.value + "' is given twice");
            options->segments.push_back(g);
        } else if (key == "segment-other")
            good = choose<bool>(value, {{"skip", true}, {"error", false}}, &options->segmentOtherSkip);
        else if (key == "redefines")
            good = choose<bool>(value, {{"first", false}, {"all", true}}, &options->redefinesAll);
        else if (key == "copybook-path") {
            // Folders separated by ":", each relative to the FDD file's folder.
            for (size_t from = 0; from <= value.size();) {
                size_t to = value.find(':', from);
                if (to == std::string::npos)
                    to = value.size();
                const std::string place = trimmed(value.substr(from, to - from));
                if (place.empty())
                    return refuse("the key 'copybook-path' has an empty folder");
                options->copybookFolders.push_back(resolved(folder, place));
                from = to + 1;
            }
        }
        else
            return refuse("unknown key '" + key + "'");
        if (!good)
            return refuse("'" + value + "' is not a value of '" + key + "'");
        seen += key + "|";
    }
    for (const char* required : {"data", "organization", "alphabet", "copybook"})
        if (seen.find(std::string("|") + required + "|") == std::string::npos) {
            *error = path + ": the key '" + required + "' is missing";
            return false;
        }
    auto conflict = [&](const std::string& why) {
        *error = path + ": " + why;
        return false;
    };
    if (!options->floatFormatGiven)
        options->floatFormat = options->alphabet == Alphabet::Ebcdic ? FloatFormat::IbmHex : FloatFormat::IeeeLittle;
    if (options->nativeByteOrder == ByteOrder::Default)
        options->nativeByteOrder = options->alphabet == Alphabet::Ebcdic ? ByteOrder::Big : ByteOrder::Little;
    if (!options->recordLengthField.empty() && options->organization != Organization::Fixed)
        return conflict("the key 'record-length-field' needs 'organization = fixed'");
    if (seen.find("|record-length-adjustment|") != std::string::npos && options->recordLengthField.empty())
        return conflict("the key 'record-length-adjustment' needs 'record-length-field'");
    if (options->segmentField.empty() != options->segments.empty())
        return conflict("the keys 'segment-field' and 'segment' go together");
    if (seen.find("|segment-other|") != std::string::npos && options->segmentField.empty())
        return conflict("the key 'segment-other' needs 'segment-field'");
    return true;
}

} // namespace cobolaccess
