// An owner of one level of the thread's apartment: the level is closed when
// the owner goes or is reset. Objects made in it must be released first.
#pragma once

#include "com_runtime.h"

class Apartment {
public:
    Apartment() = default;
    ~Apartment() { reset(); }

    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    Apartment(Apartment&& other) noexcept : open_(other.open_) { other.open_ = false; }
    Apartment& operator=(Apartment&& other) noexcept
    {
        if (this != &other) {
            reset();
            open_ = other.open_;
            other.open_ = false;
        }
        return *this;
    }

    // Opens a level of the given model (closing the one held first); false
    // when the thread has an apartment of another model.
    [[nodiscard]] bool open(uint32_t model)
    {
        reset();
        open_ = SUCCEEDED(CoInitializeEx(nullptr, model));
        return open_;
    }
    bool isOpen() const { return open_; }

    void reset()
    {
        if (open_) {
            open_ = false;
            OleUninitialize();
        }
    }

private:
    bool open_ = false;
};
