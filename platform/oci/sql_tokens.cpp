// Splitting SQL text into the tokens the stand-in reads statements by.
#include "sql_tokens.h"

#include <algorithm>
#include <cctype>

namespace ocistandin {

std::vector<Token> tokenize(const std::string& sql)
{
    std::vector<Token> out;
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (sql.compare(i, 2, "--") == 0) {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (sql.compare(i, 2, "/*") == 0) {
            size_t close = sql.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
        } else if (c == '"' || c == '\'') {
            std::string text;
            size_t j = i + 1;
            for (; j < n; ++j) {
                if (sql[j] == static_cast<char>(c)) {
                    if (j + 1 < n && sql[j + 1] == static_cast<char>(c)) {
                        text += sql[j++];
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            out.push_back({c == '"' ? Token::Quoted : Token::Text, text, text, i, std::min(j + 1, n)});
            i = j + 1;
        } else if (c == ':' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            size_t j = i + 1;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j])))
                ++j;
            out.push_back({Token::Placeholder, sql.substr(i + 1, j - i - 1), std::string(), i, j});
            i = j;
        } else if (std::isalnum(c) || c == '_' || c >= 0x80) {
            std::string word, raw;
            const size_t begin = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_' || sql[i] == '$'
                             || static_cast<unsigned char>(sql[i]) >= 0x80)) {
                raw += sql[i];
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
            }
            out.push_back({Token::Word, word, raw, begin, i});
        } else {
            out.push_back({Token::Symbol, std::string(1, static_cast<char>(c)), std::string(), i, i + 1});
            ++i;
        }
    }
    return out;
}

bool isSymbol(const std::vector<Token>& t, size_t i, char c)
{
    return i < t.size() && t[i].kind == Token::Symbol && t[i].text[0] == c;
}

bool isWord(const std::vector<Token>& t, size_t i, const char* w)
{
    return i < t.size() && t[i].kind == Token::Word && t[i].text == w;
}

} // namespace ocistandin
