#pragma once
// What a reader gives back: the value it read, or why it could not read it.
// Readers do not show anything; the caller shows the error's text with
// errorMessage() (caption "Error", error icon) where the user should see it.
// Shaped like std::expected, which libstdc++ 12 does not have in C++20:
//
//     Result<ProjectHeader> h = ReadProjectHeader(file);
//     if (!h)
//         return errorMessage(prompter, h.error(), path); // text, and "path: detail" beside it
//     use(h->kind);
//
// A reader fails with `return loadError("Invalid Project File!", why);`, where
// `why` says what it found and where ("port block 2 has length 600, expected
// 512 (at byte 0x0214)"); the caller puts the file in front with inFile().

#include <cassert>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace sv {

// Why a file could not be read: the message the user sees, byte for byte, and
// what we found, shown beside it (informative text, a second line).
struct LoadError {
    std::string text;
    std::string detail;
    bool operator==(const LoadError&) const = default;
};

inline LoadError loadError(std::string_view text, std::string_view detail = {})
{
    return LoadError{std::string(text), std::string(detail)};
}

// The detail with the file it is about in front: "plant.prj: port block 2 ...".
inline LoadError inFile(LoadError e, std::string_view file)
{
    if (!file.empty())
        e.detail = e.detail.empty() ? std::string(file) : std::string(file) + ": " + e.detail;
    return e;
}

// value() on a failed result: a caller that did not look first.
struct BadResultAccess : std::logic_error {
    explicit BadResultAccess(const LoadError& e) : std::logic_error("no value: " + e.text) {}
};

template <class T>
class Result {
public:
    Result(const T& value) : v_(std::in_place_index<0>, value) {}
    Result(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(LoadError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const noexcept { return v_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // Only with a value (as with std::expected, unchecked).
    T& operator*() & noexcept { return *std::get_if<0>(&v_); }
    const T& operator*() const& noexcept { return *std::get_if<0>(&v_); }
    T&& operator*() && noexcept { return std::move(*std::get_if<0>(&v_)); }
    T* operator->() noexcept { return std::get_if<0>(&v_); }
    const T* operator->() const noexcept { return std::get_if<0>(&v_); }

    // Checked: throws BadResultAccess without a value.
    T& value() &
    {
        check();
        return *std::get_if<0>(&v_);
    }
    const T& value() const&
    {
        check();
        return *std::get_if<0>(&v_);
    }
    T&& value() &&
    {
        check();
        return std::move(*std::get_if<0>(&v_));
    }

    // Only without a value.
    const LoadError& error() const noexcept
    {
        assert(!has_value());
        return *std::get_if<1>(&v_);
    }

private:
    void check() const
    {
        if (!has_value())
            throw BadResultAccess(*std::get_if<1>(&v_));
    }

    std::variant<T, LoadError> v_;
};

} // namespace sv
