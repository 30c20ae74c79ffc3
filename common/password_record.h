// Protected form of passwords kept in saved documents: the UTF-8 text,
// compressed, zero-padded to whole blocks and enciphered with NOEKEON.
//
// Record, all integers 32-bit little-endian:
//   0  record length (12 + n)
//   4  k0, milliseconds of the clock when the encoding started
//   8  k2, milliseconds kept from the previous encoding (or from load time)
//   12 n bytes of ciphertext, n a multiple of 16
// k1 and k3 are the fixed key words of passwordKeyWords().
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Results of decodePassword.
enum PasswordDecodeResult {
    PasswordDecoded = 0,          // done; also for no bytes (empty password)
    PasswordBadLength = 2,        // length field below 28 or past the bytes given
    PasswordNoMemory = 3,
    PasswordNotUncompressed = 4,  // deciphered data is not a compressed text
    PasswordTooLong = 5,          // more than PasswordMaxBytes, refused unread
};

constexpr int PasswordRecordHeaderSize = 12;
constexpr int PasswordRecordMinSize = 28;
// A password is at most this many UTF-8 bytes: a larger one, or a record that
// could only hold a larger one, is refused before memory is taken for it.
constexpr int PasswordMaxBytes = 64 * 1024;
// The largest record of a password of PasswordMaxBytes, whatever its bytes
// (zlib's bound for data that does not compress, the size word, padding).
constexpr int PasswordRecordMaxSize = PasswordRecordHeaderSize + PasswordMaxBytes + 1024;

// An empty password gives an empty record.
QByteArray encodePassword(const QString& password);
// Returns a PasswordDecodeResult. On a failure the password is left as it was;
// a decoded password ends at its first NUL character.
int decodePassword(const unsigned char* bytes, int count, QString& password);

// The two fixed key words. They come from the user setting "passwordKeyWords"
// (organisation "Dravik", application "DravikOracle"), two 8-digit hex words
// "XXXXXXXX:XXXXXXXX"; a missing or malformed value gives the built-in pair,
// which documents written by every build use.
void passwordKeyWords(uint32_t* k1, uint32_t* k3);
constexpr uint32_t BuiltInPasswordKeyWord1 = 0x5A17C3E9;
constexpr uint32_t BuiltInPasswordKeyWord3 = 0x9D2B64F1;
