// The items of the application's about window.
#pragma once

#include "kd/ViewTag.h"

enum class AboutWindowTag : int {
    Icon = 100,
    Name = 101,
    Version = 102,
    Rights = 103,
};
