// The scan of a COBOL program for its first file: words and literals of the
// program text (comments, sequence and indicator areas left out), then the
// SELECT entry and the FD entry of that file.
#include "program_record.h"

#include <QStringList>
#include <QVector>

namespace {

struct Token {
    QString text;  // upper case for words; literals without their quotes
    bool literal = false;
    bool period = false; // the separator period ending an entry
    int line = 0;        // 0-based
    int column = 0;      // 0-based in the original line
    int end = 0;         // one past the last column
};

// The columns of a line that hold program text; empty for a comment line.
void codeArea(const QString& line, bool freeForm, int* from, int* to)
{
    *from = 0;
    *to = line.size();
    if (freeForm) {
        if (line.trimmed().startsWith(QLatin1String(">>")) || line.trimmed().startsWith(QLatin1Char('*')))
            *to = 0;
        return;
    }
    if (line.size() < 7) {
        *to = 0;
        return;
    }
    const QChar indicator = line.at(6);
    if (indicator == QLatin1Char('*') || indicator == QLatin1Char('/') || indicator.toUpper() == QLatin1Char('D') ||
        line.mid(7).trimmed().startsWith(QLatin1String(">>"))) {
        *to = 0;
        return;
    }
    *from = 7;
    *to = qMin(line.size(), 72);
}

QVector<Token> tokenize(const QStringList& lines, bool freeForm)
{
    QVector<Token> tokens;
    for (int l = 0; l < lines.size(); ++l) {
        const QString& line = lines[l];
        int i, to;
        codeArea(line, freeForm, &i, &to);
        while (i < to) {
            const QChar c = line.at(i);
            if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';')) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('*') && i + 1 < to && line.at(i + 1) == QLatin1Char('>'))
                break; // comment to the end of the line
            Token t;
            t.line = l;
            t.column = i;
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                int j = i + 1;
                while (j < to && line.at(j) != c)
                    ++j;
                t.literal = true;
                t.text = line.mid(i + 1, j - i - 1);
                i = qMin(j + 1, to);
            } else if (c == QLatin1Char('.') && (i + 1 >= to || line.at(i + 1).isSpace())) {
                t.period = true;
                t.text = QStringLiteral(".");
                ++i;
            } else {
                int j = i;
                while (j < to && !line.at(j).isSpace() && line.at(j) != QLatin1Char('"') &&
                       line.at(j) != QLatin1Char('\'') &&
                       !(line.at(j) == QLatin1Char('.') && (j + 1 >= to || line.at(j + 1).isSpace())))
                    ++j;
                t.text = line.mid(i, j - i).toUpper();
                i = j;
            }
            t.end = i;
            tokens.append(t);
        }
    }
    return tokens;
}

QString lineError(const Token& t, const QString& reason)
{
    return QStringLiteral("line %1: %2").arg(t.line + 1).arg(reason);
}

bool isWord(const QVector<Token>& tokens, int i, const char* word)
{
    return i < tokens.size() && !tokens[i].literal && tokens[i].text == QLatin1String(word);
}

// Index of the first "word1 word2" at or after from, or -1.
int findPair(const QVector<Token>& tokens, int from, const char* word1, const char* word2)
{
    for (int i = from; i + 1 < tokens.size(); ++i)
        if (isWord(tokens, i, word1) && isWord(tokens, i + 1, word2))
            return i;
    return -1;
}

// Words that end the FILE SECTION's records.
bool endsFileSection(const QVector<Token>& tokens, int i)
{
    if (isWord(tokens, i, "FD") || isWord(tokens, i, "SD"))
        return true;
    if (isWord(tokens, i + 1, "SECTION"))
        return isWord(tokens, i, "WORKING-STORAGE") || isWord(tokens, i, "LOCAL-STORAGE") ||
               isWord(tokens, i, "LINKAGE") || isWord(tokens, i, "REPORT") || isWord(tokens, i, "SCREEN");
    return isWord(tokens, i, "PROCEDURE") && isWord(tokens, i + 1, "DIVISION");
}

// A word as written (names of files keep their case).
QString originalText(const QStringList& lines, const Token& t)
{
    return lines[t.line].mid(t.column, t.end - t.column);
}

} // namespace

namespace {

struct Scan {
    QStringList plain;
    QVector<Token> tokens;
    int section = -1; // FILE SECTION
};

Scan scanProgram(const QString& source, bool freeForm)
{
    Scan scan;
    QString text = source;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (const QString& l : text.split(QLatin1Char('\n')))
        scan.plain.append(l.endsWith(QLatin1Char('\r')) ? l.left(l.size() - 1) : l);
    scan.tokens = tokenize(scan.plain, freeForm);
    scan.section = findPair(scan.tokens, 0, "FILE", "SECTION");
    return scan;
}

// The FD entries of the FILE SECTION: indexes of their "FD" words.
QVector<int> fdEntries(const Scan& scan)
{
    QVector<int> fds;
    const QVector<Token>& tokens = scan.tokens;
    for (int i = scan.section + 2; scan.section >= 0 && i < tokens.size(); ++i) {
        if (isWord(tokens, i, "FD") && i + 1 < tokens.size() && !tokens[i + 1].literal)
            fds.append(i);
        else if (endsFileSection(tokens, i) && !isWord(tokens, i, "SD"))
            break;
    }
    return fds;
}

// The SELECT entry of a file in FILE-CONTROL, or -1.
int selectOf(const Scan& scan, const QString& name)
{
    const QVector<Token>& tokens = scan.tokens;
    const int control = findPair(tokens, 0, "FILE-CONTROL", ".");
    for (int select = control < 0 ? scan.section : control + 2; select >= 0 && select < scan.section; ++select) {
        if (!isWord(tokens, select, "SELECT"))
            continue;
        int n = select + 1;
        if (isWord(tokens, n, "OPTIONAL"))
            ++n;
        if (n < tokens.size() && tokens[n].text == name)
            return select;
    }
    return -1;
}

// "INDEXED" or "RELATIVE" when the SELECT says so, else empty (sequential).
QString keyedOrganization(const Scan& scan, int select)
{
    for (int i = select + 1; select >= 0 && i < scan.section && !scan.tokens[i].period; ++i)
        if (isWord(scan.tokens, i, "INDEXED") || isWord(scan.tokens, i, "RELATIVE"))
            return scan.tokens[i].text;
    return QString();
}

} // namespace

QVector<ProgramFile> listProgramFiles(const QString& source, bool freeForm)
{
    const Scan scan = scanProgram(source, freeForm);
    QVector<ProgramFile> files;
    for (int fd : fdEntries(scan)) {
        ProgramFile f;
        f.name = scan.tokens[fd + 1].text;
        f.keyed = keyedOrganization(scan, selectOf(scan, f.name));
        f.line = scan.tokens[fd].line + 1;
        files.append(f);
    }
    return files;
}

bool readProgramRecord(const QString& source, bool freeForm, ProgramRecord* out, QString* error, const QString& wanted)
{
    const Scan scan = scanProgram(source, freeForm);
    const QStringList& plain = scan.plain;
    const QVector<Token>& tokens = scan.tokens;
    const int section = scan.section;
    if (section < 0) {
        *error = QStringLiteral("the program has no FILE SECTION");
        return false;
    }
    // The file: the one asked for, or the first the FDD can describe (an
    // indexed or relative file is read once unloaded as a sequential one).
    const QVector<int> fds = fdEntries(scan);
    if (fds.isEmpty()) {
        int at = section + 2;
        while (at < tokens.size() && !endsFileSection(tokens, at))
            ++at;
        *error = lineError(tokens[qMin(at, tokens.size() - 1)], QStringLiteral("the FILE SECTION describes no file (FD)"));
        return false;
    }
    int fd = -1;
    out->skipped.clear();
    for (int candidate : fds) {
        const QString name = tokens[candidate + 1].text;
        const QString keyed = keyedOrganization(scan, selectOf(scan, name));
        if (!wanted.isEmpty()) {
            if (name != wanted.toUpper())
                continue;
            if (!keyed.isEmpty()) {
                *error = lineError(tokens[candidate], QStringLiteral("the file %1 is %2: only sequential files can "
                                                                     "be read (unload it as a sequential file first)")
                                                          .arg(name, keyed));
                return false;
            }
            fd = candidate;
            break;
        }
        if (keyed.isEmpty()) {
            fd = candidate;
            break;
        }
        out->skipped.append(QStringLiteral("%1 (%2)").arg(name, keyed));
    }
    if (fd < 0) {
        *error = wanted.isEmpty()
                     ? lineError(tokens[fds[0]], QStringLiteral("the program's files %1 are all indexed or relative: "
                                                                "only sequential files can be read (unload one as a "
                                                                "sequential file first)")
                                                     .arg(out->skipped.join(QStringLiteral(", "))))
                     : QStringLiteral("the program has no file %1").arg(wanted.toUpper());
        return false;
    }
    const QString fdName = tokens[fd + 1].text;
    int first = fd + 2;
    out->variable = false;
    for (; first < tokens.size() && !tokens[first].period; ++first) {
        // Records of varying length: each behind its record descriptor word.
        if (isWord(tokens, first, "RECORD")) {
            int k = first + 1;
            if (isWord(tokens, k, "IS"))
                ++k;
            if (isWord(tokens, k, "VARYING"))
                out->variable = true;
            if (isWord(tokens, k, "CONTAINS"))
                ++k;
            if (k + 1 < tokens.size() && isWord(tokens, k + 1, "TO"))
                out->variable = true;
        } else if (isWord(tokens, first, "RECORDING")) {
            int k = first + 1;
            if (isWord(tokens, k, "MODE"))
                ++k;
            if (isWord(tokens, k, "IS"))
                ++k;
            if (isWord(tokens, k, "V"))
                out->variable = true;
        }
    }
    ++first; // after the FD entry's period
    int last = first;
    while (last < tokens.size() && !endsFileSection(tokens, last))
        ++last;
    if (first >= last) {
        *error = lineError(tokens[fd], QStringLiteral("the file %1 has no record description").arg(fdName));
        return false;
    }
    out->copyName.clear();
    if (isWord(tokens, first, "COPY") && first + 1 < last) {
        const int after = first + 2;
        if (after == last || (after + 1 == last && tokens[after].period))
            out->copyName = tokens[first + 1].literal ? tokens[first + 1].text : originalText(plain, tokens[first + 1]);
    }
    // The record lines, with what precedes the first and follows the last
    // token blanked so that columns (and the fixed form) stay.
    const Token& a = tokens[first];
    const Token& z = tokens[last - 1];
    QStringList record;
    for (int l = a.line; l <= z.line; ++l) {
        QString line = plain[l];
        if (l == z.line && z.end < line.size())
            line = line.left(z.end);
        if (l == a.line)
            for (int c = freeForm ? 0 : 7; c < a.column && c < line.size(); ++c)
                line[c] = QLatin1Char(' ');
        record.append(line);
    }
    out->recordText = record.join(QLatin1Char('\n')) + QLatin1Char('\n');
    out->firstLine = a.line + 1;

    // FILE-CONTROL: the SELECT of that file.
    const int select = selectOf(scan, fdName);
    if (select < 0) {
        *error = lineError(tokens[fd], QStringLiteral("no SELECT names the file %1").arg(fdName));
        return false;
    }
    out->fileName = fdName;
    out->assignedTo.clear();
    out->lineSequential = false;
    int i = select + 1;
    for (; i < section && !tokens[i].period; ++i) {
        if (isWord(tokens, i, "ASSIGN")) {
            int j = i + 1;
            while (isWord(tokens, j, "TO") || isWord(tokens, j, "USING") || isWord(tokens, j, "EXTERNAL") ||
                   isWord(tokens, j, "DYNAMIC") || isWord(tokens, j, "DISK") || isWord(tokens, j, "PRINTER"))
                ++j;
            if (j < section && !tokens[j].period) {
                out->assignedTo = tokens[j].literal ? tokens[j].text : originalText(plain, tokens[j]);
                i = j;
            }
        } else if (isWord(tokens, i, "LINE") && isWord(tokens, i + 1, "SEQUENTIAL")) {
            out->lineSequential = true;
        }
    }
    if (out->assignedTo.isEmpty()) {
        *error = lineError(tokens[select], QStringLiteral("the SELECT of %1 assigns no data file").arg(fdName));
        return false;
    }
    return true;
}
