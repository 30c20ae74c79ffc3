// Escaping and base64 helpers used when documents are saved and loaded.
#pragma once

#include <QByteArray>
#include <QString>

// Decodes base64 attribute texts; the bytes belong to the tool and stay valid
// until its next decode or its destruction.
class XMLParserBase64Tool {
public:
    // Returns the decoded bytes and their count in *size (null and 0 for
    // nothing). Characters outside the base64 alphabet (line breaks, blanks)
    // are skipped; the first "=" ends the data.
    unsigned char* decode(const QString& text, int* size = nullptr);

private:
    QByteArray bytes;
};

// Escapes the five XML specials (& < > " ') for attribute values and texts.
// Tab, LF and CR are written as &#x9; &#xA; &#xD; so they survive in attribute
// values too; characters XML 1.0 cannot hold at all (other controls below
// 0x20, U+FFFE, U+FFFF, unpaired surrogates) become U+FFFD.
// The returned text is valid until the next call, so never use two results in
// one expression. instance() is one tool per thread: all saves (GUI thread)
// share it.
class ToXMLStringTool {
public:
    static ToXMLStringTool& instance();
    const QString& toXML(const QString& text);
    void freeBuffer();

private:
    QString buffer;
};
