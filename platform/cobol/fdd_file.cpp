// Reading an FDD file: each key once, every value checked; relative paths are
// taken from the FDD file's folder.
#include "fdd_file.h"

#include <cstdio>
#include <fstream>

namespace cobolaccess {

namespace {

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
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string resolved(const std::string& folder, const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    return folder + "/" + path;
}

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

} // namespace

bool readFddFile(const std::string& path, FddOptions* options, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open the FDD file " + path;
        return false;
    }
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
        if (seen.find("|" + key + "|") != std::string::npos)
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
                                                {"line-sequential", Organization::LineSequential}},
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
    return true;
}

} // namespace cobolaccess
