// An owner of one object reference: the reference is released when the owner
// goes, so no early return can leak an object.
#pragma once

#include "com_types.h"

class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller holds (no AddRef).
    explicit ComPtr(void* object) : object_(object) {}
    ~ComPtr() { reset(); }

    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }

    void* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // For an out parameter: releases what is held and hands out the slot, so
    // that an object a failing call still returned is released too.
    void** put()
    {
        reset();
        return &object_;
    }

    void reset()
    {
        if (object_) {
            void* object = object_;
            object_ = nullptr;
            Release(object);
        }
    }

private:
    void* object_ = nullptr;
};
