// An owner of one VARIANT: what it holds (a string, an object reference) is
// freed when the owner goes or is handed out again, so no early return can
// leak a value.
#pragma once

#include "com_runtime.h"

#include <cstring>

class OwnedVariant {
public:
    OwnedVariant() { std::memset(&v_, 0, sizeof v_); }
    ~OwnedVariant() { reset(); }

    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    OwnedVariant(OwnedVariant&& other) noexcept : v_(other.v_) { std::memset(&other.v_, 0, sizeof other.v_); }
    OwnedVariant& operator=(OwnedVariant&& other) noexcept
    {
        if (this != &other) {
            reset();
            v_ = other.v_;
            std::memset(&other.v_, 0, sizeof other.v_);
        }
        return *this;
    }

    const VARIANT& get() const { return v_; }
    VARTYPE type() const { return v_.vt; }

    // For an out parameter: empties the value and hands out its place, so
    // that a value a failing call still returned is freed too.
    VARIANT* put()
    {
        reset();
        std::memset(&v_, 0, sizeof v_);
        return &v_;
    }

    // Frees what the value holds. An empty one holds nothing, so no call is
    // made: the reader hands out and frees a value for every cell.
    void reset()
    {
        if (v_.vt != VT_EMPTY)
            VariantClear(&v_);
    }

private:
    VARIANT v_;
};
