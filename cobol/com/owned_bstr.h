// An owner of one BSTR string: the string is freed when the owner goes, so no
// early return can leak one.
#pragma once

#include "com_runtime.h"

#include <QString>

class OwnedBstr {
public:
    OwnedBstr() = default;
    // Takes over a string the caller allocated.
    explicit OwnedBstr(BSTR s) : s_(s) {}
    ~OwnedBstr() { reset(); }

    // A new string of the code units of text (null when memory ran out).
    static OwnedBstr copyOf(const QString& text)
    {
        return OwnedBstr(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), uint32_t(text.size())));
    }

    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    OwnedBstr(OwnedBstr&& other) noexcept : s_(other.s_) { other.s_ = nullptr; }
    OwnedBstr& operator=(OwnedBstr&& other) noexcept
    {
        if (this != &other) {
            reset();
            s_ = other.s_;
            other.s_ = nullptr;
        }
        return *this;
    }

    BSTR get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }
    uint32_t length() const { return SysStringLen(s_); }
    // Every code unit, embedded zeros too; null when no string is held.
    QString text() const { return s_ ? QString(reinterpret_cast<const QChar*>(s_), int(length())) : QString(); }

    // For an out parameter: frees what is held and hands out the slot, so
    // that a string a failing call still returned is freed too.
    BSTR* put()
    {
        reset();
        return &s_;
    }

    void reset()
    {
        if (s_) {
            BSTR s = s_;
            s_ = nullptr;
            SysFreeString(s);
        }
    }

private:
    BSTR s_ = nullptr;
};
