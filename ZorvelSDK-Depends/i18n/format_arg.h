// One argument of the numbered formatting of translated texts
// (I18nUtils::formatMatch), with its type recorded when the call is compiled,
// so that the conversions a translation asks for are checked against the
// arguments actually passed and never read them as another type.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "ZorvelSDK-Depends/export.h"

namespace I18N {

class ZORVEL_EXPORT FormatArg {
public:
    enum class Kind {
        kSigned,      // signed integers and bool
        kUnsigned,    // unsigned integers, wide characters
        kChar,        // char, signed char, unsigned char
        kDouble,      // float, double
        kLongDouble,  // long double
        kText,        // const char* (null allowed), std::string, std::string_view
        kPointer,     // any other pointer, nullptr
    };

    template <class T>
    FormatArg(const T& value) {  // NOLINT: implicit by design, built from each argument
        using V = std::remove_cv_t<std::decay_t<T>>;
        if constexpr (std::is_same_v<V, char> || std::is_same_v<V, signed char> || std::is_same_v<V, unsigned char>) {
            kind_ = Kind::kChar;
            unsigned_ = static_cast<unsigned char>(value);
            bits_ = 8;
        } else if constexpr (std::is_same_v<V, bool>) {
            kind_ = Kind::kSigned;
            signed_ = value ? 1 : 0;
            bits_ = 32;
        } else if constexpr (std::is_enum_v<V>) {
            *this = FormatArg(static_cast<std::underlying_type_t<V>>(value));
        } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V> && !std::is_same_v<V, wchar_t>) {
            kind_ = Kind::kSigned;
            signed_ = static_cast<long long>(value);
            bits_ = sizeof(V) > 4 ? 64 : 32;
        } else if constexpr (std::is_integral_v<V>) {
            kind_ = Kind::kUnsigned;
            unsigned_ = static_cast<unsigned long long>(value);
            bits_ = sizeof(V) > 4 ? 64 : 32;
        } else if constexpr (std::is_same_v<V, long double>) {
            kind_ = Kind::kLongDouble;
            long_double_ = value;
        } else if constexpr (std::is_floating_point_v<V>) {
            kind_ = Kind::kDouble;
            long_double_ = static_cast<double>(value);
        } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>) {
            // A character array: a literal, or a buffer that may lack its NUL.
            kind_ = Kind::kText;
            text_ = std::string_view(value, ::strnlen(value, std::extent_v<T>));
        } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
            kind_ = Kind::kText;
            text_ = value ? std::string_view(value) : std::string_view("(null)");
        } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
            kind_ = Kind::kText;
            text_ = std::string_view(value);
        } else if constexpr (std::is_pointer_v<V>) {
            kind_ = Kind::kPointer;
            pointer_ = static_cast<const void*>(value);
        } else if constexpr (std::is_null_pointer_v<V>) {
            kind_ = Kind::kPointer;
            pointer_ = nullptr;
        } else {
            static_assert(sizeof(V) == 0, "formatMatch takes numbers, characters, texts and pointers");
        }
    }

    Kind kind() const { return kind_; }
    // 8, 32 or 64 for integers and characters.
    int bits() const { return bits_; }
    long long asSigned() const { return kind_ == Kind::kSigned ? signed_ : static_cast<long long>(unsigned_); }
    unsigned long long asUnsigned() const {
        return kind_ == Kind::kSigned ? static_cast<unsigned long long>(signed_) : unsigned_;
    }
    long double asFloating() const { return long_double_; }
    // Valid while the argument the call was given lives.
    std::string_view text() const { return text_; }
    const void* pointer() const { return pointer_; }

private:
    Kind kind_ = Kind::kSigned;
    int bits_ = 0;
    long long signed_ = 0;
    unsigned long long unsigned_ = 0;
    long double long_double_ = 0;
    std::string_view text_;
    const void* pointer_ = nullptr;
};

}  // namespace I18N
