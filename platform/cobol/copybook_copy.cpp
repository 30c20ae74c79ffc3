// COPY name [OF|IN library] [SUPPRESS] [REPLACING a BY b ...]. : the member
// is looked for in the folder of the file that copies it, then in each
// copybook-path folder (in a subfolder named after the library when one is
// given), as the name stands, in lower case, and with the endings .cpy, .cbl
// and .cob. REPLACING operands are words, literals or ==pseudo-text==;
// LEADING and TRAILING replace a part of a word, and a pseudo-text word set
// off by colons (==:TAG:==) is replaced wherever it stands inside a word.
#include "copybook_copy.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace cobolaccess {
namespace copybook {

std::string lineWhere(const std::vector<SourceOrigin>& origins, int line)
{
    for (size_t i = origins.size(); i-- > 0;) {
        const SourceOrigin& o = origins[i];
        if (line >= o.first)
            return "line " + std::to_string(line - o.first + 1) + " of the member " + o.name + " (COPY at " +
                   lineWhere(origins, o.copiedAt) + ")";
    }
    return "line " + std::to_string(line);
}

namespace {

constexpr uint64_t kMaxText = uint64_t(64) << 20; // the copybook and all it copies
constexpr size_t kMaxDepth = 50;

bool isWord(const Token& t, const char* word) { return !t.literal && !t.period && t.text == word; }

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool sameToken(const Token& a, const Token& b)
{
    return a.literal == b.literal && a.period == b.period && a.text == b.text;
}

enum class Part { Whole, Leading, Trailing };

struct Replacing {
    Part part = Part::Whole;
    std::vector<Token> from;
    std::vector<Token> to;
    bool inWords = false; // ==:TAG:==
};

struct CopyStatement {
    int line = 0;
    std::string member;
    bool literal = false;
    std::string library;
    std::vector<Replacing> replacing;
};

struct Expander {
    const FddOptions& options;
    std::vector<SourceOrigin>* origins;
    std::vector<std::string>* warnings;
    std::string* error;
    int nextLine = 1;
    uint64_t textRead = 0;
    std::vector<std::string> chain; // the files being copied, the copybook first

    bool fail(int line, const std::string& why)
    {
        *error = lineWhere(*origins, line) + ": " + why;
        return false;
    }

    // The words of one file's text, its lines numbered from nextLine.
    bool words(const std::string& text, std::vector<Token>* out)
    {
        const int first = nextLine;
        int lines = 1;
        for (char c : text)
            lines += c == '\n';
        nextLine += lines;
        int column7 = 0;
        const auto where = [this](int n) { return lineWhere(*origins, n); };
        if (!tokenizeCopybook(text, options.sourceFormat, first, where, out, &column7, error))
            return false;
        if (column7)
            warnings->push_back(where(column7) +
                                ": the entries start in column 7 (no indicator there), read as starting there");
        return true;
    }

    // ==pseudo-text== from in[*i] on, or one word or literal.
    bool operand(const std::vector<Token>& in, size_t* i, int line, std::vector<Token>* out)
    {
        out->clear();
        if (*i >= in.size() || in[*i].period)
            return fail(line, "REPLACING without its operands");
        if (in[*i].literal || in[*i].text.compare(0, 2, "==") != 0) {
            out->push_back(in[(*i)++]);
            return true;
        }
        std::string text = in[*i].text.substr(2);
        for (;;) {
            const bool last = text.size() >= 2 && text.compare(text.size() - 2, 2, "==") == 0;
            if (last)
                text.erase(text.size() - 2);
            const Token& at = in[*i];
            if (at.period || at.literal) {
                out->push_back(at);
            } else if (!text.empty()) {
                Token t = at;
                const bool period = text.size() > 1 && text.back() == '.';
                t.text = period ? text.substr(0, text.size() - 1) : text;
                out->push_back(t);
                if (period) {
                    Token p = at;
                    p.text.clear();
                    p.period = true;
                    out->push_back(p);
                }
            }
            ++*i;
            if (last)
                return true;
            if (*i >= in.size())
                return fail(line, "==pseudo-text== without its closing ==");
            text = in[*i].literal || in[*i].period ? std::string() : in[*i].text;
        }
    }

    bool statement(const std::vector<Token>& in, size_t* i, CopyStatement* s)
    {
        s->line = in[*i].line;
        ++*i;
        if (*i >= in.size() || in[*i].period)
            return fail(s->line, "COPY without the name of its member");
        s->member = in[*i].text;
        s->literal = in[*i].literal;
        ++*i;
        if (*i < in.size() && (isWord(in[*i], "OF") || isWord(in[*i], "IN"))) {
            ++*i;
            if (*i >= in.size() || in[*i].period)
                return fail(s->line, "COPY " + s->member + " OF without the name of its library");
            s->library = in[(*i)++].text;
        }
        if (*i < in.size() && isWord(in[*i], "SUPPRESS"))
            ++*i;
        if (*i < in.size() && isWord(in[*i], "REPLACING")) {
            ++*i;
            while (*i < in.size() && !in[*i].period) {
                Replacing r;
                if (isWord(in[*i], "LEADING") || isWord(in[*i], "TRAILING")) {
                    r.part = in[*i].text == "LEADING" ? Part::Leading : Part::Trailing;
                    ++*i;
                }
                if (!operand(in, i, s->line, &r.from))
                    return false;
                if (*i >= in.size() || !isWord(in[*i], "BY"))
                    return fail(s->line, "COPY " + s->member + " REPLACING: an operand without BY after it");
                ++*i;
                if (!operand(in, i, s->line, &r.to))
                    return false;
                if (r.from.empty())
                    return fail(s->line, "COPY " + s->member + " REPLACING: an empty operand to replace");
                const bool oneWord = r.from.size() == 1 && !r.from[0].literal && !r.from[0].period;
                if (r.part != Part::Whole && (!oneWord || r.to.size() > 1 || (r.to.size() == 1 && r.to[0].period)))
                    return fail(s->line, "COPY " + s->member +
                                             " REPLACING LEADING or TRAILING: the operands must be single words");
                const std::string& w = r.from[0].text;
                r.inWords = r.part == Part::Whole && oneWord && w.size() > 2 && w.front() == ':' && w.back() == ':' &&
                            r.to.size() <= 1;
                s->replacing.push_back(std::move(r));
            }
        }
        if (*i >= in.size() || !in[*i].period)
            return fail(s->line, "COPY " + s->member + " without the period that ends it");
        ++*i;
        return true;
    }

    // The member's file, or false with the folders looked in.
    bool find(const CopyStatement& s, const std::string& folder, std::string* path)
    {
        std::vector<std::string> folders{folder};
        folders.insert(folders.end(), options.copybookFolders.begin(), options.copybookFolders.end());
        std::vector<std::string> names{s.member};
        if (!s.literal)
            names.push_back(lower(s.member));
        const char* const endings[] = {"", ".cpy", ".CPY", ".cbl", ".CBL", ".cob", ".COB"};
        std::string looked;
        for (const std::string& f : folders) {
            std::vector<std::string> places;
            if (s.library.empty()) {
                places.push_back(f);
            } else {
                places.push_back(f + "/" + s.library);
                places.push_back(f + "/" + lower(s.library));
            }
            for (const std::string& place : places) {
                looked += (looked.empty() ? "" : ", ") + place;
                for (const std::string& n : names)
                    for (const char* e : endings) {
                        const std::string candidate = n[0] == '/' ? n + e : place + "/" + n + e;
                        struct stat st;
                        if (::stat(candidate.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
                            *path = candidate;
                            return true;
                        }
                    }
            }
        }
        return fail(s.line, "COPY " + s.member + (s.library.empty() ? "" : " OF " + s.library) +
                                ": no such member (looked in " + looked + ")");
    }

    bool readMember(const CopyStatement& s, const std::string& path, std::string* text)
    {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return fail(s.line, "COPY " + s.member + ": " + path + " is not a file");
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return fail(s.line, "COPY " + s.member + ": cannot open " + path);
        const uint64_t room = kMaxText - textRead;
        text->resize(size_t(room) + 1);
        in.read(&(*text)[0], std::streamsize(room + 1));
        text->resize(size_t(in.gcount()));
        if (text->size() > room)
            return fail(s.line, "COPY " + s.member + ": the copybook and its members hold more than 64 MiB");
        if (in.bad())
            return fail(s.line, "COPY " + s.member + ": cannot read " + path);
        textRead += text->size();
        if (text->compare(0, 3, "\xEF\xBB\xBF") == 0)
            text->erase(0, 3); // a UTF-8 byte order mark
        return true;
    }

    // The member's words with the REPLACING phrase applied.
    static void replace(const std::vector<Replacing>& replacing, const std::vector<Token>& in,
                        std::vector<Token>* out)
    {
        for (size_t p = 0; p < in.size();) {
            bool done = false;
            for (const Replacing& r : replacing) {
                if (r.part == Part::Whole && !r.inWords) {
                    if (p + r.from.size() > in.size())
                        continue;
                    bool match = true;
                    for (size_t k = 0; k < r.from.size() && match; ++k)
                        match = sameToken(in[p + k], r.from[k]);
                    if (!match)
                        continue;
                    for (Token t : r.to) {
                        t.line = in[p].line;
                        out->push_back(t);
                    }
                    p += r.from.size();
                    done = true;
                    break;
                }
                const Token& t = in[p];
                const std::string& w = r.from[0].text;
                if (t.literal || t.period || t.text.size() < w.size())
                    continue;
                const std::string by = r.to.empty() ? std::string() : r.to[0].text;
                std::string text = t.text;
                if (r.part == Part::Leading && text.compare(0, w.size(), w) == 0)
                    text = by + text.substr(w.size());
                else if (r.part == Part::Trailing && text.compare(text.size() - w.size(), w.size(), w) == 0)
                    text = text.substr(0, text.size() - w.size()) + by;
                else if (r.inWords && text.find(w) != std::string::npos)
                    for (size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + by.size()))
                        text.replace(at, w.size(), by);
                else
                    continue;
                if (!text.empty()) {
                    Token changed = t;
                    changed.text = text;
                    out->push_back(changed);
                }
                ++p;
                done = true;
                break;
            }
            if (!done)
                out->push_back(in[p++]);
        }
    }

    // in's words with each COPY statement replaced by its member's words.
    bool expand(const std::vector<Token>& in, const std::string& folder, std::vector<Token>* out)
    {
        for (size_t i = 0; i < in.size();) {
            if (!isWord(in[i], "COPY")) {
                out->push_back(in[i++]);
                continue;
            }
            CopyStatement s;
            if (!statement(in, &i, &s))
                return false;
            std::string path;
            if (!find(s, folder, &path))
                return false;
            char canonical[PATH_MAX];
            const std::string real = ::realpath(path.c_str(), canonical) ? std::string(canonical) : path;
            for (const std::string& c : chain)
                if (c == real)
                    return fail(s.line, "COPY " + s.member + ": the member copies itself (" + real +
                                            " is already being copied)");
            if (chain.size() >= kMaxDepth)
                return fail(s.line, "COPY " + s.member + ": members copy members more than 50 deep");
            std::string text;
            if (!readMember(s, path, &text))
                return false;
            origins->push_back(SourceOrigin{nextLine, s.member, s.line});
            std::vector<Token> raw;
            if (!words(text, &raw))
                return false;
            std::vector<Token> replaced;
            replace(s.replacing, raw, &replaced);
            chain.push_back(real);
            if (!expand(replaced, folderOf(path), out))
                return false;
            chain.pop_back();
        }
        return true;
    }
};

} // namespace

bool copybookWords(const std::string& text, const FddOptions& options, std::vector<Token>* tokens,
                   std::vector<SourceOrigin>* origins, std::vector<std::string>* warnings, std::string* error)
{
    Expander e{options, origins, warnings, error, 1, 0, {}};
    e.textRead = text.size();
    std::vector<Token> own;
    if (!e.words(text, &own))
        return false;
    if (!options.copybookPath.empty()) {
        char canonical[PATH_MAX];
        e.chain.push_back(::realpath(options.copybookPath.c_str(), canonical) ? std::string(canonical)
                                                                                : options.copybookPath);
    }
    return e.expand(own, folderOf(options.copybookPath), tokens);
}

} // namespace copybook
} // namespace cobolaccess
