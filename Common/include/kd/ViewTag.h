// Window tags. Each window's tags are an enum class in that window's own table header; a
// widget keeps its tag as the int property "tag", and the int-keyed lookups and Qt's
// properties take an int. tagValue() is the one place a table's name becomes that int.
#pragma once

#include <type_traits>

namespace kd {

template <typename Tag>
concept ViewTagEnum = std::is_enum_v<Tag>;

template <ViewTagEnum Tag>
constexpr int tagValue(Tag tag)
{
    return static_cast<int>(tag);
}

}  // namespace kd
