// Splitting copybook source into words. Fixed form: columns 1-6 are the
// sequence area, column 7 the indicator ("*", "/" comment, "D" debugging line,
// "-" continuation), columns 8-72 the text; a hand-made copybook whose
// entries start in column 7 (a digit or another letter there) is read from
// column 7. Free form: the whole line. "*>" starts a comment in both.
#include "copybook_tokens.h"

#include <cctype>

namespace cobolaccess {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; }

} // namespace

bool tokenizeCopybook(const std::string& text, SourceFormat form, std::vector<Token>* tokens, std::string* error)
{
    int column7Line = 0;
    return tokenizeCopybook(
        text, form, 1, [](int n) { return "line " + std::to_string(n); }, tokens, &column7Line, error);
}

bool tokenizeCopybook(const std::string& text, SourceFormat form, int firstLine,
                      const std::function<std::string(int)>& where, std::vector<Token>* tokens, int* column7Line,
                      std::string* error)
{
    size_t pos = 0;
    int lineNumber = firstLine - 1;
    char openQuote = 0; // a literal continued on the next line
    *column7Line = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        bool continuation = false;
        if (form == SourceFormat::Fixed) {
            if (line.size() < 7)
                continue;
            const char indicator = line[6];
            if (indicator == '*' || indicator == '/' || indicator == 'D' || indicator == 'd')
                continue;
            size_t from = 7;
            if (indicator == '-') {
                continuation = true;
            } else if (std::isalnum(static_cast<unsigned char>(indicator))) {
                from = 6; // the entry starts in column 7
                if (!*column7Line)
                    *column7Line = lineNumber;
            } else if (indicator != ' ') {
                *error = where(lineNumber) + ": '" + std::string(1, indicator) + "' is not an indicator of column 7";
                return false;
            }
            line = line.size() > 72 ? line.substr(from, 72 - from) : line.substr(from);
        }
        size_t i = 0;
        if (openQuote) {
            if (!continuation) {
                *error = where(lineNumber - 1) + ": a literal is not closed";
                return false;
            }
            while (i < line.size() && isSeparator(line[i]))
                ++i;
            if (i >= line.size() || line[i] != openQuote) {
                *error = where(lineNumber) + ": a continued literal must start with its quote";
                return false;
            }
            ++i;
            Token& t = tokens->back();
            while (i < line.size() && line[i] != openQuote)
                t.text += line[i++];
            if (i < line.size()) {
                ++i;
                openQuote = 0;
            }
        }
        while (i < line.size()) {
            const char c = line[i];
            if (isSeparator(c) || ((c == ',' || c == ';') && (i + 1 == line.size() || isSeparator(line[i + 1])))) {
                ++i;
                continue;
            }
            // "*>" comments; ">>" compiler directives take the rest of the line.
            if ((c == '*' || c == '>') && i + 1 < line.size() && line[i + 1] == '>')
                break;
            Token t;
            t.line = lineNumber;
            if (c == '"' || c == '\'') {
                t.literal = true;
                ++i;
                while (i < line.size() && line[i] != c)
                    t.text += line[i++];
                if (i < line.size())
                    ++i;
                else
                    openQuote = c;
                tokens->push_back(t);
                continue;
            }
            size_t j = i;
            while (j < line.size() && !isSeparator(line[j]) && line[j] != '"' && line[j] != '\'')
                ++j;
            std::string word = line.substr(i, j - i);
            i = j;
            bool period = false;
            if (word.size() > 1 && word.back() == '.') {
                word.pop_back();
                period = true;
            } else if (word == ".") {
                word.clear();
                period = true;
            }
            if (word.size() > 1 && (word.back() == ',' || word.back() == ';'))
                word.pop_back();
            if (!word.empty()) {
                for (char& ch : word)
                    ch = char(std::toupper(static_cast<unsigned char>(ch)));
                t.text = word;
                tokens->push_back(t);
            }
            if (period) {
                Token p;
                p.line = lineNumber;
                p.period = true;
                tokens->push_back(p);
            }
        }
    }
    if (openQuote) {
        *error = where(lineNumber) + ": a literal is not closed";
        return false;
    }
    return true;
}

} // namespace cobolaccess
