// An optional value kept in a box that copies share until one of them is
// changed: for members that most values leave empty, which then cost one
// pointer instead of the whole value (a snippet's app-run settings, held by
// every copy of every snippet in the library and its snapshot). Reads like
// std::optional and converts to and from it.
#pragma once

#include <QSharedData>
#include <QSharedDataPointer>

#include <optional>
#include <utility>

template <class T> class BoxedOptional {
public:
    BoxedOptional() = default;
    BoxedOptional(std::nullopt_t) {}
    BoxedOptional(T value) : box_(new Box(std::move(value))) {}
    BoxedOptional(const std::optional<T>& value)
    {
        if (value)
            box_ = new Box(*value);
    }
    operator std::optional<T>() const
    {
        return has_value() ? std::optional<T>(**this) : std::nullopt;
    }

    bool has_value() const { return box_.constData() != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return box_->value; }
    const T* operator->() const { return &box_->value; }
    // Changing the value gives this copy a box of its own.
    T& operator*() { return box_->value; }
    T* operator->() { return &box_->value; }
    void reset() { box_.reset(); }

    friend bool operator==(const BoxedOptional& a, const BoxedOptional& b)
    {
        if (a.box_.constData() == b.box_.constData())
            return true;
        return a.has_value() && b.has_value() && *a == *b;
    }
    friend bool operator==(const BoxedOptional& a, const std::optional<T>& b)
    {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const BoxedOptional& a, std::nullopt_t) { return !a; }

private:
    struct Box : QSharedData {
        explicit Box(T v) : value(std::move(v)) {}
        T value;
    };
    QSharedDataPointer<Box> box_;
};
